| The reset vectors: the stack at the top of chip RAM, then the start.
        .section .vectors, "a"
        .long   0x00080000
        .long   _start

        .text
        .globl  _start
_start:
        move.w  #0x2700, %sr
        jsr     main
1:      bra.s   1b

| Level 2, the CIA-A's timer; level 3, the vertical blank; level 6, CIA-B.
        .globl  ports_interrupt, vertb_interrupt, exter_interrupt
ports_interrupt:
        movem.l %d0-%d1/%a0-%a1, -(%sp)
        jsr     ports_event
        movem.l (%sp)+, %d0-%d1/%a0-%a1
        rte
vertb_interrupt:
        movem.l %d0-%d1/%a0-%a1, -(%sp)
        jsr     vertb_event
        movem.l (%sp)+, %d0-%d1/%a0-%a1
        rte
exter_interrupt:
        movem.l %d0-%d1/%a0-%a1, -(%sp)
        jsr     exter_event
        movem.l (%sp)+, %d0-%d1/%a0-%a1
        rte

        .section .note.GNU-stack, "", @progbits
