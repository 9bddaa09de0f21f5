; Firmware for the Laser 350, 500 and 700: 32 KB in banks 0 and 1, interrupts off, no stack (the Laser 350 has no RAM
; but its video RAM). It puts the I/O bank in the second window, the video RAM (bank 7 where it answers, else bank
; 3) in the third and RAM bank 4 in the fourth. For ever, in a loop of 120 + 16 x 100 cycles: puts keyboard row 0
; in the first text cell (0xB800), what the fourth window reads at 0xBFFE, and writes the latch with the speaker
; bit swapped and the graphics bit taken from 0xBFFF.
        .area ROM (ABS)
        .org 0x0000
        di
        ld a, #2
        out (0x41), a
        ld a, #7
        out (0x42), a
        xor a
        ld (0x8000), a
        ld a, (0x8000)
        or a
        jr z, video
        ld a, #3
        out (0x42), a
video:  ld a, #4
        out (0x43), a
        ld c, #0
main:   ld a, (0x7FFE)          ; 13: address bit 0 clear, row 0
        ld (0xB800), a          ; 13
        ld a, (0xC000)          ; 13
        ld (0xBFFE), a          ; 13
        ld a, (0xBFFF)          ; 13
        and #0x08               ; 7
        ld b, a                 ; 4
        ld a, c                 ; 4
        xor #0x01               ; 7
        ld c, a                 ; 4
        or b                    ; 4
        ld (0x4000), a          ; 13
        ld d, #100              ; 7
delay:  dec d                   ; 4
        jr nz, delay            ; 12, and 7 the last time
        jp main                 ; 10
