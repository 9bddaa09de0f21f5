; The start of MSX firmware written in C: it puts RAM into pages 2 and 3.
        .globl  _main, _on_interrupt
        .area   _HEADER (ABS)

        .org    0x0000
        ld      a, #0x82
        out     (0xAB), a
        ld      a, #0xF0
        out     (0xA8), a
        im      1
        ld      sp, #0xFFF0
        jp      _main

        .org    0x0038
        jp      _on_interrupt

        .area   _CODE
        .area   _HOME
        .area   _DATA
