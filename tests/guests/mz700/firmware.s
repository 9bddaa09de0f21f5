; Firmware for the MZ-700 and the MZ-800 (which patches the first jump to 0x004A, so the code starts there). It shows
; an A in white on blue twice, from each half of the character generator; shuts the upper banks off twice and brings
; them back, keeping what 0xD000 read meanwhile at 0x1003 and what 0xE009 reads at 0x1004; tunes the beeper to
; 1,108,800 / 2,520 Hz; lets the 8253's third counter interrupt at 15,611 / 312 / 2 Hz, counted at 0x1002; writes two
; bytes into the MZ-800's RAM disk at 0x1234 and reads them back into 0x1005; and for ever keeps keyboard row 4 at
; 0x1001.
        .area ROM (ABS)
        .org 0
        jp start
        .org 0x38
        push af                 ; the counter's interrupt
        ld a, (0x1002)
        inc a
        ld (0x1002), a
        pop af
        ei
        reti
        .org 0x4A
start:  di
        ld sp, #0x1FF0
        im 1
        xor a
        ld (0x1002), a
        ld a, #0x41
        ld (0xD000), a
        ld (0xD001), a
        ld a, #0x71             ; white on blue
        ld (0xD800), a
        ld a, #0xF1             ; and from the second half
        ld (0xD801), a
        out (0xE5), a           ; the upper banks off, twice
        out (0xE5), a
        ld a, (0xD000)
        ld (0x1003), a
        out (0xE6), a           ; and back
        ld a, #0x41
        ld (0xD002), a
        ld a, #0x71
        ld (0xD802), a
        ld a, (0xE009)
        ld (0x1004), a
        ld a, #0x8A             ; port A out, port B in, port C's upper half in, its lower half out
        ld (0xE003), a
        ld a, #0x36             ; counter 0: square wave, 2,520
        ld (0xE007), a
        ld a, #0xD8
        ld (0xE004), a
        ld a, #0x09
        ld (0xE004), a
        ld a, #0x01             ; its gate open
        ld (0xE008), a
        ld a, #0x74             ; counter 1: rate, 312
        ld (0xE007), a
        ld a, #0x38
        ld (0xE005), a
        ld a, #0x01
        ld (0xE005), a
        ld a, #0xB6             ; counter 2: square wave, 2
        ld (0xE007), a
        ld a, #0x02
        ld (0xE006), a
        xor a
        ld (0xE006), a
        ld a, #0x04             ; port C bit 2: the counter may interrupt
        ld (0xE002), a
        ld bc, #0x12EB          ; the RAM disk's address, 0x1234
        ld a, #0x34
        out (c), a
        ld a, #0x5A
        out (0xEA), a
        ld a, #0xA5
        out (0xEA), a
        ld a, #0x34
        out (c), a
        in a, (0xEA)
        ld (0x1005), a
        in a, (0xEA)
        ld (0x1006), a
        ei
main:   ld a, #0xF4             ; row 4, whatever the upper bits
        ld (0xE000), a
        ld a, (0xE001)
        ld (0x1001), a
        jp main
