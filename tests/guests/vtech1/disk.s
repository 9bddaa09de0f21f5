; A program for the Laser 310's disk interface, run from a snapshot at 0x7A00. It selects drive 0, steps its head
; out to track 0, passes over as many bytes as the word at 0x7A03 says, writes the 200 bytes at 0x7B00 there cell
; by cell, ends the write, selects the drive again and reads the first 200 bytes of the track to 0x8000. Then it
; puts 0xAA at 0x7F80.
        .area PROGRAM (ABS)
        .org 0x7A00
        jp go
skip:   .dw 0
go:     ld sp, #0x7F00
        ld a, #0x50             ; drive 0, no write request, no phase
        out (0x10), a
        ld b, #25               ; phases 3, 2, 1, 0 in turn step out, 100 half-tracks in all
step:   ld a, #0x58
        out (0x10), a
        ld a, #0x54
        out (0x10), a
        ld a, #0x52
        out (0x10), a
        ld a, #0x51
        out (0x10), a
        djnz step
        ld hl, (skip)
pass:   ld a, h
        or l
        jr z, write
        call rbyte
        dec hl
        jr pass
write:  ld a, #0x11             ; phase 0 as before, the write request active
        out (0x10), a
        ld c, a
        ld hl, #0x7B00
        ld e, #200
wbyte:  ld d, (hl)
        inc hl
        ld b, #8
wbit:   ld a, c                 ; a clock cell: always a transition
        xor #0x20
        ld c, a
        out (0x10), a
        sla d                   ; a data cell: a transition for a 1
        jr nc, 1$
        ld a, c
        xor #0x20
        ld c, a
1$:     ld a, c
        out (0x10), a
        djnz wbit
        dec e
        jr nz, wbyte
        ld a, c
        or #0x40                ; the write ends and goes to the disk
        out (0x10), a
        xor a                   ; no drive, and then drive 0 again: its track from the start
        out (0x10), a
        ld a, #0x51
        out (0x10), a
        call rbyte              ; what the shift register held, while the first byte is fetched
        ld hl, #0x8000
        ld e, #200
rb:     call rbyte
        ld (hl), a
        inc hl
        dec e
        jr nz, rb
        ld a, #0xAA
        ld (0x7F80), a
done:   jr done
; One byte: a poll, then eight reads of a bit each; the last gives the whole byte.
rbyte:  in a, (0x12)
        ld b, #8
1$:     in a, (0x11)
        djnz 1$
        ret
