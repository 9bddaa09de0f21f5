; A monitor for the Apple I. It tries the RAM at $2000, fills the screen once and one character more with the
; letters A to Z in turn, so that it scrolls by a line, and then echoes each key to the screen and keeps it.

KBD      = $D010                ; the keyboard's code, bit 7 set
KBDCR    = $D011                ; bit 7: a key has come
DSP      = $D012                ; the display: bit 7 reads 1 while it is busy
DSPCR    = $D013

COUNT    = $00                  ; characters still to write, low byte first
LETTER   = $02
KEYS     = $0200                ; the keys, one after another
KEYCOUNT = $0300
HIGHRAM  = $0301                ; what $2000 gave back

        .segment "CODE"
reset:  cld
        sei
        ldx #$FF
        txs
        lda #$7F
        sta DSP                 ; the data direction register of the display's port
        lda #$A7                ; the data registers, and a key strobe on the rising edge
        sta KBDCR
        sta DSPCR
        lda #0
        sta KEYCOUNT
        lda #$55
        sta $2000
        lda $2000
        sta HIGHRAM

        lda #<961
        sta COUNT
        lda #>961
        sta COUNT + 1
        lda #'A'
        sta LETTER
fill:   lda LETTER
        ora #$80
        jsr echo
        inc LETTER
        lda LETTER
        cmp #'Z' + 1
        bne :+
        lda #'A'
        sta LETTER
:       lda COUNT
        bne :+
        dec COUNT + 1
:       dec COUNT
        lda COUNT
        ora COUNT + 1
        bne fill

loop:   lda KBDCR
        bpl loop
        lda KBD
        ldx KEYCOUNT
        sta KEYS, x
        inc KEYCOUNT
        jsr echo
        jmp loop

echo:   bit DSP
        bmi echo
        sta DSP
        rts

        .segment "VECTORS"
        .word reset, reset, reset
