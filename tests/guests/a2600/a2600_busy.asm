; A 2600 cartridge that keeps the TIA busy: on every line of the picture it rewrites the playfield twice (a different
; pattern in each half), both players, the colours and the ball, and it reads the collisions every line.
        processor 6502
        include "a2600.inc"

count   = $80
hits    = $81

        org $F000
start   sei
        cld
        CLEAR_ALL
        sta RESP0
        nop
        nop
        sta RESP1
        lda #$1F
        sta HMP0
        lda #8
        sta AUDC0
        lda #3
        sta AUDF0
        lda #6
        sta AUDV0

frame   lda #2
        sta WSYNC
        sta VSYNC
        sta VBLANK
        sta WSYNC
        sta WSYNC
        lda #0
        sta WSYNC
        sta VSYNC
        sta HMOVE
        ldx #37
.vb     sta WSYNC
        dex
        bne .vb
        lda #0
        sta VBLANK
        inc count

        ldy #192
.line   sta WSYNC
        tya
        adc count
        sta COLUBK
        sta PF0
        sta PF1
        eor #$FF
        sta PF2
        sta GRP0
        sta COLUPF
        tya
        sta GRP1
        sta COLUP0
        sta ENABL
        lda #$55
        sta PF0
        sta PF1
        sta PF2
        lda CXPPMM
        ora hits
        sta hits
        sta CXCLR
        dey
        bne .line

        lda #2
        sta VBLANK
        ldx #29
.os     sta WSYNC
        dex
        bne .os
        jmp frame

        org $FFFC
        .word start
        .word start
