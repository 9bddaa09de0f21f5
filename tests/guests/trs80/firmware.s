; Firmware for the TRS-80 Model I. It shows a full block, counts interrupts at 0x4000, and echoes keys from 0x3C40 on.
;   D  reads sector 5 of track 2 to 0x5000, and leaves the status at 0x4002
;   W  writes the 12 bytes at 0x5000 to the tape
;   R  reads the 11 bytes after the tape's sync byte to 0x5001
        .area ROM (ABS)
        .org 0
        ld sp, #0x4400
        ld hl, #0x3C00
        ld (hl), #0xBF
        im 1
        ld iy, #0x3C40
        jr main

        .org 0x38
        push af
        push hl
        ld a, (0x37E0)
        rla
        jr nc, 1$
        ld hl, #0x4000
        inc (hl)
1$:     pop hl
        pop af
        ei
        ret

main:   ei
        ld a, (0x38FF)
        or a
        jr nz, main
scan:   ld hl, #0x3801
        ld b, #0x40
1$:     ld a, (hl)
        or a
        jr nz, 2$
        ld a, b
        add a, #8
        ld b, a
        sla l
        jr nc, 1$
        jr scan
2$:     rra
        jr c, 3$
        inc b
        jr 2$
3$:     ld 0(iy), b
        inc iy
        di
        ld hl, #main
        push hl
        ld hl, #0x5000
        ld a, b
        cp #0x57
        jr z, write
        cp #0x52
        jr z, read
        cp #0x44
        ret nz

        ld ix, #0x37EC
        ld -12(ix), #1          ; drive 0
        ld 3(ix), #2
        ld 0(ix), #0x10         ; seek
4$:     bit 0, 0(ix)
        jr nz, 4$
        ld 2(ix), #5
        ld 0(ix), #0x80         ; read
        ld b, #0
5$:     bit 1, 0(ix)
        jr z, 5$
        ld a, 3(ix)
        ld (hl), a
        inc hl
        djnz 5$
        ld a, 0(ix)
        ld (0x4002), a
        ret

write:  ld d, #0
        call put_byte           ; a little leader
1$:     ld d, (hl)
        call put_byte
        inc l
        ld a, l
        cp #12
        jr nz, 1$
        ret

put_byte:
        ld e, #8
1$:     scf
        call half_bit
        rl d
        call half_bit
        dec e
        jr nz, 1$
        ret

; About 1,700 cycles, with a pulse if carry is set.
half_bit:
        jr nc, 1$
        ld a, #1
        out (0xFF), a
        inc a
        out (0xFF), a
        xor a
        out (0xFF), a
1$:     ld b, #125
2$:     djnz 2$
        ret

read:   call get_bit
        ld a, d
        cp #0xA5
        jr nz, read
1$:     ld e, #8
2$:     call get_bit
        dec e
        jr nz, 2$
        inc l
        ld (hl), d
        ld a, l
        cp #11
        jr nz, 1$
        ret

; Waits for a clock pulse, and shifts into D whether another follows within 2,200 cycles.
get_bit:
        in a, (0xFF)
        rla
        jr nc, get_bit
        xor a
        out (0xFF), a
        ld b, #170
1$:     djnz 1$
        in a, (0xFF)
        rla
        rl d
        xor a
        out (0xFF), a
        ret
