; Firmware for the Laser 110, 210 and 310: 16 KB at 0x0000, interrupts off. It fills video RAM with the byte values
; 0-255 and then 0x1B up to 0x73FF, which in text mode shows every character code (plain, inverse and
; semigraphic) and in graphics mode 16 lines of the values followed by bands of the four colours. For ever, in a
; loop of 253 + 16 x 100 cycles: shows graphics while "G" is held and the other background while "C" is; swaps
; speaker latch bits 0 and 6; puts the keys of all rows (bits 5-0) in the last text cell, the whole reading at
; 0x7811, and the AND and the OR of all readings at 0x7812 and 0x7813; jumps to the word at 0x788E once it is not 0.
        .area ROM (ABS)
        .org 0x0000
        di
        ld sp, #0x7FF0
        ld hl, #0
        ld (0x788E), hl
        ld a, #0xFF
        ld (0x7812), a
        xor a
        ld (0x7813), a
        ld hl, #0x7000
values: ld (hl), a
        inc hl
        inc a
        jr nz, values
bands:  ld (hl), #0x1B
        inc hl
        ld a, h
        cp #0x74
        jr nz, bands
        ld c, #0x01
main:   ld hl, (0x788E)         ; 16
        ld a, h                 ; 4
        or l                    ; 4
        jr nz, enter            ; 7
        ld a, (0x68FD)          ; 13: the row of G, in bit 0
        cpl                     ; 4
        and #0x01               ; 7
        rlca                    ; 4
        rlca                    ; 4
        rlca                    ; 4: latch bit 3, graphics
        ld b, a                 ; 4
        ld a, (0x68FB)          ; 13: the row of C, in bit 3
        cpl                     ; 4
        and #0x08               ; 7
        rlca                    ; 4: latch bit 4, the background
        or b                    ; 4
        ld b, a                 ; 4
        ld a, c                 ; 4
        xor #0x41               ; 7
        ld c, a                 ; 4
        or b                    ; 4
        ld (0x6800), a          ; 13
        ld a, (0x6800)          ; 13: every row
        ld (0x7811), a          ; 13
        ld b, a                 ; 4
        and #0x3F               ; 7
        ld (0x71FF), a          ; 13
        ld hl, #0x7812          ; 10
        ld a, b                 ; 4
        and (hl)                ; 7
        ld (hl), a              ; 7
        inc hl                  ; 6
        ld a, b                 ; 4
        or (hl)                 ; 7
        ld (hl), a              ; 7
        ld d, #100              ; 7
delay:  dec d                   ; 4
        jr nz, delay            ; 12, and 7 the last time
        jp main                 ; 10
enter:  jp (hl)
