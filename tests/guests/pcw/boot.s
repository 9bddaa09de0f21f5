; A boot program for the PCW: it maps blocks 0-3 over the four quarters, fills the roller RAM in block 1 with the
; lines of a screen in blocks 2 and 3 whose character cells each hold a diagonal, sounds the beeper and reads sector 1
; of track 0 through the floppy controller without interrupts into 0x5100, its result into 0x5300. Then it copies
; memory without pause, while each interrupt adds the 300 Hz counter to 0x5000 and copies the keyboard's rows to
; 0x5010.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0x8000
        jr start

        .org 0x38
        push af
        push bc
        push de
        push hl
        in a, (0xF4)            ; the counter, which the read clears
        and #0x0F
        ld hl, (0x5000)
        add a, l
        ld l, a
        jr nc, 1$
        inc h
1$:     ld (0x5000), hl
        ld hl, #0xFFF0
        ld de, #0x5010
        ld bc, #16
        ldir
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

        .org 0x66
        retn

start:  ld bc, #0x04F0          ; blocks 0x80 + n on ports 0xF0-0xF3
        ld a, #0x80
2$:     out (c), a
        inc a
        inc c
        djnz 2$
        ld hl, #0
        ld (0x5000), hl
        ; The roller RAM: line i at 0x8000 + 720 x (i / 8) + i % 8, given as half that address.
        ld hl, #0x4000
        ld de, #0x4000          ; the half-address of the row's first line
        ld c, #32
3$:     ld b, #8
        push de
4$:     ld (hl), e
        inc hl
        ld (hl), d
        inc hl
        inc de
        djnz 4$
        pop de
        push hl
        ld hl, #360
        add hl, de
        ex de, hl
        pop hl
        dec c
        jr nz, 3$
        ld a, #0x20             ; block 1, area 0
        out (0xF5), a
        xor a
        out (0xF6), a
        ; 32 rows of 90 cells of 8 bytes: byte n of a cell has bit 7 - n set.
        ld hl, #0x8000
        ld de, #32 * 90
5$:     ld a, #0x80
        ld b, #8
6$:     ld (hl), a
        inc hl
        rrca
        djnz 6$
        dec de
        ld a, d
        or e
        jr nz, 5$
        ld a, #0x40             ; the screen on, not inverse
        out (0xF7), a
        ld a, #11               ; the beeper on
        out (0xF8), a
        ld a, #4                ; the controller's interrupt goes nowhere
        out (0xF8), a
        ld a, #9                ; the motors on
        out (0xF8), a
        ld hl, #specify
        ld b, #3
        call command
        ld hl, #read
        ld b, #9
        call command
        ld hl, #0x5100
7$:     in a, (0x00)
        bit 7, a                ; the chip wants a transfer
        jr z, 7$
        bit 5, a                ; still executing
        jr z, 8$
        in a, (0x01)
        ld (hl), a
        inc hl
        jr 7$
8$:     ld hl, #0x5300
        ld b, #7
9$:     in a, (0x00)
        and #0xC0
        cp #0xC0                ; a byte for the processor
        jr nz, 9$
        in a, (0x01)
        ld (hl), a
        inc hl
        djnz 9$
        im 1
        ei
10$:    ld hl, #0x5400          ; busy with memory meanwhile
        ld de, #0x5800
        ld bc, #0x400
        ldir
        jr 10$

; Writes B command bytes from HL.
command:
11$:    in a, (0x00)
        and #0xC0
        cp #0x80                ; ready for a byte from the processor
        jr nz, 11$
        ld a, (hl)
        out (0x01), a
        inc hl
        djnz 11$
        ret
specify:
        .db 0x03, 0xDF, 0x03    ; step rate and head unload; head load time, and no DMA
read:   .db 0x46, 0x00, 0x00, 0x00, 0x01, 0x02, 0x01, 0x2A, 0xFF ; MFM read of C 0, H 0, R 1, N 2 to sector 1
