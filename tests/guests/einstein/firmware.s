; A boot ROM for the Einstein. It copies itself into the RAM beneath it, switches itself out and goes on there, and
; marks 0x1FF0 to show it. It shows character 1 (its top row) in white on dark blue over the screen, plays 440 Hz on
; the sound chip's channel A and reads sector 1 of track 0 of drive 0 to 0x9000. Through the daisy chain it counts
; the CTC's channel 0, which counts the 1 MHz clock on its trigger by 250, at 0x8000, and the keyboard's interrupts
; at 0x8002. The keyboard's interrupt copies the eight rows, as the sound chip's port B reads them, to 0x8010;
; between its scans all rows are driven, so that any key is seen.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xF000
        jp start

        .org 0x01E0             ; the CTC's vectors
        .dw tick
        .org 0x01FF             ; the keyboard's, from the 0xFF it puts on the bus
        .dw key

        .org 0x0300
start:  ld hl, #0               ; into the RAM under the ROM, and out of the ROM
        ld de, #0
        ld bc, #0x2000
        ldir
        out (0x24), a
        ld a, #0x5A
        ld (0x1FF0), a
        ld a, #0x01
        ld i, a
        im 2

        ld hl, #vdp_registers
        ld c, #0x80
1$:     ld a, (hl)
        out (0x09), a
        ld a, c
        out (0x09), a
        inc hl
        inc c
        ld a, c
        cp #0x88
        jr nz, 1$
        ld de, #0x4000          ; the names from VRAM 0x0000, all character 1
        call vram_address
        ld bc, #768
2$:     ld a, #1
        out (0x08), a
        dec bc
        ld a, b
        or c
        jr nz, 2$
        ld de, #0x4808          ; character 1's first row
        call vram_address
        ld a, #0xFF
        out (0x08), a
        ld de, #0x6000          ; the colours of characters 0-7: white on dark blue
        call vram_address
        ld a, #0xF4
        out (0x08), a

        ld hl, #sound           ; register, value
        ld b, #5
3$:     ld a, (hl)
        out (0x02), a
        inc hl
        ld a, (hl)
        out (0x03), a
        inc hl
        djnz 3$

        ld a, #0x01             ; drive 0, side 0
        out (0x23), a
        ld a, #0x00             ; restore
        out (0x18), a
4$:     in a, (0x18)
        and #0x01
        jr nz, 4$
        ld a, #1
        out (0x1A), a
        ld hl, #0x9000
        ld a, #0x80             ; read sector
        out (0x18), a
8$:     in a, (0x18)            ; until the controller takes it up
        and #0x03
        jr z, 8$
5$:     in a, (0x18)
        bit 1, a
        jr z, 6$
        in a, (0x1B)
        ld (hl), a
        inc hl
        jr 5$
6$:     bit 0, a
        jr nz, 5$

        ld hl, #0
        ld (0x8000), hl
        ld (0x8002), hl
        ld a, #0xE0             ; the vectors' low byte
        out (0x28), a
        ld a, #0xC5             ; channel 0: interrupt, counter, time constant follows
        out (0x28), a
        ld a, #250
        out (0x28), a
        xor a                   ; the keyboard's interrupt on
        out (0x20), a
        ei

main:   ld a, #14
        out (0x02), a
        xor a
        out (0x03), a
9$:     ld hl, (0x8004)         ; busy between interrupts
        inc hl
        ld (0x8004), hl
        jr 9$

vram_address:
        ld a, e
        out (0x09), a
        ld a, d
        out (0x09), a
        ret

tick:   push hl
        ld hl, (0x8000)
        inc hl
        ld (0x8000), hl
        pop hl
        ei
        reti

key:    push af
        push bc
        push hl
        in a, (0x20)            ; takes the interrupt
        ld hl, (0x8002)
        inc hl
        ld (0x8002), hl
        ld hl, #0x8010
        ld b, #0xFE
1$:     ld a, #14               ; port A drives the rows
        out (0x02), a
        ld a, b
        out (0x03), a
        ld a, #15               ; port B reads them
        out (0x02), a
        in a, (0x02)
        ld (hl), a
        inc hl
        rlc b
        ld a, b
        cp #0xFE
        jr nz, 1$
        ld a, #14
        out (0x02), a
        xor a
        out (0x03), a
        pop hl
        pop bc
        pop af
        ei
        reti

vdp_registers:
        .db 0x00, 0xC0, 0x00, 0x80, 0x01, 0x36, 0x07, 0x04
; Channel A's period of 284 (2 MHz / 16 / 284 = 440 Hz), tone A alone with port A an output.
sound:  .db 0, 0x1C, 1, 0x01, 7, 0x7E, 8, 0x0F, 14, 0xFF
