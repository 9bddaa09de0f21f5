; Firmware for the NC100 and NC200. It puts RAM page 1 at 0x4000 for its stack and variables, RAM page 3 at 0xC000
; and a card page at 0x8000; counts its starts at 0x7000 in RAM and in the card's byte 2; keeps the card's byte 0 at
; 0x7001; writes page 4 and then page 0 of RAM, keeping page 4 as read through 0x44 at 0x7002; reads the card
; through 0x84 into 0x7003; draws a line along row 10 and another down column 100 on the LCD at 0xE000; sets tone 0
; to period 0x0100; and then copies memory without pause while the keyboard's interrupt keeps its rows at 0x7010 and
; counts itself at 0x7020.
        .area ROM (ABS)
        .org 0
        di
        jp start

        .org 0x38
        push af
        push bc
        push hl
        ld hl, #0x7010
        ld bc, #0x0AB0          ; ten rows from port 0xB0; the last read starts the next 10 ms
1$:     ini
        inc c
        inc b
        djnz 1$
        ld hl, (0x7020)
        inc hl
        ld (0x7020), hl
        ld a, #0xF7             ; the keyboard's source acknowledged
        out (0x90), a
        pop hl
        pop bc
        pop af
        ei
        reti

        .org 0x66
        retn

start:  ld a, #0x41
        out (0x11), a
        ld sp, #0x8000
        ld a, #0x43
        out (0x13), a
        ld a, #0x80
        out (0x12), a
        ld hl, #0x7000
        inc (hl)
        ld a, (0x8000)
        ld (0x7001), a
        ld hl, #0x8002
        inc (hl)
        ; RAM page 4, which is page 0 again where the mask has two bits.
        ld a, #0x44
        out (0x12), a
        xor a
        ld (0x8000), a
        ld a, #0x40
        out (0x12), a
        ld a, #0x5A
        ld (0x8000), a
        ld a, #0x44
        out (0x12), a
        ld a, (0x8000)
        ld (0x7002), a
        ; The card's page 4, which the mask of a small card folds onto page 0.
        ld a, #0x84
        out (0x12), a
        ld a, (0x8000)
        ld (0x7003), a
        ld a, #0x80
        out (0x12), a
        ; The LCD: 128 lines of 64 bytes from 0xE000.
        ld hl, #0xE000
        ld de, #0xE001
        ld bc, #0x1FFF
        ld (hl), #0
        ldir
        ld hl, #0xE000 + 10 * 64
        ld b, #60
2$:     ld (hl), #0xFF
        inc hl
        djnz 2$
        ld hl, #0xE000 + 12     ; column 100 is bit 3 of byte 12
        ld de, #64
        ld b, #128
3$:     set 3, (hl)
        add hl, de
        djnz 3$
        ld a, #0xE0
        out (0x00), a
        xor a                   ; tone 0: period 0x0100
        out (0x50), a
        inc a
        out (0x51), a
        ld a, #0x08             ; the keyboard's interrupt
        out (0x60), a
        ld hl, #0
        ld (0x7020), hl
        im 1
        ei
4$:     ld hl, #0x5000          ; busy with memory meanwhile
        ld de, #0x6000
        ld bc, #0x400
        ldir
        jr 4$
