; Firmware for the Chess Champion Mk II. The 6530's timer interrupts every 156 x 64 cycles, and each interrupt
; flips the beeper. The main loop shows the number of the held key's line on the first digit.

DRA     = $0B00                 ; keys in, segments out
DDRA    = $0B01
DRB     = $0B02                 ; the group of keys or the digit, and the beeper
DDRB    = $0B03
TIMER64 = $0B0E                 ; with the interrupt

SELECT  = $10
TONE    = $11
COUNT   = $12

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta TONE
        sta COUNT
        sta DDRA
        lda #$FF
        sta DDRB
        lda #155
        sta TIMER64
        cli

scan:   lda #4                  ; the board's first six lines
        ldy #0
        jsr keys
        and #$3F
        bne found
        lda #5                  ; ENTER, CLEAR and the last two lines
        ldy #8
        jsr keys
        and #$78
        beq scan
found:  lsr a                   ; the lowest line held, counted from Y
        bcs show
        iny
        bne found
show:   lda #0                  ; the first digit
        sta SELECT
        sta DRB
        lda digits,y
        sta DRA
        jmp scan

keys:   sta SELECT
        sta DRB
        lda DRA
        eor #$FF
        rts

irq:    pha
        lda #155
        sta TIMER64             ; again, which also drops the interrupt
        inc COUNT
        lda TONE
        eor #$01
        sta TONE
        ora #$80                ; the beeper takes bit 0
        sta DRB
        lda SELECT
        sta DRB
        pla
nmi:    rti

digits: .byte $3F, $06, $5B, $4F, $66, $6D, $7D, $07, $7F, $6F, $77, $7C, $39, $5E, $79, $71

        .segment "VECTORS"
        .word nmi, reset, irq
