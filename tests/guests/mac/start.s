| The reset vectors: the stack in the RAM's window at 0x600000, which the overlay does not cover, then the start.
        .section .vectors, "a"
        .long   0x00608000
        .long   _start

        .text
        .globl  _start
_start:
        move.w  #0x2700, %sr
        jsr     main
1:      bra.s   1b

| The SCC's interrupt, level 2, for the mouse.
        .globl  scc_interrupt
scc_interrupt:
        movem.l %d0-%d1/%a0-%a1, -(%sp)
        jsr     mouse_event
        movem.l (%sp)+, %d0-%d1/%a0-%a1
        rte

        .section .note.GNU-stack, "", @progbits
