; Firmware for the KC 85/3 and 85/4, at 0xE000 with its entry at 0xF000. A moment after the start it copies a picture
; that a quickload put at 0x0400 into the video RAM: on the 85/3 0x2800 bytes of dots and 0xA00 of colours in its own
; layout, on the 85/4 0x2800 bytes of dots and as many of colours. Then it plays a tone on the speaker for ever, with
; blinking on and the CTC's channel 2 counting the frame clock, while two interrupts of the PIO do the rest:
; - port B's strobe brings the keyboard's pulses. Channel 3 of the CTC counts down at 1,379,310 / 256 Hz; the gap
;   since the last pulse is short (under 39 counts, 7.2 ms) for a 0 and long for a 1. After the leading pulse come
;   the shift bit and the six bits of the key's code, and a last pulse ends the train. The code goes to `code`, to the
;   first byte of the picture and the shift bit to `shift`; `keys` counts them.
; - port A's strobe brings the tape's rising edges, counted in `edges`, once the picture is there and the motor on.
        last  = 0x0100          ; the counter at the last pulse
        phase = 0x0101          ; 0 waiting for a train, 1-7 taking its bits, 8 waiting for its end
        value = 0x0102
        code  = 0x0103
        shift = 0x0104
        keys  = 0x0105
        edges = 0x0106          ; two bytes
        portb = 0x0108
        porta = 0x0109
        picture = 0x0400

        .area ROM (ABS)
        .org 0xF000
        di
        ld sp, #picture
        ld a, #0x02
        ld i, a
        im 2
        ld de, #tape
        ld (0x0200), de
        ld de, #key
        ld (0x0202), de
        xor a
        ld hl, #last
        ld b, #10
1$:     ld (hl), a
        inc hl
        djnz 1$

        ld a, #0x0F             ; port A: output, vector 0x00, interrupts on
        out (0x8A), a
        xor a
        out (0x8A), a
        ld a, #0x87
        out (0x8A), a
        ld a, #0x0F             ; CAOS at 0xE000, RAM0 writable, the video RAM at 0x8000
        ld (porta), a
        out (0x88), a
        ld a, #0x0F             ; port B: output, vector 0x02, interrupts on
        out (0x8B), a
        ld a, #0x02
        out (0x8B), a
        ld a, #0x87
        out (0x8B), a
        ld a, #0x80             ; blinking on, the speaker off
        ld (portb), a
        out (0x89), a

        ld a, #0x27             ; channel 3: a timer of 256 x 256 cycles, with no interrupt
        out (0x8F), a
        xor a
        out (0x8F), a
        ld a, #0x57             ; channel 2: counts each rising edge of the frame clock to zero
        out (0x8E), a
        ld a, #1
        out (0x8E), a

        ld bc, #3000            ; some 45 ms, for the quickload to come
2$:     dec bc
        ld a, b
        or c
        jr nz, 2$

        in a, (0x86)            ; 0xFF on the 85/3, which has no latch there
        cp #0xFF
        jr nz, kc85_4
        ld hl, #picture
        ld de, #0x8000
        ld bc, #0x2800
        ldir
        ld de, #0xA800
        ld bc, #0x0A00
        ldir
        jr shown
kc85_4: ld hl, #picture
        ld de, #0x8000
        ld bc, #0x2800
        ldir
        ld a, #0x2A             ; the colour plane of screen 0 at 0x8000
        out (0x84), a
        ld de, #0x8000
        ld bc, #0x2800
        ldir
        ld a, #0x28             ; the dots again
        out (0x84), a
shown:  ld a, #0x4F             ; and now the tape's motor
        ld (porta), a
        out (0x88), a
        ei

; Each half period: 13 + 7 + 13 + 11 + 7 + 127 x 13 + 8 + 12 = 1,722 cycles.
tone:   ld a, (portb)
        xor #0x1E
        ld (portb), a
        out (0x89), a
        ld b, #128
3$:     djnz 3$
        jr tone

key:    push af
        push bc
        push hl
        in a, (0x8F)
        ld b, a
        ld a, (last)
        sub b
        ld c, a                 ; the counts since the last pulse
        ld a, b
        ld (last), a
        ld hl, #phase
        ld a, (hl)
        or a
        jr z, 4$
        cp #8
        jr z, 5$
        inc (hl)
        ld a, c
        cp #39                  ; carry for a short gap, a 0
        ccf
        ld hl, #value
        rr (hl)
        ld a, (phase)
        cp #8
        jr nz, 6$
        ld a, (value)           ; the shift bit in bit 1, the code in bits 2-7
        rrca
        ld c, a
        and #1
        ld (shift), a
        ld a, c
        rrca
        and #0x3F
        ld (code), a
        ld (0x8000), a
        ld hl, #keys
        inc (hl)
        jr 6$
4$:     ld (hl), #1             ; the leading pulse
        jr 6$
5$:     ld (hl), #0             ; the closing one
6$:     ld a, (portb)           ; ready for the next pulse
        out (0x89), a
        pop hl
        pop bc
        pop af
        ei
        reti

tape:   push af
        push hl
        ld hl, (edges)
        inc hl
        ld (edges), hl
        ld a, (porta)           ; ready for the next edge
        out (0x88), a
        pop hl
        pop af
        ei
        reti
