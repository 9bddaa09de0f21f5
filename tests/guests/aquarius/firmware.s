; Firmware for the Aquarius. It writes character 0x41 in the first shown cell, white on green, tests whether 0x4000
; holds a byte (0x3903), and then for ever reads the keyboard through the B register's row select and toggles the
; speaker. Each pass of the loop takes 2,743 cycles, so the speaker sounds 3,500,000 / (2 x 2,743) Hz.
;   0x3900  row 6 alone (B = 0xBF)
;   0x3901  all rows (B = 0x00)
;   0x3902  no row (B = 0xFF)
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0x3FF0
        ld a, #0x41
        ld (0x3028), a          ; the first cell shown; offsets 0-39 are never shown
        ld a, #0x72
        ld (0x3400), a          ; its colour: set dots white (7), clear dots green (2)
        ld a, #0x5A
        ld (0x4000), a
        ld a, (0x4000)
        ld (0x3903), a
        ld d, #0
loop:   ld bc, #0xBFFF          ; 10
        in a, (c)               ; 12
        ld (0x3900), a          ; 13
        ld bc, #0x00FF          ; 10
        in a, (c)               ; 12
        ld (0x3901), a          ; 13
        ld bc, #0xFFFF          ; 10
        in a, (c)               ; 12
        ld (0x3902), a          ; 13
        ld a, d                 ; 4
        xor #1                  ; 7
        ld d, a                 ; 4
        out (0xFC), a           ; 11
        ld b, #200              ; 7
wait:   djnz wait               ; 13 x 199 + 8
        jp loop                 ; 10
