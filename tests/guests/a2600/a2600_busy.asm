; A 2600 cartridge that keeps the TIA busy: on every line of the picture it rewrites the playfield twice (a different
; pattern in each half), both players, the colours and the ball, and it reads the collisions every line.
        processor 6502

VSYNC   = $00
VBLANK  = $01
WSYNC   = $02
COLUP0  = $06
COLUP1  = $07
COLUPF  = $08
COLUBK  = $09
PF0     = $0D
PF1     = $0E
PF2     = $0F
RESP0   = $10
RESP1   = $11
AUDC0   = $15
AUDF0   = $17
AUDV0   = $19
GRP0    = $1B
GRP1    = $1C
ENABL   = $1F
HMP0    = $20
HMOVE   = $2A
CXCLR   = $2C
CXPPMM  = $07

count   = $80
hits    = $81

        org $F000
start   sei
        cld
        ldx #0
        txa
.clear  sta 0,x
        inx
        bne .clear
        dex
        txs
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
