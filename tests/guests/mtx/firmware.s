; Firmware for the MTX 512. Through the CTC's first channel it counts 125 interrupts a second at 0xE000; it shows
; character 1 (its top row) in white on dark blue all over the screen and plays 440 Hz on the first tone channel. It
; saves the file "GAME" through the tape routine (a header, the nine bytes at 0xE100 and a last block), loads it back
; with the nine bytes going to 0xE200, and for ever copies the eight keyboard rows to 0xE010 and their extra bits to
; 0xE018. The tape routine itself is at 0x0AAE, where the machine puts its own code.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xF000
        jp start

        .org 0x0100             ; the interrupt vectors: the CTC's channel 0
        .dw tick

        .org 0x0200
start:  ld a, #0x01
        ld i, a
        im 2
        ld hl, #vdp_registers
        ld c, #0x80
1$:     ld a, (hl)
        out (0x02), a
        ld a, c
        out (0x02), a
        inc hl
        inc c
        ld a, c
        cp #0x88
        jr nz, 1$
        ld de, #0x4000          ; the names from VRAM 0x0000, all character 1
        call vram_address
        ld bc, #768
2$:     ld a, #1
        out (0x01), a
        dec bc
        ld a, b
        or c
        jr nz, 2$
        ld de, #0x4808          ; character 1's first row
        call vram_address
        ld a, #0xFF
        out (0x01), a
        ld de, #0x6000          ; the colours of characters 0-7: white on dark blue
        call vram_address
        ld a, #0xF4
        out (0x01), a

        ld a, #0x8C             ; tone 0, period 284: 4,000,000 / (32 x 284) Hz
        out (0x06), a
        ld a, #0x11
        out (0x06), a
        ld a, #0x90             ; at full volume
        out (0x06), a

        ld hl, #0
        ld (0xE000), hl
        xor a                   ; the vectors' low byte
        out (0x08), a
        ld a, #0xA5             ; channel 0: interrupt, timer, prescaler 256, time constant follows
        out (0x08), a
        ld a, #125
        out (0x08), a
        ei

        ld hl, #name            ; the name, and the data to save
        ld de, #0xC002
        ld bc, #16
        ldir
        ld hl, #data
        ld de, #0xE100
        ld bc, #9
        ldir
        xor a                   ; save
        ld (0xFD68), a
        ld hl, #0xC001
        ld de, #20
        call 0x0AAE
        ld hl, #0xE100
        ld de, #8
        call 0x0AAE
        ld hl, #0xC000
        ld de, #1
        call 0x0AAE
        ld a, #1                ; load, without verifying
        ld (0xFD68), a
        xor a
        ld (0xFD67), a
        ld hl, #0xC011
        ld de, #18
        call 0x0AAE
        ld hl, #0xE200
        ld de, #8
        call 0x0AAE

main:   ld hl, #0xE010
        ld b, #0xFE
3$:     ld a, b
        out (0x05), a
        in a, (0x05)
        ld (hl), a
        ld de, #8
        add hl, de
        in a, (0x06)
        ld (hl), a
        ld de, #-7
        add hl, de
        rlc b
        ld a, b
        cp #0xFE
        jr nz, 3$
        jr main

vram_address:
        ld a, e
        out (0x02), a
        ld a, d
        out (0x02), a
        ret

tick:   push af
        push hl
        ld hl, (0xE000)
        inc hl
        ld (0xE000), hl
        pop hl
        pop af
        ei
        reti

vdp_registers:
        .db 0x00, 0xC0, 0x00, 0x80, 0x01, 0x36, 0x07, 0x04
name:   .ascii "GAME            "
data:   .db 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99
