; A monitor of our own for the Sorcerer, at 0xE000 where the machine starts. It defines programmable character 128 as
; a box, shows it and an A in the screen's first row, prints "A" on the parallel port with its strobe, and for ever
; keeps keyboard row 2 at 0xF000.
        .area ROM (ABS)
        .org 0xE000
        ld sp, #0xF07F
        ld hl, #box             ; character 128, from 0xFC00
        ld de, #0xFC00
        ld bc, #8
        ldir
        ld a, #0x80
        ld (0xF080), a
        ld a, #0x41
        ld (0xF081), a
        ld a, #0x41             ; the byte, then the strobe's rising edge prints it
        out (0xFF), a
        ld a, #0xC1
        out (0xFF), a
        ld a, #0x41
        out (0xFF), a
1$:     ld a, #0x02             ; keyboard row 2, the UART on the tape's side
        out (0xFE), a
        in a, (0xFE)
        ld (0xF000), a
        jr 1$
box:    .db 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF
