; Firmware for the Nascom 1 and 2, in 1 KB. It clears the screen to spaces and writes 'A' at the start of the first
; video line and 'B' at the start of the last, reads 16 tape bytes to 0x1000 with the tape status before them at
; 0x0C02, then counts frame interrupts at 0x0C00 while it copies the nine keyboard rows to 0x0C80 and what the port
; reads after them to 0x0C89. The second cell of the first video line shows 'A' while A is held.
        .area ROM (ABS)
        .org 0
        ld sp, #0x1000
        im 1
        jp main

        .org 0x38
        push hl
        ld hl, (0x0C00)
        inc hl
        ld (0x0C00), hl
        pop hl
        ei
        reti

main:   ld hl, #0x0800
        ld de, #0x0801
        ld bc, #0x03FF
        ld (hl), #0x20
        ldir
        ld a, #0x41
        ld (0x0800 + 10), a
        inc a
        ld (0x0800 + 15 * 64 + 10), a
        ld hl, #0
        ld (0x0C00), hl

        ld a, #0x10             ; the tape's motor
        out (0), a
        in a, (2)
        ld (0x0C02), a
        ld hl, #0x1000
        ld b, #16
1$:     in a, (1)
        ld (hl), a
        inc hl
        djnz 1$
        xor a
        out (0), a
        ei

scan:   ld a, #0x02             ; back to the first row
        out (0), a
        xor a
        out (0), a
        ld hl, #0x0C80
        ld b, #9
2$:     in a, (0)
        ld (hl), a
        inc hl
        ld a, #0x01             ; on to the next
        out (0), a
        xor a
        out (0), a
        djnz 2$
        in a, (0)
        ld (hl), a
        ld a, (0x0C84)          ; A is bit 4 of row 4
        and #0x10
        ld a, #0x41
        jr z, 3$
        ld a, #0x20
3$:     ld (0x0800 + 11), a
        jr scan
