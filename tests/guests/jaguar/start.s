| The boot ROM's first 16 bytes become the reset vectors in RAM: the stack at the top of the 2 MB, then the start.
        .section .vectors, "a"
        .long   0x001FFFF0
        .long   _start
        .long   0, 0

        .text
        .globl  _start
_start:
        move.w  #0x2700, %sr
        jsr     main
1:      bra.s   1b

        .section .note.GNU-stack, "", @progbits
