; A firmware of our own for the Colour Genie, in place of BASIC. It sets up the CRT controller for 40 x 25
; characters from 0x4000, shows an A, programmable character 128 and a steady cursor in the first row, sounds a tone
; of period 284 on channel A, and marks BASIC's ready flag so that a tape on the cassette is loaded. Then for ever it
; keeps keyboard row 0 at 0x7000 and shows graphics while G is held. R records the tape kept at 0x7800 through the
; port's bit 0, and P plays the tape of that name back, keeping the spaces between its changes from 0x8000 and the
; bytes they hold from 0x7400.
        .area ROM (ABS)
        .org 0x0000

LATCH   = 0x7F80                ; the value last written to port 0xFF
LEVEL   = 0x7F81                ; the tape bit last read
ROW0    = 0x7000
RECORDED = 0x7300               ; 1 once a recording is done, 2 once one is played and decoded
BYTES   = 0x7400
SPACES  = 0x8000
SPACE_COUNT = 1200
SHORT_LIMIT = 0x4310            ; two bytes, whose sum times 12 parts short spaces from long ones
CELL_PERIOD = 0x4312            ; times 10: the player's cycles a cell
WANTED  = 0x41E8                ; the name of the tape to play
READY   = 0x4478
TAPE    = 0x7800                ; the bytes to record, the first two and the name as on the tape

        di
        ld sp, #0x7F00
        ld hl, #crtc
        ld c, #0
1$:     ld a, c
        out (0xFA), a
        ld a, (hl)
        out (0xFB), a
        inc hl
        inc c
        ld a, c
        cp #16
        jr nz, 1$
        ld a, #0x08             ; black, codes 128-191 from font RAM, text
        ld (LATCH), a
        out (0xFF), a
        ld hl, #0x4000          ; spaces everywhere, in colour 1
        ld de, #0x4001
        ld bc, #0x3FF
        ld (hl), #0x20
        ldir
        ld hl, #0xF000
        ld de, #0xF001
        ld bc, #0x3FF
        ld (hl), #1
        ldir
        ld a, #0x41             ; A in colour 5, character 128 in colour 2
        ld (0x4000), a
        ld a, #0x80
        ld (0x4001), a
        ld a, #5
        ld (0xF000), a
        ld a, #2
        ld (0xF001), a
        ld hl, #box
        ld de, #0xF400
        ld bc, #8
        ldir
        ld hl, #tone
2$:     ld a, (hl)
        cp #0xFF
        jr z, 3$
        out (0xF8), a
        inc hl
        ld a, (hl)
        out (0xF9), a
        inc hl
        jr 2$
3$:     ld hl, #tape            ; the tape to record, where a test may rename it
        ld de, #TAPE
        ld bc, #tape_end - tape
        ldir
        ld a, #0x3E
        ld (READY), a

main:   ld a, (0xF801)
        ld (ROW0), a
        ld b, a
        ld a, (LATCH)
        and #0xDF
        bit 7, b                ; G
        jr z, 4$
        or #0x20
4$:     ld (LATCH), a
        out (0xFF), a
        ld a, (0xF804)          ; row 2: P in bit 0, R in bit 2
        bit 2, a
        call nz, record
        ld a, (0xF804)
        bit 0, a
        call nz, play
        jr main

; ---- Recording: each bit a change, and for a 1 another halfway to the next.

record: ld a, #0x1C
        ld (SHORT_LIMIT), a
        ld (SHORT_LIMIT + 1), a
        ld b, #40
5$:     push bc
        ld a, #0xAA
        call putbyte
        pop bc
        djnz 5$
        ld hl, #TAPE
        ld b, #tape_end - tape
6$:     push bc
        ld a, (hl)
        inc hl
        call putbyte
        pop bc
        djnz 6$
        call toggle             ; the end of the last bit
        call pause
        call toggle             ; after a long pause: the recording is over
        ld a, #1
        ld (RECORDED), a
7$:     ld a, (0xF804)          ; until R is let go
        bit 2, a
        jr nz, 7$
        ret

putbyte:
        ld c, a
        ld b, #8
8$:     call toggle
        call halfcell
        rlc c
        jr nc, 9$
        call toggle
9$:     call halfcell
        djnz 8$
        ret

toggle: ld a, (LATCH)
        xor #1
        ld (LATCH), a
        out (0xFF), a
        ret

halfcell:
        push bc
        ld b, #30
10$:    djnz 10$
        pop bc
        ret

pause:  ld bc, #1000
11$:    dec bc
        ld a, b
        or c
        jr nz, 11$
        ret

; ---- Playing: first the spaces between changes, in reads of the port, then the bytes they hold.

play:   ld hl, #TAPE + 2
        ld de, #WANTED
        ld bc, #6
        ldir
        ld a, #0x20
        ld (CELL_PERIOD), a
        call pause              ; the player starts afresh
        in a, (0xFF)
        and #1
        ld (LEVEL), a
        ld ix, #SPACES
        ld de, #SPACE_COUNT
12$:    ld b, #0
        ld a, (LEVEL)
        ld c, a
13$:    inc b
        in a, (0xFF)
        and #1
        cp c
        jr z, 13$
        ld (LEVEL), a
        ld 0 (ix), b
        inc ix
        dec de
        ld a, d
        or e
        jr nz, 12$

        ld ix, #SPACES          ; decode: a space of under 12 reads is half a bit
        ld iy, #BYTES
        ld bc, #SPACE_COUNT
        ld hl, #0
        ld d, #0                ; once synchronised 1 + the cells gathered, else 0
14$:    ld a, 0 (ix)
        inc ix
        cp #12
        jr nc, 15$
        add hl, hl
        inc hl
        ld e, #1
        jr 16$
15$:    add hl, hl
        add hl, hl
        ld e, #2
16$:    ld a, d
        or a
        jr nz, 17$
        ld a, l                 ; waiting for the leader byte, 0x66
        cp #0x3C
        jr nz, 19$
        ld a, h
        cp #0x3C
        jr nz, 19$
        ld d, #17
        jr 18$
17$:    add a, e
        ld d, a
        cp #17
        jr c, 19$
18$:    push bc                 ; the byte is in bits 15, 13, ..., 1
        ld b, #8
20$:    srl h
        rr l
        srl h
        rr l
        rr c
        djnz 20$
        ld 0 (iy), c
        inc iy
        pop bc
        ld hl, #0
        ld a, d                 ; d is 1 + the cells past the byte
        sub #16
        ld d, a
19$:    dec bc
        ld a, b
        or c
        jr nz, 14$
        ld a, #2
        ld (RECORDED), a
21$:    ld a, (0xF804)
        bit 0, a
        jr nz, 21$
        ret

crtc:   .db 0x30, 40, 0x22, 0, 0x20, 0, 25, 0x1C, 0, 7, 0x67, 0x07, 0, 0, 0, 2
box:    .db 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF
tone:   .db 0, 0x1C, 1, 0x01, 7, 0x3E, 8, 0x0F, 0xFF
tape:   .db 0x66, 0x55
        .ascii "CGTEST"
        .db 0x3C, 4, 0x00, 0x75, 0x12, 0x34, 0x56, 0x78, 0x15, 0x78, 0x00, 0x75
tape_end:
