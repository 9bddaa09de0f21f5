; The start of CPC firmware written in C: its entry, with interrupts off.
        .globl  _main
        .area   _HEADER (ABS)

        .org    0x0000
        di
        ld      sp, #0xBFF0
        jp      _main

        .area   _CODE
        .area   _HOME
        .area   _DATA
