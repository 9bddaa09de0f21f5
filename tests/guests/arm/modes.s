@ Drops to user mode, adds 64-bit numbers, calls the supervisor and waits; interrupts count in R7.
        b       start
        .org    0x08
        b       call
        .org    0x18
        b       interrupt

start:  teqp    pc,#0           @ user mode, interrupts on
        mov     sp,#0x3000
        teqp    pc,#3           @ which a user cannot undo
        mvn     r0,#0           @ R1:R0 = 0xFFFFFFFFFFFFFFFF + 1, and the carry into R2
        mvn     r1,#0
        adds    r0,r0,#1
        adcs    r1,r1,#0
        adc     r2,r2,#0
        swi     0
        mov     r5,pc
wait:   b       wait

call:   mov     r4,pc
        mov     sp,#0x2000
        mov     r3,#0x1000
        stmia   r3,{sp}^        @ the supervisor's: without PC the S bit chooses no bank
        ldr     r6,[r3,#1]      @ turned left by a byte
        movs    pc,lr

interrupt:
        mov     sp,#0x4000
        add     r7,r7,#1
        subs    pc,lr,#4
