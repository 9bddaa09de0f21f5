; Firmware for the Spectravideos. It keeps, from 0xF000: the frame interrupts counted; what 0x0000 reads with port B
; 0xFD (bank 21, switched off); a keyboard row 2 for ever; the byte that a cartridge writes when it is run; and the
; first bytes of sector 1 of track 0 (single density) and of track 1 (double density) read through the WD179x. The
; backdrop is dark blue and the sound chip's channel A plays period 254.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xFFF0
        im 1
        jp start
        .org 0x38
        push af
        in a, (0x85)            ; the video chip's status, which ends its interrupt
        ld a, (0xF000)
        inc a
        ld (0xF000), a
        pop af
        ei
        reti
start:  xor a
        ld (0xF000), a
        ld a, #0x04             ; register 7: a dark blue backdrop
        out (0x81), a
        ld a, #0x87
        out (0x81), a
        ld a, #0xE0             ; register 1: display and its interrupt on
        out (0x81), a
        ld a, #0x81
        out (0x81), a
        ld hl, #psg
        ld b, #5
1$:     ld a, (hl)
        out (0x88), a
        inc hl
        ld a, (hl)
        out (0x8C), a
        inc hl
        djnz 1$
        ld hl, #banks           ; the banks are switched from RAM, which stays
        ld de, #0xE000
        ld bc, #banks_end - banks
        ldir
        call 0xE000
        ld a, #0x01             ; drive 0
        out (0x34), a
        ld a, #0x01             ; single density, side 0
        out (0x38), a
        xor a
        out (0x31), a
        call read_sector
        ld (0xF004), a
        in a, (0x30)
        ld a, #0x01             ; seek track 1
        out (0x33), a
        ld a, #0x10
        out (0x30), a
        call wait_done
        xor a                   ; double density
        out (0x38), a
        ld a, #0x01
        out (0x31), a
        call read_sector
        ld (0xF005), a
        ei
main:   ld a, #0x02             ; keyboard row 2
        out (0x96), a
        in a, (0x99)
        ld (0xF002), a
        jr main
; Reads sector 1 of the current track; returns its first byte.
read_sector:
        in a, (0x30)            ; any earlier interrupt ends
        ld a, #0x01
        out (0x32), a
        ld a, #0x80
        out (0x30), a
        ld d, #0
2$:     in a, (0x34)
        bit 6, a                ; a byte is ready
        jr z, 3$
        in a, (0x33)
        bit 0, d
        jr nz, 2$
        ld e, a                 ; the first
        ld d, #1
        jr 2$
3$:     bit 7, a                ; the command has ended
        jr z, 2$
        in a, (0x30)
        ld a, e
        ret
wait_done:
        in a, (0x34)
        bit 7, a
        jr z, wait_done
        in a, (0x30)
        ret
psg:    .db 15, 0xFF, 0, 254, 1, 0, 7, 0xBE, 8, 15 ; port B kept at 0xFF before it drives, tone A alone, full volume
banks:  ld a, #15               ; port B 0xFD: bank 21, which is switched off
        out (0x88), a
        ld a, #0xFD
        out (0x8C), a
        ld a, (0x0000)
        ld (0xF001), a
        ld a, #0xFE             ; port B 0xFE: the cartridge, which is run
        out (0x8C), a
        call 0x0000
        ld a, #0xFF             ; and the system ROM again
        out (0x8C), a
        ret
banks_end:
