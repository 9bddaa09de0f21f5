; A busy system ROM for the Atari computers: 24 rows of text with a display-list interrupt on each, players and
; missiles fetched on every line, a tone, and the processor counting all the while.

GTIA   = $D000
POKEY  = $D200
ANTIC  = $D400

COLPF2 = GTIA + $18
COLBK  = GTIA + $1A
GRACTL = GTIA + $1D
AUDF1  = POKEY + $00
AUDC1  = POKEY + $01
SKCTL  = POKEY + $0F
DMACTL = ANTIC + $00
DLISTL = ANTIC + $02
DLISTH = ANTIC + $03
PMBASE = ANTIC + $07
CHBASE = ANTIC + $09
WSYNC  = ANTIC + $0A
NMIEN  = ANTIC + $0E
NMIST  = ANTIC + $0F
NMIRES = ANTIC + $0F

.zeropage
frames: .res 2
shade:  .res 1
count:  .res 4

.code
reset:  sei
        cld
        ldx #$FF
        txs
        lda #<display_list
        sta DLISTL
        lda #>display_list
        sta DLISTH
        lda #>reset             ; the glyphs and the player data are this ROM's own bytes
        sta CHBASE
        lda #$F0
        sta PMBASE
        lda #3
        sta GRACTL
        sta SKCTL
        lda #50
        sta AUDF1
        lda #$A6
        sta AUDC1
        lda #$3E                ; normal playfield, players and missiles a line each, display list
        sta DMACTL
        lda #$C0
        sta NMIEN
work:   inc count
        bne work
        inc count + 1
        bne work
        inc count + 2
        jmp work

nmi:    bit NMIST
        bpl vbi
        pha
        inc shade
        lda shade
        sta WSYNC
        sta COLPF2
        sta COLBK
        pla
        sta NMIRES
        rti
vbi:    inc frames
        bne :+
        inc frames + 1
:       sta NMIRES
irq:    rti

.segment "DLIST"
display_list:
        .byte $70, $70, $70
        .byte $C2, <reset, >reset
        .repeat 23
        .byte $82
        .endrepeat
        .byte $41, <display_list, >display_list

.segment "VECTORS"
        .word nmi, reset, irq
