; The start of Z80 firmware written in C: its entry and its interrupt.
        .globl  _main, _on_interrupt
        .area   _HEADER (ABS)

        .org    0x0000
        im      1
        ld      sp, #0xFFF0
        jp      _main

        .org    0x0038
        jp      _on_interrupt

        .area   _CODE
        .area   _HOME
        .area   _DATA
