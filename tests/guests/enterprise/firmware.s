; Firmware for the Enterprise. It pages RAM in through Dave (the first 32 KB of video RAM at 0x4000, the last 16 KB
; at 0xC000 for its stack and counts), builds a line parameter table for Nick: 200 lines of two-colour pixels, grey
; on black, between borders of four and six columns, 80 lines of border, and a last block that ends the frame and
; reloads the table; plays 62,500 / (141 + 1) Hz on tone channel 0; and counts Dave's 50 Hz interrupt at 0xC000.
; Each interrupt copies the keyboard rows to 0xC010 and the joystick's fire bit, as line 0 reads it, to 0xC01A.
        .area ROM (ABS)
        .org 0
        di
        jp start

        .org 0x38
        jp tick

        .org 0x100
start:  ld a, #0xFC             ; quarter 1: video RAM 0x0000-0x3FFF
        out (0xB1), a
        ld a, #0xFD             ; quarter 2: video RAM 0x4000-0x7FFF
        out (0xB2), a
        ld a, #0xFF             ; quarter 3: the top of the first 64 KB
        out (0xB3), a
        ld sp, #0xFF00
        ld hl, #0
        ld (0xC000), hl

        ld hl, #table           ; the table at video RAM 0x0000
        ld de, #0x4000
        ld bc, #48
        ldir
        ld hl, #0x5000          ; the pixels from video RAM 0x1000: the left half of each byte set
        ld de, #0x5001
        ld bc, #16000 - 1
        ld (hl), #0xF0
        ldir

        ld a, #0x01             ; the border
        out (0x81), a
        xor a                   ; the table's address: 0x0000
        out (0x82), a
        out (0x83), a

        ld hl, #dave            ; register, value
        ld b, #7
1$:     ld c, (hl)
        inc hl
        ld a, (hl)
        inc hl
        out (c), a
        djnz 1$
        im 1
        ei
idle:   ld hl, (0xC020)     ; busy between interrupts
        inc hl
        ld (0xC020), hl
        jr idle

tick:   push af
        push bc
        push hl
        ld a, #0x03             ; take the 50 Hz interrupt, and keep it on
        out (0xB4), a
        ld hl, (0xC000)
        inc hl
        ld (0xC000), hl
        ld hl, #0xC010
        ld b, #0
2$:     ld a, b
        out (0xB5), a
        in a, (0xB5)
        ld (hl), a
        inc hl
        inc b
        ld a, b
        cp #10
        jr nz, 2$
        xor a
        out (0xB5), a
        in a, (0xB6)
        ld (hl), a
        pop hl
        pop bc
        pop af
        ei
        reti

; Block 0: 200 lines of pixels in two colours, margins 11 and 51, data from 0x1000, colours 0x00 and 0x07.
; Block 1: 80 lines with no graphics, so of border. Block 2: ends the frame and reloads the table.
table:  .db 0x38, 0x02, 11, 51
        .dw 0x1000, 0
        .db 0x00, 0x07, 0, 0, 0, 0, 0, 0
        .db 0xB0, 0x00, 63, 63
        .dw 0, 0
        .db 0, 0, 0, 0, 0, 0, 0, 0
        .db 0xFF, 0x81, 63, 63
        .dw 0, 0
        .db 0, 0, 0, 0, 0, 0, 0, 0

; Tone channel 0 of divider 141 at full volume on both sides, the 50 Hz interrupt chosen and enabled.
dave:   .db 0xA0, 141, 0xA1, 0, 0xA8, 0x3F, 0xAC, 0x3F, 0xA7, 0x20, 0xB4, 0x01, 0xB5, 0
