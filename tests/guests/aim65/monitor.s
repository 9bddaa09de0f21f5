; Firmware for the AIM 65. It scans the keyboard through the 6532 and writes the held key's character to the
; leftmost place of the display through the 6821. Meanwhile it starts the printer's pulses and counts them, as the
; 6522 sees them on CA1, at PULSES; TERMINAL keeps what the 6522's port B reads.

RIOT_A  = $A480                 ; columns out, a clear bit each
RIOT_DA = $A481
RIOT_B  = $A482                 ; rows in
VIA_B   = $A800
PCR     = $A80C
IFR     = $A80D
PIA_A   = $AC00                 ; display control
PIA_CA  = $AC01
PIA_B   = $AC02                 ; display data
PIA_CB  = $AC03

PULSES   = $10                  ; two bytes
TERMINAL = $12
COLUMN   = $13

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta PULSES
        sta PULSES+1
        sta PIA_CA              ; the direction registers
        sta PIA_CB
        lda #$FF
        sta PIA_A
        sta PIA_B
        lda #$04                ; the ports
        sta PIA_CA
        sta PIA_CB
        lda #$FF
        sta PIA_A               ; no display selected
        sta RIOT_DA
        lda #$E0                ; CB2 high, then low: the printer's pulses start
        sta PCR
        lda #$C0
        sta PCR
        lda VIA_B
        sta TERMINAL

scan:   ldx #0
        lda #$FE
column: stx COLUMN
        sta RIOT_A
        pha
        jsr pulse
        lda RIOT_B
        eor #$FF
        bne found
        pla
        sec
        rol a
        inx
        cpx #8
        bne column
        beq scan

found:  ldy #0                  ; the row: the lowest bit that is set
row:    lsr a
        bcs show
        iny
        bne row
show:   pla
        lda COLUMN
        asl a
        asl a
        asl a
        sta COLUMN
        tya
        ora COLUMN
        tay
        lda #$7B                ; the first chip, its address 3: the leftmost place
        sta PIA_A
        lda keys,y
        ora #$80                ; a character, not the cursors
        sta PIA_B
        lda #$FF
        sta PIA_A
        bne scan

pulse:  lda IFR                 ; counts the falling edges of CA1
        and #$02
        beq done
        sta IFR
        inc PULSES
        bne done
        inc PULSES+1
done:   rts

irq:
nmi:    rti

; The characters of the keys, by column and then row.
keys:   .byte " ", " ", ".", "M", "B", "C", "Z", " "
        .byte " ", "@", "L", "J", "G", "D", "A", " "
        .byte " ", " ", "P", "I", "Y", "R", "W", " "
        .byte " ", " ", "-", "O", "U", "T", "E", "Q"
        .byte " ", " ", ":", "9", "7", "5", "3", "1"
        .byte " ", " ", "0", "8", "6", "4", "2", " "
        .byte " ", " ", ";", "K", "H", "F", "S", "]"
        .byte " ", " ", "/", ",", "N", "V", "X", "["

        .segment "VECTORS"
        .word nmi, reset, irq
