; Both ROMs of the SAM Coupé in one: the first 16 KB is ROM 0, the second ROM 1, which holds only the byte 0xA5.
; The program pages through the three registers, each result at 0x8000 in page 1; fills four screens and shows them
; in bands, one mode each, switched by a line interrupt that moves itself on to the next band's first line; plays
; 500 Hz on the sound chip's channel 0; reads sector 1 of track 0, side 0, to 0x8100 and writes sector 2 of track 0,
; side 1, with the bytes 0, 1, 2 ... 255, 0, 1 ...; and then keeps busy.
RESULTS = 0x8000                ; eight bytes, below
FRAMES  = 0x8010                ; frame interrupts taken, a word
LINES   = 0x8012                ; line interrupts taken, a word
BAND    = 0x8014                ; the next band, 0-2
HPENS   = 0x8018                ; the line counter as each line interrupt found it
SECTOR  = 0x8100

LMPR = 0xFA
HMPR = 0xFB
VMPR = 0xFC
LINE_INT = 0xF9
STATUS = 0xF9

        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xC000          ; page 1, while HMPR holds 1
        jp start

        .org 0x38
        jp interrupt

        .org 0x100
start:  ld a, #2                ; page 3 at 0x4000
        out (LMPR), a
        ld a, #0x33
        ld (0x4000), a
        ld a, #3                ; page 3 at 0x8000, page 4 at 0xC000
        out (HMPR), a
        ld a, (0x8000)
        ld e, a
        ld a, #0x44
        ld (0xC000), a
        ld a, #1
        out (HMPR), a
        ld a, e
        ld (RESULTS + 0), a     ; 0x33: page 3 seen through both sections
        ld a, #3                ; page 4 at 0x4000
        out (LMPR), a
        ld a, (0x4000)
        ld (RESULTS + 1), a     ; 0x44
        ld a, #0x42             ; ROM 1 at 0xC000
        out (LMPR), a
        ld a, (0xC000)
        ld e, a
        ld a, #0x0F             ; page 16 at 0x4000: memory only with 512 KB
        out (LMPR), a
        ld a, e
        ld (RESULTS + 2), a     ; 0xA5
        ld a, #0x77
        ld (0x4000), a
        ld a, (0x4000)
        ld (RESULTS + 3), a     ; 0 with 256 KB, 0x77 with 512 KB
        in a, (HMPR)
        ld (RESULTS + 4), a     ; 1

        ld hl, #colours         ; the look-up table, through the port's high byte
        ld c, #0xF8
1$:     ld b, (hl)
        inc hl
        ld a, (hl)
        inc hl
        out (c), a
        ld a, b
        cp #15
        jr nz, 1$

        ld a, #3                ; page 4: the cell mode's bitmap and attributes, and memory line 1 all set
        out (LMPR), a
        ld hl, #0x4000
        ld bc, #6144
        ld a, #0xF0
        call fill
        ld bc, #768
        ld a, #0x0A             ; ink 2 on paper 1
        call fill
        ld a, #0xFF
        ld (0x4020), a
        ld a, #4                ; page 5: a byte and an attribute for each of 32 a line
        out (LMPR), a
        ld hl, #0x4000
        ld bc, #6144
        ld a, #0xCC
        call fill
        ld bc, #6144
        ld a, #0xA3             ; ink 3 on paper 4, bit 7 doing nothing
        call fill
        ld a, #5                ; pages 6 and 7: the screen of the four-bit modes
        out (LMPR), a
        ld hl, #0x4000
        ld bc, #0x4000
        ld a, #0x1B             ; pixels of colours 0, 1, 2, 3
        call fill
        ld a, #6
        out (LMPR), a
        ld hl, #0x4000
        ld bc, #0x1000
        ld a, #0x1B
        call fill
        ld bc, #0x1000
        ld a, #0x1F             ; colours 1 and 15, from line 160 on
        call fill
        xor a
        out (LMPR), a

        ld hl, #tone            ; the sound chip, register by register
