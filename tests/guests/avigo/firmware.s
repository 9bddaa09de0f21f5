; Firmware for the Avigo, run from RAM since the flash answers commands while it is being asked. It keeps at RESULTS
; the first flash chip's identity, the byte at 0x100 of the third chip as it was found (then programs it with 0x7F),
; the A/D converter's readings of the pen's y and x once it is down, and the cell at 0x2AA, which the commands
; written to it must not have programmed. It also darkens four pixels of the LCD.
RESULTS = 0xC000
CODE    = 0xD000

        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xFFF0
        ld hl, #routine
        ld de, #CODE
        ld bc, #routine_end - routine
        ldir
        jp CODE

routine:
        ld ix, #RESULTS
        ld a, #0xAA             ; identify the first chip, at 0x0000
        ld (0x0555), a
        ld a, #0x55
        ld (0x02AA), a
        ld a, #0x90
        ld (0x0555), a
        ld a, (0x0000)
        ld 0(ix), a
        ld a, (0x0001)
        ld 1(ix), a
        ld a, #0xAA             ; and back to reading
        ld (0x0555), a
        ld a, #0x55
        ld (0x02AA), a
        ld a, #0xF0
        ld (0x0555), a

        ld a, #5                ; the third chip at 0x4000, its first page
        out (6), a
        xor a
        out (5), a
        ld a, (0x4100)
        ld 2(ix), a
        ld a, #0xAA             ; program
        ld (0x4555), a
        ld a, #0x55
        ld (0x42AA), a
        ld a, #0xA0
        ld (0x4555), a
        ld a, #0x7F
        ld (0x4100), a
        ld a, #0xAA
        ld (0x4555), a
        ld a, #0x55
        ld (0x42AA), a
        ld a, #0xF0
        ld (0x4555), a
        ld a, (0x42AA)          ; untouched by the commands written to it
        ld 7(ix), a

        ld a, #6                ; the LCD at 0x8000: column 3, line 0
        out (8), a
        ld a, #3
        ld (0x8000), a
        ld a, #0xF0
        ld (0x8100), a

1$:     in a, (3)               ; wait for the pen
        and #0x40
        jr z, 1$
        ld a, #0x70             ; y
        out (9), a
        in a, (0x2D)
        ld 3(ix), a
        ld a, #0x38
        out (9), a
        in a, (0x2D)
        ld 4(ix), a
        ld a, #0x78             ; x
        out (9), a
        in a, (0x2D)
        ld 5(ix), a
        ld a, #0x38
        out (9), a
        in a, (0x2D)
        ld 6(ix), a
2$:     jr 2$
routine_end:
