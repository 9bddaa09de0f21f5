; A stand-in for the command processor and BDOS of the Kaypro's CP/M, loaded at 0xDE00 and entered at 0xDE03. It
; works the disk through the BIOS's table alone: it clears the screen, reads the directory of drive A, shows the
; first 16 bytes of the first file, writes a file OUT.TXT of one record into the next block, and then echoes each key,
; ringing the bell after it.
        .area CCP (ABS)
        .org 0xDE00
        .db 0, 0, 0
        .equ CONIN, 0xF409
        .equ CONOUT, 0xF40C
        .equ SELDSK, 0xF41B
        .equ SETTRK, 0xF41E
        .equ SETSEC, 0xF421
        .equ SETDMA, 0xF424
        .equ READ, 0xF427
        .equ WRITE, 0xF42A
        .equ DIRECTORY, 0x8000
        .equ CONTENTS, 0x8100
        .equ WRITTEN, 0x8200
start:  ld sp, #0xDDF0
        ld c, #0x1A             ; clear the screen and go home
        call CONOUT
        ld c, #0                ; drive A
        call SELDSK
        ld bc, #DIRECTORY       ; the directory's first record: track 1, sector 0
        call SETDMA
        ld hl, #0x100
        call record_at
        call READ
        ld a, (DIRECTORY + 16)  ; the first file's first block
        ld (block), a
        ld bc, #CONTENTS
        call SETDMA
        ld a, (block)
        call block_start
        call record_at
        call READ
        ld hl, #CONTENTS        ; its first 16 bytes on the screen
        ld b, #16
1$:     push bc
        push hl
        ld c, (hl)
        call CONOUT
        pop hl
        pop bc
        inc hl
        djnz 1$
        ld c, #0x0D
        call CONOUT
        ld c, #0x0A
        call CONOUT
        ld hl, #entry           ; OUT.TXT in the directory's second entry, in the next block
        ld de, #DIRECTORY + 32
        ld bc, #32
        ldir
        ld a, (block)
        inc a
        ld (DIRECTORY + 32 + 16), a
        ld bc, #DIRECTORY
        call SETDMA
        ld hl, #0x100
        call record_at
        call WRITE
        ld hl, #text            ; the record: the text, then end-of-file marks
        ld de, #WRITTEN
        ld bc, #text_end - text
        ldir
        ld hl, #WRITTEN + text_end - text
        ld b, #128 - (text_end - text)
2$:     ld (hl), #0x1A
        inc hl
        djnz 2$
        ld bc, #WRITTEN
        call SETDMA
        ld a, (block)
        inc a
        call block_start
        call record_at
        call WRITE
echo:   call CONIN
        ld c, a
        call CONOUT
        ld c, #0x07
        call CONOUT
        jr echo
; HL := the record at which block A starts: 16 records a block, from track 1 on.
block_start:
        ld l, a
        ld h, #0
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        ld b, h
        ld c, l
        ld h, #1
        ld l, #0
3$:     ld a, b                 ; while BC >= 40: one track more
        or a
        jr nz, 4$
        ld a, c
        cp #40
        jr c, 5$
4$:     ld a, c
        sub #40
        ld c, a
        ld a, b
        sbc a, #0
        ld b, a
        inc h
        jr 3$
5$:     ld l, c
        ret
; Sets the track to H and the sector to L.
record_at:
        push hl
        ld c, h
        ld b, #0
        call SETTRK
        pop hl
        ld c, l
        jp SETSEC
block:  .db 0
entry:  .db 0
        .ascii "OUT     TXT"
        .db 0, 0, 0, 1
        .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
text:   .ascii "WRITTEN BY THE KAYPRO"
        .db 0x0D, 0x0A
text_end:
