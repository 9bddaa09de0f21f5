; Firmware for the FD5 floppy unit: it sets its status to 5, starts the motors, waits for the M5's byte and keeps it
; at 0x4000, reads sector 1 of track 0 through the NEC 765 without DMA into 0x4100, and sends the M5 the sector's
; first four bytes and the result's first status byte.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0xFFF0
        ld a, #0x05
        out (0x20), a
        ld a, #0x01
        out (0x40), a
take:   in a, (0x30)
        and #0x08               ; 0 while the M5's byte waits
        jr nz, take
        in a, (0x10)
        ld (0x4000), a
        ld hl, #specify
        ld b, #3
        call command
        ld hl, #read
        ld b, #9
        call command
        ld hl, #0x4100
data:   in a, (0x00)
        bit 7, a                ; the chip wants a transfer
        jr z, data
        bit 5, a                ; still executing
        jr z, result
        in a, (0x01)
        ld (hl), a
        inc hl
        jr data
result: ld hl, #0x4200
        ld b, #7
1$:     in a, (0x00)
        and #0xC0
        cp #0xC0                ; a byte for the processor
        jr nz, 1$
        in a, (0x01)
        ld (hl), a
        inc hl
        djnz 1$
        ld hl, #0x4100
        ld b, #4
2$:     ld a, (hl)
        call send
        inc hl
        djnz 2$
        ld a, (0x4200)
        call send
halt:   jr halt
; Sends A to the M5 once it has read the last byte.
send:   ld c, a
3$:     in a, (0x30)
        and #0x04
        jr nz, 3$
        ld a, c
        out (0x10), a
        ret
; Writes B command bytes from HL.
command:
4$:     in a, (0x00)
        and #0xC0
        cp #0x80                ; ready for a byte from the processor
        jr nz, 4$
        ld a, (hl)
        out (0x01), a
        inc hl
        djnz 4$
        ret
specify:
        .db 0x03, 0xDF, 0x03    ; step rate and head unload; head load time, and no DMA
read:   .db 0x46, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x0A, 0xFF ; MFM read of C 0, H 0, R 1, N 1 to sector 1
