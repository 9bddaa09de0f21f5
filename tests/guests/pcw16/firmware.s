; A boot ROM for the PCW16. With DRAM page 3 at 0xC000 (the line table at 0xFC00, the stack below it, results from
; 0xC000) and DRAM page 0 at 0x8000 (the lines' bytes), it reads flash chip 1's identifier into 0xC000; keeps what
; the last run left at 0x10 of chip 1's block 2 in 0xC002; erases that block, counting the interrupt counter's ticks
; meanwhile into 0xC004, the status then in 0xC003 and two erased bytes in 0xC006; programs 0x5A at 0x10 of the block,
; the status then in 0xC008 and the byte read back in 0xC009; draws a line of each depth; and then copies memory
; without pause, keeping each byte that the keyboard controller receives from 0xC020 on.
        .area ROM (ABS)
        .org 0
        di
        ld a, #0x83
        out (0xF3), a
        ld sp, #0xFC00
        ld a, #0x80
        out (0xF2), a
        ld hl, #0xC000
        ld bc, #0x0100
        xor a
        call fill
        ; Chip 1's page 0, whose first two bytes answer the identifier command.
        ld a, #0x40
        out (0xF1), a
        ld a, #0x90
        ld (0x4000), a
        ld a, (0x4000)
        ld (0xC000), a
        ld a, (0x4001)
        ld (0xC001), a
        ld a, #0xFF
        ld (0x4000), a
        ; Chip 1's page 8, the start of its block 2.
        ld a, #0x48
        out (0xF1), a
        ld a, (0x4010)
        ld (0xC002), a
        ld a, #0x20             ; erase set-up, then confirm
        ld (0x4000), a
        ld a, #0xD0
        ld (0x4000), a
        in a, (0xF7)            ; the count starts now
        ld hl, #0
1$:     in a, (0xF7)
        add a, l
        ld l, a
        jr nc, 2$
        inc h
2$:     ld a, (0x4000)          ; the status
        bit 7, a
        jr z, 1$
        ld (0xC004), hl
        ld (0xC003), a
        ld a, #0xFF
        ld (0x4000), a
        ld a, (0x4010)
        ld (0xC006), a
        ld a, (0x7FFF)
        ld (0xC007), a
        ld a, #0x40             ; program set-up, then the byte
        ld (0x4010), a
        ld a, #0x5A
        ld (0x4010), a
        ld a, (0x4010)
        ld (0xC008), a
        ld a, #0xFF
        ld (0x4000), a
        ld a, (0x4010)
        ld (0xC009), a
        ; The lines: 0x0000 blank, 0x0100 for one bit a dot, 0x0200 for two, 0x0300 for four.
        ld hl, #0x8000
        ld bc, #80
        xor a
        call fill
        ld hl, #0x8100
        ld bc, #80
        ld a, #0xAA
        call fill
        ld hl, #0x8200
        ld bc, #80
        ld a, #0x1B
        call fill
        ld hl, #0x8300
        ld bc, #80
        ld a, #0xF1
        call fill
        ld hl, #0xFC00
        ld bc, #960
        xor a
        call fill
        ld hl, #0x0010
        ld (0xFC00 + 2 * 100), hl
        ld hl, #0x4020
        ld (0xFC00 + 2 * 200), hl
        ld hl, #0x8030
        ld (0xFC00 + 2 * 300), hl
        ld hl, #colours
        ld bc, #0x05E0
3$:     ld a, (hl)
        out (c), a
        inc hl
        inc c
        djnz 3$
        ld a, #13               ; entry 15 green
        out (0xEF), a
        ld a, #0x40 + 25        ; the screen on, the border dark red
        out (0xF7), a
        ld hl, #0xC020
        ld (0xC01E), hl
4$:     in a, (0xF5)
        and #0x10               ; a byte has come
        jr z, 5$
        in a, (0xF4)
        ld hl, (0xC01E)
        ld (hl), a
        inc hl
        ld a, l
        and #0x1F
        or #0x20
        ld l, a
        ld (0xC01E), hl
5$:     ld hl, #0x8400          ; busy with memory meanwhile
        ld de, #0x8800
        ld bc, #0x100
        ldir
        jr 4$

; Fills BC bytes from HL with A.
fill:   ld (hl), a
        inc hl
        dec bc
        ld d, a
        ld a, b
        or c
        ld a, d
        jr nz, fill
        ret

; Entries 0-4: black, white, yellow, blue, and 4 unused.
colours:
        .db 9, 23, 21, 11, 9
