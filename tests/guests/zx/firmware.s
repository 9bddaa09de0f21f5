; Firmware for the ZX80 and ZX81 family. It builds a font in RAM (row r of character n is n | (r & 3) << 6), with I
; pointing at it, and a display file of seven empty lines and eight text lines, and shows it for ever by jumping
; into each line eight times with bit 15 set; the line-end interrupt steps to the next pixel row and line. Between
; frames it shows the SHIFT-to-V half-row as a code on line 3, sixteen bytes from 0x4009 on line 4 and sixteen
; bytes from the tape on line 5. L reads the tape for LOAD "AB", K for LOAD "A.B", J for a name after a stray 0xEF.
        .area ROM (ABS)

IMAGE   = 0x4009                ; where a memory image lands
DFILE   = 0x4020
LINE0   = DFILE + 7
LINE3   = LINE0 + 3 * 33
LINE4   = LINE0 + 4 * 33
LINE5   = LINE0 + 5 * 33
TAPEBUF = 0x4130
PTR     = 0x4140
COUNT   = 0x4142
STACK   = 0x4200
FONT    = 0x4200

        .org 0x0000
        di
        ld sp, #STACK
        im 1
        jp start

        .org 0x0038
irq:    pop de                  ; where the CPU stood: not needed, the line's length says where the next starts
        dec c
        jr nz, again
        ld c, #8
        res 7, h
        ld a, (hl)              ; an empty line is its HALT alone, a text line 32 codes and the HALT
        set 7, h
        ld de, #1
        cp #0x76
        jr z, 1$
        ld e, #33
1$:     add hl, de
        djnz again
        jp frame
again:  ld a, #0x10             ; the interrupt comes (64 - 0x12) x 4 cycles after the jump: past the HALT
        ld r, a
        ei
        jp (hl)

        .org 0x0066
nmi:    out (0xFD), a           ; no image waits: NMIs off and back
        retn

start:  ld a, #FONT >> 8
        ld i, a
        ld hl, #FONT
        ld d, #0
1$:     ld e, #0
2$:     ld a, e
        and #3
        rrca
        rrca
        or d
        ld (hl), a
        inc hl
        inc e
        ld a, e
        cp #8
        jr nz, 2$
        inc d
        ld a, d
        cp #64
        jr nz, 1$

        ld hl, #IMAGE           ; the image area up to the display file, and the tape's buffer
        ld b, #DFILE - IMAGE
3$:     ld (hl), #0
        inc hl
        djnz 3$
        ld hl, #TAPEBUF
        ld b, #16
4$:     ld (hl), #0
        inc hl
        djnz 4$

        ld hl, #DFILE
        ld b, #7
5$:     ld (hl), #0x76
        inc hl
        djnz 5$
        xor a
        ld e, #1
        call line               ; codes 0-31
        ld a, #32
        call line               ; codes 32-63
        ld a, #0x80
        call line               ; codes 0-31 inverted
        ld d, #5
        ld e, #0
6$:     xor a
        call line
        dec d
        jr nz, 6$

        out (0xFE), a           ; NMIs on: the first one takes a waiting image
        ld b, #0
7$:     djnz 7$
        jp main

        .org 0x03A6
loaded: out (0x00), a           ; the machine makes this OUT (0xFF), A
        out (0xFD), a
        ld sp, #STACK
main:   out (0xFD), a
frame:  ld a, #0xFE             ; SHIFT, Z, X, C and V; also starts the vertical sync
        in a, (0xFE)
        and #0x1F
        ld (LINE3), a
        ld a, #0xBF             ; ENTER, L, K, J and H
        in a, (0xFE)
        ld de, #name
        bit 1, a
        jr z, load
        ld de, #dotted
        bit 2, a
        jr z, load
        ld de, #stray
        bit 3, a
        jr z, load
        ld hl, #IMAGE
        ld de, #LINE4
        call copy16
        ld hl, #TAPEBUF
        ld de, #LINE5
        call copy16
        out (0xFF), a           ; ends the sync at the last line
        ld hl, #DFILE + 0x8000
        ld b, #15
        ld c, #8
        jp again

; 32 codes from A, stepping by E, and the HALT that ends the line.
line:   ld b, #32
1$:     ld (hl), a
        inc hl
        add a, e
        djnz 1$
        ld (hl), #0x76
        inc hl
        ret

copy16: ld b, #16
1$:     ld a, (hl)
        and #0xBF               ; bit 6 would end the line
        ld (de), a
        inc hl
        inc de
        djnz 1$
        ret

; Polls the tape quickly with DE at the name, then takes each burst of level changes as a bit, most significant
; first: eight changes make a 1, four a 0. A third of a second without a change, once a byte came, ends the file.
load:   ld b, #100
1$:     ld a, #0xFF
        in a, (0xFE)
        djnz 1$
        ld hl, #TAPEBUF
        ld (PTR), hl
        xor a
        ld (COUNT), a
        ld a, #0xFF
        in a, (0xFE)
        and #0x80
        ld b, a
        ld de, #0
bit:    ld c, #0
        ld hl, #0
rd:     ld a, #0xFF
        in a, (0xFE)
        and #0x80
        cp b
        jr z, same
        ld b, a
        inc c
        ld hl, #0
        jr rd
same:   inc hl
        ld a, c
        or a
        jr z, idle
        ld a, l
        cp #40
        jr nz, rd
        ld a, c
        cp #6
        ccf
        rl d
        inc e
        ld a, e
        cp #8
        jr nz, bit
        ld hl, (PTR)
        ld (hl), d
        inc hl
        ld (PTR), hl
        ld e, #0
        ld a, (COUNT)
        inc a
        ld (COUNT), a
        cp #16
        jp z, frame
        jr bit
idle:   ld a, h
        cp #0x40
        jr nz, rd
        ld a, (COUNT)
        or a
        jp nz, frame
        ld hl, #0
        jr rd

name:   .db 0xEF, 0x0B, 0x26, 0xA7              ; LOAD "AB"
dotted: .db 0xEF, 0x0B, 0x26, 0x1B, 0xA7             ; LOAD "A.B"
stray:  .db 0xEF, 0x00, 0xEF, 0x0B, 0x26, 0xA7  ; a first 0xEF without its quote: no name
