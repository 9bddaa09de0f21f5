; A monitor for the UK101 and the Superboard II. It clears the screen to spaces, writes 'A' at 0xD084 (the UK101's
; first cell shown) and 'B' at 0xD000 (the Superboard's), reads the tape through the ACIA to 0x0300 with the count
; at 0x00F0, then counts frame interrupts at 0x00F2 while it copies the eight keyboard rows to 0x0280, bit 7 of the
; latch first. The cell after the 'A' shows an 'A' while 1 is held.
        .setcpu "6502"
count   = $F0
ticks   = $F2
row     = $F4
screen  = $D000
keys    = $DF00
acia    = $F000

        .code
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$20
        ldx #0
clear:  sta screen, x
        sta screen + $100, x
        sta screen + $200, x
        sta screen + $300, x
        sta screen + $400, x
        sta screen + $500, x
        sta screen + $600, x
        sta screen + $700, x
        inx
        bne clear
        lda #'A'
        sta screen + 132
        lda #'B'
        sta screen
        lda #0
        sta ticks
        sta ticks + 1
        sta count

        ldx #0
tape:   lda acia
        and #1
        beq scan_start
        lda acia + 1
        sta $0300, x
        inx
        stx count
        bne tape

scan_start:
        cli
scan:   lda #$7F
        sta row
        ldx #0
next:   lda row
        sta keys
        lda keys
        sta $0280, x
        sec
        ror row
        inx
        cpx #8
        bne next
        lda $0280               ; 1 is bit 7 of the first row
        and #$80
        bne up
        lda #'A'
        bne show
up:     lda #$20
show:   sta screen + 133
        jmp scan

irq:    inc ticks
        bne done
        inc ticks + 1
done:   rti

nmi:    rti

        .segment "VECTORS"
        .word nmi, reset, irq
