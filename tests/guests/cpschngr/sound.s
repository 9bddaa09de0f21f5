; The CPS Changer's Z80 program of our own. It reads 0x8000 with the ROM banks 0, 1 and 5 in view and keeps what it
; finds at 0xD001-0xD003; then it waits for a byte from the 68000, keeps it at 0xD000 and starts a note of 440 Hz on
; the YM2151's channel 7, on both sides.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xD800
        xor a
        ld (0xF004), a
        ld a, (0x8000)
        ld (0xD001), a
        ld a, #1
        ld (0xF004), a
        ld a, (0x8000)
        ld (0xD002), a
        ld a, #5
        ld (0xF004), a
        ld a, (0x8000)
        ld (0xD003), a
wait:   ld a, (0xF008)
        or a
        jr z, wait
        ld (0xD000), a
        ld hl, #note
        ld b, #6
1$:     ld a, (hl)
        ld (0xF000), a
        inc hl
        ld a, (hl)
        ld (0xF001), a
        inc hl
        djnz 1$
2$:     jr 2$

; Connection 7 on both sides, A4, the carrier's multiple 1, its fastest attack and release, and the key on.
note:   .db 0x27, 0xC7, 0x2F, 0x4A, 0x5F, 0x01, 0x9F, 0x1F, 0xFF, 0x0F, 0x08, 0x47

        .org 0x8000             ; the file's second half: bank 0
        .db 0xB0
        .org 0xC000             ; bank 1
        .db 0xB1
