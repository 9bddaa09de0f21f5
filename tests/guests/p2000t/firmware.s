; Firmware for the P2000T and P2000M. It counts the frame interrupts at 0x6000 and fills the screen's first rows with
; text, colour codes, a block shape and double height (which the P2000M shows as characters with attributes); then
; for ever it keeps keyboard row 0 at 0x6001 and the scan of every row at 0x6002, and toggles the speaker every
; 119 + 13 x 200 cycles.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0x9FF0
        jp start
        .org 0x38
        push af                 ; a frame
        ld a, (0x6000)
        inc a
        ld (0x6000), a
        pop af
        ei
        reti
start:  xor a
        ld (0x6000), a
        ld hl, #screen
        ld de, #0x5000
        ld bc, #screen_end - screen
        ldir
        ld a, #0x08             ; the P2000M shows the second character inverted
        ld (0x5801), a
        ld a, #0x01             ; and the block shape as graphics
        ld (0x5800 + 161), a
        ld a, #0xC1             ; an underlined A at the start of row 5
        ld (0x5000 + 400), a
        im 1
        ei
        ld c, #0
main:   in a, (0x00)            ; 11 cycles
        ld (0x6001), a          ; 13
        ld a, #0x40             ; 7: every row at once
        out (0x10), a           ; 11
        in a, (0x05)            ; 11
        ld (0x6002), a          ; 13
        xor a                   ; 4
        out (0x10), a           ; 11
        ld a, c                 ; 4
        xor #0x01               ; 7
        ld c, a                 ; 4
        out (0x50), a           ; 11
        ld b, #200              ; 7
delay:  djnz delay              ; 13, and 8 the last time
        jp main                 ; 10
; Rows of 80 bytes, of which the teletext chip shows the first 40.
screen: .ascii "AA"                             ; row 0: white on black
        .rept 78
        .db 0
        .endm
        .db 0x01, 0x1D, 0x02, 0x41              ; row 1: red, new background, green, A
        .rept 76
        .db 0
        .endm
        .db 0x12, 0x21                          ; row 2: green blocks, a block shape
        .rept 78
        .db 0
        .endm
        .db 0x0D, 0x41                          ; row 3: double height, A
        .rept 78
        .db 0
        .endm
        .db 0, 0, 0, 0, 0, 0x41                 ; row 4: hidden under row 3's lower halves
        .rept 74
        .db 0
        .endm
screen_end:
