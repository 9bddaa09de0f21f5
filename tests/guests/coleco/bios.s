; A stand-in for the console's BIOS: it starts a cartridge that carries the signature, and passes the maskable and
; the non-maskable interrupt on to the cartridge's own jumps.
        .area   _HEADER (ABS)

        .org    0x0000
        di
        ld      sp, #0x6400
        ld      hl, (0x8000)
        ld      de, #0x55AA
        or      a
        sbc     hl, de
        jr      nz, no_cartridge
        ld      hl, (0x800A)
        jp      (hl)
no_cartridge:
        halt
        jr      no_cartridge

        .org    0x0038
        jp      0x801E

        .org    0x0066
        jp      0x8021
