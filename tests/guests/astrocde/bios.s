; Firmware for the Astrocade. It fills the colour registers by a block write and splits the colours at byte 10, then
; writes a byte at column 20 of rows 10 to 22 through each of the magic modes: plain, expanded, shifted, flopped,
; ORed and XORed (keeping the collision bits they give at 0x4FF0-0x4FF2), and shifted with the rotate bit set. It
; sounds tone A with the master at 255 and the tone at 39, and at line interrupts on lines 100 and 230 makes colour 0
; grey and black again, counting them at 0x4FF3. For ever after, it copies the keypad's port 0x15 to 0x4FF4 and
; paddle 1 to 0x4FF5.
        .area ROM (ABS)
        .org 0
        jp start

        .org 0x100
        .dw line_interrupt      ; the vector: I = 0x01, and 0x00 on the bus

start:  di
        ld sp, #0x5000          ; the last bytes of screen RAM, past what low resolution shows
        ld a, #0x01
        ld i, a
        im 2
        ld hl, #colours
        ld bc, #0x080B          ; eight bytes to the colour block port, which fills register 7 first
        otir
        xor a
        out (0x08), a           ; low resolution
        ld a, #10
        out (0x09), a           ; bytes 0-9 take colours 4-7; the background is 0

        xor a
        out (0x0C), a           ; plain
        ld a, #0x1B
        ld (row10), a
        ld a, #0x0C
        out (0x19), a           ; expanded: a 1 bit is pixel 3, a 0 bit pixel 0
        ld a, #0x08
        out (0x0C), a
        ld a, #0xA5
        ld (row12), a           ; the high nibble, 1010: 0xCC
        ld (row12 + 1), a       ; the low one, 0101: 0x33
        ld a, #0x01
        out (0x0C), a           ; shifted right by a pixel
        ld a, #0x1B
        ld (row14), a           ; 0x06, keeping 0xC0
        xor a
        ld (row14 + 1), a       ; 0xC0
        ld a, #0x40
        out (0x0C), a           ; flopped
        ld a, #0x1B
        ld (row16), a           ; 0xE4

        xor a
        out (0x0C), a
        ld a, #0x01
        ld (row18), a
        ld a, #0x10
        out (0x0C), a           ; ORed
        ld a, #0x03
        ld (row18), a           ; 0x03, the rightmost pixels meet: 0x88
        in a, (0x08)
        ld (0x4FF0), a
        in a, (0x08)            ; read, it is cleared
        ld (0x4FF1), a

        xor a
        out (0x0C), a
        ld a, #0xFF
        ld (row20), a
        ld a, #0x20
        out (0x0C), a           ; XORed
        ld a, #0x0F
        ld (row20), a           ; 0xF0, the two right pixels meet: 0xCC
        in a, (0x08)
        ld (0x4FF2), a

        ld a, #0x05
        out (0x0C), a           ; shifted with the rotate bit: unchanged
        ld a, #0x1B
        ld (row22), a

        ld a, #255
        out (0x10), a           ; the master divides by 256
        ld a, #39
        out (0x11), a           ; tone A by 40
        ld a, #0x0F
        out (0x16), a           ; tone A at full volume

        xor a
        ld (0x4FF3), a
        out (0x0D), a           ; the vector
        ld a, #100
        out (0x0F), a
        ld a, #0x08
        out (0x0E), a           ; line interrupts on
        ei
main:   in a, (0x15)
        ld (0x4FF4), a
        in a, (0x1C)
        ld (0x4FF5), a
        jr main

line_interrupt:
        push af
        ld a, (0x4FF3)
        inc a
        ld (0x4FF3), a
        in a, (0x0E)            ; the line
        cp #128
        jr nc, 1$
        ld a, #0x03             ; colour 0 grey below line 100
        out (0x00), a
        ld a, #230
        jr 2$
1$:     xor a                   ; and black again from the top
        out (0x00), a
        ld a, #100
2$:     out (0x0F), a
        pop af
        ei
        reti

; In the order the block write takes them: registers 7 down to 0. Hue 0 is grey, 3/7 and 5/7 bright at intensities 3
; and 5; 0x40 is hue 8 at intensity 0, red.
colours:
        .db 0x07, 0x03, 0x05, 0x40, 0x07, 0x05, 0x03, 0x00

row10 = 10 * 40 + 20
row12 = 12 * 40 + 20
row14 = 14 * 40 + 20
row16 = 16 * 40 + 20
row18 = 18 * 40 + 20
row20 = 20 * 40 + 20
row22 = 22 * 40 + 20
