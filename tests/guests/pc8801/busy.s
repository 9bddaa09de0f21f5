; A busy main computer, for measuring: text on every row, and the whole of the three planes drawn again and again
; through the ALU in the next colour.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xBFF0
        ld a, #0x01             ; 80 columns
        out (0x30), a
        ld a, #0x18             ; 200-line colour
        out (0x31), a
        ld bc, #0x0054
1$:     out (c), b
        inc c
        inc b
        ld a, b
        cp #8
        jr nz, 1$
        xor a
        out (0x53), a
        out (0x51), a
        ld hl, #crtc
        ld b, #5
2$:     ld a, (hl)
        out (0x50), a
        inc hl
        djnz 2$
        ld a, #0x21             ; start, reversed
        out (0x51), a
        ld a, #0x04
        out (0x68), a
        xor a
        out (0x64), a
        ld a, #0xF3
        out (0x64), a
        ld a, #0x80             ; text RAM at 0xF000
        out (0x32), a
        ld hl, #0xF300          ; 25 rows of codes 0-79
        ld c, #25
3$:     ld b, #80
        xor a
4$:     ld (hl), a
        inc a
        inc hl
        djnz 4$
        ld b, #40
5$:     ld (hl), #0x48          ; column and attribute bytes alike: red from column 0x48
        inc hl
        djnz 5$
        dec c
        jr nz, 3$
        ld a, #0x80             ; the ALU on, writing by the operations of port 0x34
        out (0x35), a
        ld a, #0xC0
        out (0x32), a
        ld d, #1
frame:  ld a, d
        out (0x34), a           ; set the planes of colour D, clear the others
        ld hl, #0xC000
        ld bc, #16000
6$:     ld (hl), #0x5A
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, 6$
        ld a, d
        inc a
        and #7
        ld d, a
        jr frame

crtc:   .db 0xCE, 0x98, 0x07, 0xDE, 0x53
