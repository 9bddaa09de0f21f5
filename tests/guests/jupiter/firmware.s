; Firmware for the Jupiter Ace. It defines two characters, writes four cells, calls the loader's entry once, then
; plays a tone for ever while the frame interrupt counts at 0x3C00 and copies the keyboard's rows to 0x3C10.
;   character 1: all lit; character 2: the left half lit
;   cells 0-3: 0x01, 0x02, 0x82, 0x80; cell 64 lights while A is held
; The tone's period is 26 * 100 + 43 T-states, and the interrupt takes 555 of the 65,000 T-states of each frame:
; (3,250,000 - 50 * 555) / 2643 = 1219.2 Hz.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0x4000
        im 1
        jp main

        .org 0x38
        push af
        push bc
        push de
        push hl
        ld hl, (0x3C00)
        inc hl
        ld (0x3C00), hl
        ld hl, #0x3C10
        ld bc, #0xFEFE
        ld e, #7
1$:     in a, (c)
        ld (hl), a
        inc hl
        rlc b
        dec e
        jr nz, 1$
        ld a, (0x3C11)
        cpl
        and #0x01
        ld (0x2440), a
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

        .org 0x059D
loader: ret

        .org 0x0600
main:   ld hl, #0x2C00          ; clear the characters and the screen
        ld de, #0x2C01
        ld bc, #0x03FF
        ld (hl), #0
        ldir
        ld hl, #0x2400
        ld de, #0x2401
        ld bc, #0x02FF
        ld (hl), #0
        ldir
        ld hl, #0x2C08          ; character 1
        ld b, #8
1$:     ld (hl), #0xFF
        inc hl
        djnz 1$
        ld b, #8                ; character 2
2$:     ld (hl), #0xF0
        inc hl
        djnz 2$
        ld hl, #0x2400
        ld (hl), #0x01
        inc hl
        ld (hl), #0x02
        inc hl
        ld (hl), #0x82
        inc hl
        ld (hl), #0x80
        ld hl, #0
        ld (0x3C00), hl
        call loader
        ei

tone:   out (0xFE), a
        ld b, #100
3$:     djnz 3$
        ld a, #0x7F
        in a, (0xFE)
        ld b, #100
4$:     djnz 4$
        jp tone
