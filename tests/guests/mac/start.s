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

        .section .note.GNU-stack, "", @progbits
