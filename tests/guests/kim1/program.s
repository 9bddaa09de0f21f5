; A program loaded from tape: it scans the keypad and shows the number of the held key, in hexadecimal, on the first
; digit. Once the key is let go it stops refreshing the digit, which then fades.

SAD         = $1740             ; port A: the keys in, or the segments out
PADD        = $1741
SBD         = $1742

SELECT      = $F2               ; shared with the firmware's interrupt
ROW         = $F3
KEY         = $F4

        .segment "CODE"
start:  lda #0
        sta PADD
scan:   ldx #0
row:    stx ROW
        txa
        asl a
        sta SELECT
        sta SBD
        lda SAD
        asl a                   ; bit 7 is no key
        ldy #0
bits:   asl a                   ; from bit 6 down, keys 0 to 6 of the row
        bcc found
        iny
        cpy #7
        bne bits
        inx
        cpx #3
        bne row
        beq scan

found:  sty KEY                 ; the key's number: row x 7 + place
        lda ROW
        asl a
        asl a
        asl a
        sec
        sbc ROW
        clc
        adc KEY
        and #$0F
        tay
        lda #$FF
        sta PADD
        lda #$08                ; select 4, the first digit
        sta SELECT
        sta SBD
        lda digits,y
        ora #$80                ; the bit that writes the digit
        sta SAD
        lda #0
        sta PADD
        beq scan

digits: .byte $3F, $06, $5B, $4F, $66, $6D, $7D, $07, $7F, $6F, $77, $7C, $39, $5E, $79, $71
