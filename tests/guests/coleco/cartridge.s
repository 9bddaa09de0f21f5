; The head of a cartridge written in C: the signature, the start address and the interrupt jumps that the BIOS takes.
        .globl  _main, _on_nmi, _on_roller
        .area   _HEADER (ABS)

        .org    0x8000
        .db     0xAA, 0x55
        .org    0x800A
        .dw     start

        .org    0x801E
        jp      _on_roller
        .org    0x8021
        jp      _on_nmi

start:
        ld      sp, #0x6400
        im      1
        jp      _main

        .area   _CODE
        .area   _HOME
        .area   _DATA
