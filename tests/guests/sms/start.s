; The start of a Master System cartridge written in C: its entry, its interrupt and the mark that a BIOS looks for.
        .globl  _main, _on_interrupt
        .area   _HEADER (ABS)

        .org    0x0000
        im      1
        ld      sp, #0xDFF0
        jp      _main

        .org    0x0038
        jp      _on_interrupt

        .org    0x7FF0
        .ascii  "TMR SEGA"

        .area   _CODE
        .area   _HOME
        .area   _DATA
