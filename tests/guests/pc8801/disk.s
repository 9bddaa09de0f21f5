; Firmware for the disk unit: it takes a byte X from the main computer, writes two sectors of track 0 with X, X+1 and
; so on through the NEC 765 without DMA, reads them back, and answers with the first two bytes read, the last one,
; and the first status byte of the write and of the read.
        .area ROM (ABS)
        .org 0
        di
        ld sp, #0x7FF0
        ld a, #0x91             ; A in, B out, C's high half out and low half in
        out (0xFF), a
        call receive
        ld hl, #0x4100
        ld bc, #512
1$:     ld (hl), a
        inc a
        inc hl
        dec bc
        ld e, a
        ld a, b
        or c
        ld a, e
        jr nz, 1$
        ld hl, #specify
        ld b, #3
        call command
        ld hl, #write
        ld b, #9
        call command
        ld hl, #0x4100
        ld bc, #512
2$:     in a, (0xFA)
        bit 7, a                ; a byte wanted
        jr z, 2$
        ld a, (hl)
        out (0xFB), a
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, 2$
        in a, (0xF8)            ; the end of the transfer
        ld hl, #0x4300
        call result
        ld hl, #read
        ld b, #9
        call command
        ld hl, #0x4400
        ld bc, #512
3$:     in a, (0xFA)
        bit 7, a
        jr z, 3$
        in a, (0xFB)
        ld (hl), a
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, 3$
        in a, (0xF8)
        ld hl, #0x4308
        call result
        ld a, (0x4400)
        call send
        ld a, (0x4401)
        call send
        ld a, (0x45FF)
        call send
        ld a, (0x4300)
        call send
        ld a, (0x4308)
        call send
halt:   jr halt

; Keeps the seven result bytes from HL on.
result: ld b, #7
4$:     in a, (0xFA)
        and #0xC0
        cp #0xC0                ; a byte for the processor
        jr nz, 4$
        in a, (0xFB)
        ld (hl), a
        inc hl
        djnz 4$
        ret
; Writes B command bytes from HL.
command:
5$:     in a, (0xFA)
        and #0xC0
        cp #0x80                ; ready for a byte from the processor
        jr nz, 5$
        ld a, (hl)
        out (0xFB), a
        inc hl
        djnz 5$
        ret

        .include "link.s"

specify:
        .db 0x03, 0xDF, 0x03    ; step rate and head unload; head load time, and no DMA
write:  .db 0x45, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x1B, 0xFF ; MFM write of C 0, H 0, R 1-2, N 1
read:   .db 0x46, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x1B, 0xFF ; and the read of the same
