; Firmware for the Sord M5. Through the CTC's fourth channel it counts the video chip's frames at 0x7000; it shows
; character 0 (its top left dot) in white on dark blue all over the screen, plays 440 Hz on the first tone channel,
; and for ever copies keyboard row 3 to 0x7001 and the cartridge's first byte to 0x7002, after trying to change it.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xFFF0
        ld a, #0x01
        ld i, a
        im 2
        ld hl, #vdp_registers
        ld c, #0x80
1$:     ld a, (hl)
        out (0x11), a
        ld a, c
        out (0x11), a
        inc hl
        inc c
        ld a, c
        cp #0x88
        jr nz, 1$
        ld de, #0x4000          ; write from VRAM 0x0000: the names, all character 0
        call vram_address
        ld bc, #768
        call vram_zeros
        ld de, #0x4800          ; the patterns from 0x0800: character 0's first row
        call vram_address
        ld a, #0x80
        out (0x10), a
        ld de, #0x6000          ; the colours from 0x2000: white on dark blue
        call vram_address
        ld a, #0xF4
        out (0x10), a
        ld a, #0x8E             ; tone 0, period 254: 3,579,545 / (32 x 254) Hz
        out (0x20), a
        ld a, #0x0F
        out (0x20), a
        ld a, #0x90             ; at full volume
        out (0x20), a
        ld a, #0x00             ; the vector table's low byte
        out (0x00), a
        ld a, #0xD5             ; channel 3: interrupt, counter, rising edge, time constant follows
        out (0x03), a
        ld a, #1
        out (0x03), a
        ei
main:   in a, (0x33)
        ld (0x7001), a
        ld a, #0x55
        ld (0x2000), a
        ld a, (0x2000)
        ld (0x7002), a
        jr main

vram_address:
        ld a, e
        out (0x11), a
        ld a, d
        out (0x11), a
        ret

vram_zeros:
        xor a
        out (0x10), a
        dec bc
        ld a, b
        or c
        jr nz, vram_zeros
        ret

frame:  push af
        push hl
        in a, (0x11)            ; acknowledge the video chip
        ld hl, #0x7000
        inc (hl)
        pop hl
        pop af
        ei
        reti

; Graphics I: 16 KB, display and frame interrupt on; names 0x0000, colours 0x2000, patterns 0x0800; dark blue border.
vdp_registers:
        .db 0x00, 0xE0, 0x00, 0x80, 0x01, 0x00, 0x00, 0x04

        .org 0x0106             ; channel 3's entry: the vector's low byte is the channel times 2
        .dw frame
