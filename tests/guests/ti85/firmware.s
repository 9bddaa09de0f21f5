; The first ROM page for the TI-81, TI-85 and TI-86. It counts its starts in RAM, reads 0x4000 with page 5 and with
; page 9 in the window, switches the LCD on and sleeps until ON wakes the timer. Then it counts the timer's
; interrupts and shows the keys of group 0, which the arrows pull, in the first eight pixels of the LCD.
BOOTS   = 0xF000
TICKS   = 0xF002
PAGE5   = 0xF004
PAGE9   = 0xF005
LCD     = 0xFC00

        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xFBF0
        im 1
        jp start

        .org 0x38
        push af
        push hl
        in a, (3)               ; which interrupt it was; the read clears them
        bit 2, a
        jr z, 1$
        ld hl, (TICKS)
        inc hl
        ld (TICKS), hl
1$:     pop hl
        pop af
        ei
        reti

start:  ld hl, (BOOTS)
        inc hl
        ld (BOOTS), hl
        ld hl, #0
        ld (TICKS), hl
        ld a, #5
        out (5), a
        ld a, (0x4000)
        ld (PAGE5), a
        ld a, #9
        out (5), a
        ld a, (0x4000)
        ld (PAGE9), a
        ld a, #0x3C             ; the LCD at 0xFC00
        out (0), a
        ld a, #12
        out (2), a              ; the widest contrast
        ld a, #0x09             ; LCD on, ON interrupts
        out (3), a
        ei
        halt

main:   ld a, #0x7E             ; group 0
        out (1), a
        in a, (1)
        cpl
        ld (LCD), a
        jr main
