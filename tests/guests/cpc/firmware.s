; A firmware of our own for the CPCs, which also runs from RAM when a snapshot puts it there. It sets the 6845 up for
; the usual 40 columns of 25 rows from 0xC000, fills the screen with 0x80 and gives the pens and the border colours
; of their own; it sounds a tone of period 125 on channel A and leaves the sound chip's register 14, the keyboard,
; selected, with port A reading. Each interrupt counts itself, moves the screen on to the next of modes 0, 1 and 2,
; scans the ten keyboard rows and turns the tape's output over, with its motor on. Between them it counts the
; changes of the tape's input.
        .area ROM (ABS)
        .org 0x0000

COUNT   = 0x8000                ; two bytes: the interrupts taken
BAND    = 0x8002                ; the mode that NEXT sets
ROMS    = 0x8003                ; the ROM bits that the gate array is given
PORT_C  = 0x8004                ; the tape's bits of PPI port C
LEVEL   = 0x8005                ; the tape's input, as last read
EDGES   = 0x8006                ; two bytes: its changes
NEXT    = 0x8008                ; the byte for the gate array that sets that mode
ROWS    = 0x8010                ; the keyboard's ten rows
SCREEN  = 0xC000

        di
        im 1
        ld sp, #0xBFF0
        jp start

        .org 0x0038
        push af                 ; the mode first, so that it is in before the next line begins
        push bc
        ld a, (NEXT)
        ld bc, #0x7F00
        out (c), a
        push hl
        ld hl, (COUNT)
        inc hl
        ld (COUNT), hl
        ld a, (BAND)
        inc a
        cp #3
        jr c, 1$
        xor a
1$:     ld (BAND), a
        ld hl, #ROMS
        or (hl)
        or #0x80
        ld (NEXT), a
        ld a, (PORT_C)
        xor #0x20               ; the tape's output
        ld (PORT_C), a
        call scan
        pop hl
        pop bc
        pop af
        ei
        reti

; Each row in turn is put on port C with the sound chip's read function; port A then has its keys.
scan:   ld hl, #ROWS
        ld c, #0
2$:     ld a, (PORT_C)
        or c
        or #0x40
        ld b, #0xF6
        out (c), a
        ld b, #0xF4
        in a, (c)
        ld (hl), a
        inc hl
        inc c
        ld a, c
        cp #10
        jr nz, 2$
        ld a, (PORT_C)
        ld bc, #0xF600
        out (c), a
        ret

; Register C of the sound chip gets A, through port A and the function bits of port C.
psg:    ld b, #0xF4
        out (c), c
        ld bc, #0xF6C0
        out (c), c
        ld bc, #0xF600
        out (c), c
        ld b, #0xF4
        out (c), a
        ld bc, #0xF680
        out (c), c
        ld bc, #0xF600
        out (c), c
        ret

start:
        ; From ROM the write is not read back, from RAM it is: only then may the lower ROM go.
        ld a, (0x0000)
        cpl
        ld (0x0000), a
        ld b, a
        ld a, (0x0000)
        cp b
        ld a, #0x08             ; the upper ROM off
        jr nz, 3$
        ld a, #0x0C             ; and the lower
3$:     ld (ROMS), a
        or #0x81                ; mode 1 until the first interrupt
        ld bc, #0x7F00
        out (c), a
        ld a, #0xC0             ; RAM configuration 0
        out (c), a
        ld (NEXT), a
        ld a, #1
        ld (BAND), a
        ld hl, #0
        ld (COUNT), hl
        ld (EDGES), hl

        ld hl, #crtc
        ld d, #0
4$:     ld bc, #0xBC00
        out (c), d
        ld a, (hl)
        ld bc, #0xBD00
        out (c), a
        inc hl
        inc d
        ld a, d
        cp #14
        jr nz, 4$

        ld hl, #colours
        ld d, #0
5$:     ld bc, #0x7F00
        out (c), d
        ld a, (hl)
        or #0x40
        out (c), a
        inc hl
        inc d
        ld a, d
        cp #17
        jr nz, 5$

        ld hl, #SCREEN
        ld de, #SCREEN + 1
        ld bc, #0x3FFF
        ld (hl), #0x80
        ldir

        ld a, #0x10             ; the tape's motor on, its output high
        ld (PORT_C), a
        ld bc, #0xF782          ; port A writes, C writes
        out (c), c
        ld bc, #0xF600
        out (c), a
        ld hl, #sound
6$:     ld c, (hl)
        inc hl
        ld a, (hl)
        inc hl
        bit 7, c
        jr nz, 7$
        call psg
        jr 6$
7$:     ld bc, #0xF40E          ; the keyboard
        out (c), c
        ld bc, #0xF6C0
        out (c), c
        ld a, (PORT_C)
        ld bc, #0xF600
        out (c), a
        ld bc, #0xF792          ; port A reads
        out (c), c
        ld a, (PORT_C)
        ld bc, #0xF600
        out (c), a
        ei

idle:   ld b, #0xF5
        in a, (c)
        and #0x80
        ld hl, #LEVEL
        cp (hl)
        jr z, idle
        ld (hl), a
        ld hl, (EDGES)
        inc hl
        ld (EDGES), hl
        jr idle

crtc:   .db 63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 0, 0x30, 0x00
; Pens 0-15, then the border: black, white, bright red and bright green, the rest bright blue, a yellow border.
colours:
        .db 20, 11, 12, 18, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 10
; Register and value; channel A's tone alone, at full volume.
sound:  .db 0, 125, 1, 0, 7, 0x3E, 8, 15, 0xFF, 0
