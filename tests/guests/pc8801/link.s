; The link's four-phase handshake, the same on both sides of the 8255s: a byte goes out on port B with bit 7 of
; port C, and is taken from the other side's port B, which shows on port A, with bit 6. The other side's bits 7 and 6
; read as bits 3 and 2 of port C.
send:   out (0xFD), a
        ld a, #0x0F             ; bit 7: a byte waits
        out (0xFF), a
1$:     in a, (0xFE)
        bit 2, a                ; taken
        jr z, 1$
        ld a, #0x0E
        out (0xFF), a
2$:     in a, (0xFE)
        bit 2, a
        jr nz, 2$
        ret
; Returns the other side's byte in A.
receive:
3$:     in a, (0xFE)
        bit 3, a
        jr z, 3$
        in a, (0xFC)
        ld c, a
        ld a, #0x0D             ; bit 6: taken
        out (0xFF), a
4$:     in a, (0xFE)
        bit 3, a
        jr nz, 4$
        ld a, #0x0C
        out (0xFF), a
        ld a, c
        ret
