; Firmware for the Sord M5 with the PI5 interface: it sets the 8255's port A to mode 2, sends the floppy unit the
; byte 0x42, stores the five bytes that come back at 0x7000 and, for ever, the FD5's status as port C shows it at
; 0x7008.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xFFF0
        ld a, #0xC1             ; port A in mode 2, port B out, port C's lower half in
        out (0x73), a
        ld a, #0x42
        out (0x70), a
        ld hl, #0x7000
        ld b, #5
next:   in a, (0x72)
        and #0x20               ; the input buffer is full
        jr z, next
        in a, (0x70)
        ld (hl), a
        inc hl
        djnz next
status: in a, (0x72)
        and #0x07
        ld (0x7008), a
        jr status
