; A system ROM for the Atari computers that only counts, so that the count tells how much time ANTIC left the
; processor. It shows 24 rows of text, or nothing, as the byte at 0xFFF9 tells DMACTL.

DMACTL = $D400
DLISTL = $D402
DLISTH = $D403
CHBASE = $D409

.zeropage
count:  .res 3

.code
reset:  sei
        cld
        ldx #$FF
        txs
        lda #<display_list
        sta DLISTL
        lda #>display_list
        sta DLISTH
        lda #>reset
        sta CHBASE
        lda #0
        sta count
        sta count + 1
        sta count + 2
        lda dma_setting
        sta DMACTL
loop:   inc count               ; 8 cycles a turn, but for the carries
        bne loop
        inc count + 1
        bne loop
        inc count + 2
        jmp loop
nmi:
irq:    rti

.segment "DLIST"
display_list:
        .byte $70, $70, $70                     ; three instruction bytes
        .byte $42, <reset, >reset               ; one, and two of memory scan
        .repeat 23
        .byte $02                               ; one each
        .endrepeat
        .byte $41, <display_list, >display_list ; one

.segment "SETTING"
dma_setting:
        .byte $22

.segment "VECTORS"
        .word nmi, reset, irq
