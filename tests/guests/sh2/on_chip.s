! Divides in two ways, copies by DMA and sleeps until the DMA and then the timer interrupt it.
! R8, R9: the quotients. R10: the remainder. R11: interrupts served. R12: times woken.
        .long   start, 0x2000
        .org    4 * 0x50
        .long   timer_interrupt, dma_interrupt

        .macro  constant value, register
        mov.l   8f,\register
        bra     9f
        nop
        .align  2
8:      .long   \value
9:
        .endm
        .macro  set size, address, value
        constant \address, r1
        constant \value, r0
        mov.\size r0,@r1
        .endm

start:  constant 123456789, r8
        constant 12345, r0
        mov     #0,r2
        div0u
        .rept   32
        rotcl   r8
        div1    r0,r2
        .endr
        rotcl   r8

        set     l, 0xFFFFFF00, 12345
        set     l, 0xFFFFFF04, 123456789
        mov.l   @r1,r9
        mov.l   @(12,r1),r10

        set     w, 0xFFFFFEE2, 0x0500   ! the DMA's priority
        set     l, 0xFFFFFFA0, 0x51
        set     l, 0xFFFFFF80, text
        set     l, 0xFFFFFF84, 0x1000
        set     l, 0xFFFFFF88, 8
        set     l, 0xFFFFFF8C, 0x5005   ! bytes, both addresses rising, interrupt at the end
        mov     #0,r2
        ldc     r2,sr
        set     l, 0xFFFFFFB0, 1
        sleep
        add     #1,r12

        set     w, 0xFFFFFE60, 0x0300   ! the timer's priority
        set     w, 0xFFFFFE66, 0x50
        set     w, 0xFFFFFE14, 1000
        set     l, 0xFFFFFE10, 0x08010000 ! from 0; compare A interrupts and clears the counter
1:      sleep
        bra     1b
        add     #1,r12

timer_interrupt:
        set     b, 0xFFFFFE11, 1
        rte
        add     #1,r11

dma_interrupt:
        set     l, 0xFFFFFF8C, 0
        rte
        add     #1,r11

text:   .ascii  "by DMA!!"
