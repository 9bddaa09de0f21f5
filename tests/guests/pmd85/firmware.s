; Firmware for the PMD-85, in the 8080's instructions only. It starts from the ROM's copy at 0x0000 and jumps into
; the ROM at 0x8000. Before its first port write it keeps, in screen RAM (0xF200 on), what 0x0000 and 0x1000 read;
; the write sets up the 8255 and ends the start-up mode. Then it writes 0x5A to 0x0000, now RAM, draws a grey dot
; and six white ones in the top left corner, and for ever copies keyboard row 15 (selected as 0xFF) to 0xF240.
        .area ROM (ABS)
        .org 0x8000
        jp start
start:  ld a, (0x0000)
        ld (0x7200), a          ; the start-up copy of 0xC000-0xFFFF at 0x4000
        ld a, (0x1000)
        ld (0x7201), a
        ld a, #0x82             ; ports A and C out, port B in
        out (0x83), a
        ld sp, #0x7FF0
        ld a, #0x5A
        ld (0x0000), a
        ld a, #0x81             ; dot 0 grey
        ld (0xC000), a
        ld a, #0x3F             ; dots 6 to 11 white
        ld (0xC001), a
        xor a                   ; and nothing after them
        ld (0xC002), a
main:   ld a, #0xFF
        out (0x80), a
        in a, (0x81)
        ld (0xF240), a
        jp main
