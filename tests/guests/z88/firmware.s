; Firmware for the Z88, in ROM bank 0. It puts RAM bank 0x20 at 0xC000 for its stack and variables and proves the
; segments by writing banks 0x21 and 0x22 through 0x4000 and reading them back, and ROM bank 1 through 0x8000
; (results at 0xC000-0xC002). It draws eight cells of row 0 from a font of its own: glyph 1 as it is, reversed,
; black on grey, grey, underlined; glyph 5 of the low-resolution RAM font; glyph 0x141 of the other; and glyph 2 of
; the high-resolution set. Then, without pause, it copies the 5 ms and seconds counters to 0xC012 and 0xC013, the
; eight keyboard rows to 0xC020, shows glyph 1 in cell 0 of row 1 while Q is down, and shows it in cell 1 of row 1
; white or grey by bit 2 of the 5 ms counter, which four ticks a frame turn over each frame, so that the LCD changes
; in every frame. Each timer interrupt is counted at 0xC010.
;
; Linear addresses: RAM bank 0x20 is 0x80000, so the fonts stand at 0x81000 (LORES1, CPU 0xD000), 0x81800 (LORES0,
; 0xD800), the screen map at 0x82000 (0xE000) and the high-resolution set at 0x84000 (bank 0x21, 0x8000).
        .area ROM (ABS)
        .org 0
        di
        jp start

        .org 0x38
        push af
        push hl
        ld a, #0x07             ; every timer event acknowledged
        out (0xB4), a
        ld hl, (0xC010)
        inc hl
        ld (0xC010), hl
        pop hl
        pop af
        ei
        reti

        .org 0x66
        retn

start:  ld a, #0x20
        out (0xD3), a           ; SR3: RAM bank 0x20 at 0xC000
        ld sp, #0xC800
        ld a, #0x10
        out (0xB0), a           ; COM: timers held at 0
        ld hl, #0xC000          ; clear the variables, fonts and screen map
        ld de, #0xC001
        ld bc, #0x3FFF
        ld (hl), #0
        ldir

        ; Two RAM banks through segment 1, and ROM bank 1 through segment 2.
        ld a, #0x21
        out (0xD1), a
        ld a, #0x5A
        ld (0x4000), a
        ld a, #0x22
        out (0xD1), a
        ld a, #0xA5
        ld (0x4000), a
        ld a, (0x4000)
        ld (0xC001), a
        ld a, #0x21
        out (0xD1), a
        ld a, (0x4000)
        ld (0xC000), a
        ld a, #0x01
        out (0xD2), a
        ld a, #0x33
        ld (0x8000), a          ; ROM keeps no write
        ld a, (0x8000)
        ld (0xC002), a

        ; The high-resolution set in bank 0x21 at 0x8000.
        ld a, #0x21
        out (0xD2), a
        ld hl, #hires
        ld de, #0x8010
        ld bc, #8
        ldir
        ld hl, #glyph_a
        ld de, #0xD008          ; LORES1 + 1 x 8
        ld bc, #8
        ldir
        ld hl, #glyph_box
        ld de, #0xD828          ; LORES0 + 5 x 8
        ld bc, #8
        ldir
        ld hl, #glyph_slash
        ld de, #0xDA08          ; LORES1 + 0x141 x 8
        ld bc, #8
        ldir
        ld hl, #cells
        ld de, #0xE000
        ld bc, #16
        ldir

        ld bc, #0x0071          ; PB1: LORES1 = 0x81 << 12
        ld a, #0x81
        out (c), a
        ld bc, #0x0470          ; PB0: LORES0 = 0x40C << 9
        ld a, #0x0C
        out (c), a
        ld bc, #0x0072          ; PB2: HIRES0 = 0x42 << 13
        ld a, #0x42
        out (c), a
        ld bc, #0x0174          ; SBR: 0x104 << 11
        ld a, #0x04
        out (c), a

        xor a
        out (0xB0), a           ; COM: the timers run
        ld a, #0x03
        out (0xB1), a           ; INT: GINT and TIME
        im 1
        ei

        ld a, #1
        ld (0xE102), a          ; row 1, cell 1: glyph 1

loop:   in a, (0xD0)
        ld (0xC012), a
        and #0x04               ; grey in every other frame
        ld (0xE103), a
        in a, (0xD1)
        ld (0xC013), a
        ld hl, #0xC020
        ld b, #0xFE
        ld c, #0xB2
1$:     in a, (c)
        ld (hl), a
        inc hl
        rlc b
        jr c, 1$
        ld a, (0xC025)          ; row 5, whose bit 4 is Q
        cpl
        and #0x10
        jr z, 2$
        ld a, #1
2$:     ld (0xE100), a
        jr loop

; Cells of row 0: character, attribute.
cells:  .db 0x01, 0x00, 0x01, 0x10, 0x01, 0x14, 0x01, 0x04
        .db 0x01, 0x02, 0xC5, 0x01, 0x41, 0x01, 0x02, 0x22
; Six dots a row, bit 5 leftmost.
glyph_a:
        .db 0x0C, 0x12, 0x21, 0x3F, 0x21, 0x21, 0x21, 0x00
glyph_box:
        .db 0x3F, 0x21, 0x21, 0x21, 0x21, 0x21, 0x3F, 0x00
glyph_slash:
        .db 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00
hires:  .db 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81
