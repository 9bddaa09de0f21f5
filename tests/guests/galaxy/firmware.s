; Firmware for the Galaksija. It takes its interrupts in mode 1, and for ever copies the A key's location (0x2001) to
; 0x3001 and counts the interrupts at 0x3000. A snapshot gives it its screen and its scroll byte, and starts it at main.
        .area ROM (ABS)
        .org 0
        ld sp, #0x3FF0
        im 1
        ei
        jp main

        .org 0x38
        push hl
        ld hl, #0x3000
        inc (hl)
        pop hl
        ei
        reti

        .org 0x100              ; where the snapshots start
main:   ld a, (0x2001)
        ld (0x3001), a
        jr main

