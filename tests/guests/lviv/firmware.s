; Firmware for the Lviv, in the 8080's instructions only. The ROM shows at 0x0000 after a reset, so its first jump
; leads into its copy at 0xC000, which stays once the first port write has turned the rest into RAM. It fills the
; screen with a band of each dot value, 64 lines each, marks the top left corner, and for ever: copies the first
; group of keys to line 254, takes palette byte 0x7F while "6" (that group's bit 0) is held and 0x00 otherwise, and
; toggles the speaker every 130 + 15 x 150 cycles.
        .area ROM (ABS)
        .org 0xC000
        jp start
start:  out (0xFF), a           ; goes nowhere, but ends the start-up paging
        ld sp, #0xC000
        ld a, #0x88             ; first 8255: ports A and B out, C's upper half in, its lower half out
        out (0x03), a
        ld a, #0x8A             ; second 8255: port A out, B in, C's upper half in, its lower half out
        out (0x13), a
        ld a, #0x80             ; palette byte 0x00, with the speaker on
        out (0x01), a
        xor a                   ; port C bit 1 clear: the screen at 0x4000
        out (0x02), a
        ld c, a
        ld hl, #0x4000
        ld d, #0x00             ; dot value 0, then 1 (0x0F), 2 (0xF0) and 3 (0xFF)
        call band
        ld d, #0x0F
        call band
        ld d, #0xF0
        call band
        ld d, #0xFF
        call band
        ld a, #0x88             ; dots 0 and 7 of line 0 in value 3
        ld (0x4000), a
        ld a, #0x11
        ld (0x4001), a
main:   ld a, #0xFE             ; 7 cycles
        out (0x10), a           ; 10: the first group of keys
        in a, (0x11)            ; 10
        ld (0x4000 + 64 * 254), a ; 13
        ld b, a                 ; 5
        ld a, b                 ; 5
        and #0x01               ; 7: 0 while the key is held
        dec a                   ; 5: 0xFF while it is held, else 0
        and #0x7F               ; 7
        or #0x80                ; 7: with the speaker on
        out (0x01), a           ; 10
        ld a, c                 ; 5
        xor #0x01               ; 7
        ld c, a                 ; 5
        out (0x02), a           ; 10
        ld d, #150              ; 7
delay:  dec d                   ; 5
        jp nz, delay            ; 10
        jp main                 ; 10
; 64 lines of byte D from HL on.
band:   ld b, #16               ; 16 x 256 bytes
1$:     ld e, #0
2$:     ld (hl), d
        inc hl
        dec e
        jp nz, 2$
        dec b
        jp nz, 1$
        ret
