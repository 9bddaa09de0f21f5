        di
        ld sp, #0x7FF0
        ld hl, #crtc
        ld b, #10
1$:     ld a, (hl)
        out (0x0C), a
        inc hl
        ld a, (hl)
        out (0x0D), a
        inc hl
        djnz 1$
        ld a, #0x41             ; an A, then programmable character 128
        ld (0xF000), a
        ld a, #0x80
        ld (0xF001), a
        ld a, #0x40             ; the colour RAM
        out (0x08), a
        ld a, #0x27             ; white on red
        ld (0xF800), a
        ld (0xF801), a
        xor a                   ; the programmable characters
        out (0x08), a
        ld a, #0xFF             ; character 128's top line
        ld (0xF800), a
        ld a, #0x0F             ; PIO port B: output
        out (0x03), a
        ld c, #0
main:   in a, (0x0C)            ; 11 cycles
        bit 6, a                ; 8: a key's address is latched
        jr z, quiet             ; 12, taken while no key is latched
        ld a, #16
        out (0x0C), a
        in a, (0x0D)
        ld (0x7000), a
        ld a, #17
        out (0x0C), a
        in a, (0x0D)
        ld (0x7001), a
quiet:  ld a, c                 ; 4
        xor #0x40               ; 7
        ld c, a                 ; 4
        out (0x02), a           ; 11: the speaker
        ld b, #200              ; 7
2$:     djnz 2$                 ; 13, and 8 the last time
        jp main                 ; 10
; Register and value pairs: totals, displayed, syncs and 16 lines a row; with the totals equal to the syncs' ends
; the picture starts at the corner.
crtc:   .db 0, 107, 1, 64, 2, 84, 4, 20, 5, 0, 6, 16, 7, 20, 9, 15, 10, 0x20, 11, 0