2$:     ld a, (hl)
        cp #0xFF
        jr z, 3$
        inc hl
        ld bc, #0x01FF
        out (c), a
        ld a, (hl)
        inc hl
        ld b, #0
        out (c), a
        jr 2$
3$:     ld bc, #0x01FF
        ld a, #0x08
        out (c), a
        ld b, #0
        in a, (c)
        ld (RESULTS + 5), a     ; 11, as written

        ld a, #1                ; read sector 1 of track 0 on side 0
        out (0xE2), a
        ld a, #0x80
        out (0xE0), a
        call settle
        ld hl, #SECTOR
4$:     in a, (0xE0)
        bit 1, a
        jr nz, 5$
        bit 0, a
        jr nz, 4$
        jr 6$
5$:     in a, (0xE3)
        ld (hl), a
        inc hl
        jr 4$
6$:     ld (RESULTS + 6), a     ; the status at the end

        ld a, #2                ; write sector 2 of track 0 on side 1
        out (0xE6), a
        ld a, #0xA0
        out (0xE4), a
        call settle
        ld e, #0
7$:     in a, (0xE4)
        bit 1, a
        jr nz, 8$
        bit 0, a
        jr nz, 7$
        jr 9$
8$:     ld a, e
        out (0xE7), a
        inc e
        jr 7$
9$:     ld (RESULTS + 7), a

        ld a, #0x04             ; mode 1 from page 4, until line 64
        out (VMPR), a
        ld a, #64
        out (LINE_INT), a
        im 1
        ei
busy:   ld hl, #0x9000
        ld b, #0
10$:    inc (hl)
        inc hl
        djnz 10$
        jr busy

; The controller's status means nothing for some microseconds after a command: about 50 of them.
settle: ld b, #24
14$:    djnz 14$
        ret

; Fills bc bytes from hl with a, and leaves hl just after them.
fill:   ld (hl), a
        dec bc
        ld a, b
        or c
        ret z
        ld d, h
        ld e, l
        inc de
        ldir
        ex de, hl
        ret

; The frame's interrupt goes back to the first band; each line interrupt notes the line counter and moves on a band.
interrupt:
        push af
        push bc
        push hl
        ld a, #0xFF
        in a, (STATUS)
        bit 3, a
        jr z, 11$
        bit 0, a
        jr z, 12$
        jr 13$
11$:    ld hl, (FRAMES)
        inc hl
        ld (FRAMES), hl
        xor a
        ld (BAND), a
        ld a, #0x04
        out (VMPR), a
        ld a, #64
        out (LINE_INT), a
        jr 13$
12$:    ld a, (BAND)
        ld c, a
        ld b, #0
        ld hl, #HPENS
        add hl, bc
        push bc
        ld bc, #0x01F8
        in a, (c)
        pop bc
        ld (hl), a
        ld hl, #bands
        add hl, bc
        add hl, bc
        ld a, (hl)
        out (VMPR), a
        inc hl
        ld a, (hl)
        out (LINE_INT), a
        ld a, c
        inc a
        ld (BAND), a
        ld hl, (LINES)
        inc hl
        ld (LINES), hl
13$:    pop hl
        pop bc
        pop af
        ei
        reti

; Each band's VMPR and the line where the next begins.
bands:  .db 0x25, 112           ; mode 2 from page 5
        .db 0x46, 160           ; mode 3 from pages 6 and 7
        .db 0x66, 0xFF          ; mode 4 from the same, to the end of the frame

; Entry and colour pairs; entry 15 ends the list.
colours:
        .db 0, 0x00
        .db 1, 0x12
        .db 2, 0x44
        .db 3, 0x7F
        .db 4, 0x08
        .db 15, 0x21

; Register and value pairs: channel 0 at full volume, octave 4 and frequency 11, 250,000 / 500 Hz; then on.
tone:   .db 0x00, 0xFF
        .db 0x08, 11
        .db 0x10, 0x04
        .db 0x14, 0x01
        .db 0x15, 0x00
        .db 0x18, 0x00
        .db 0x1C, 0x01
        .db 0xFF

        .org 0x4000
        .db 0xA5
