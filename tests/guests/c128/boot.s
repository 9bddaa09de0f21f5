; The Z80's start of the C128 stand-in firmware: it leaves a mark in RAM where the 8502 will look, and hands over.
        .area BIOS (ABS)
        .org 0
        di
        ld a, #0x5A
        ld (0x1100), a          ; block 0, which the Z80 sees from 0x1000 up
        ld bc, #0xD505          ; the MMU's mode register, as an I/O port
        ld a, #0x39             ; the 8502 runs, in C128 mode
        out (c), a
halt:   jr halt
