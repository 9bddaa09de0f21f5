; Firmware for the SYM-1. The 6522's first timer interrupts 100 times a second, counted at COUNT. The program scans
; the keypad and shows the held key's number on the first digit for as long as it is held.

PADATA  = $A400                 ; the 6532's ports: keypad columns in, segments out
PADIR   = $A401
PBDATA  = $A402                 ; keypad rows in, digit number out
PBDIR   = $A403
T1CL    = $A004                 ; the 6522
T1CH    = $A005
T1LL    = $A006
ACR     = $A00B
IER     = $A00E

COUNT   = $10
COLUMN  = $11

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta COUNT
        lda #$40                ; free running
        sta ACR
        lda #<9998
        sta T1LL
        lda #>9998
        sta T1CH
        lda #$C0                ; timer 1
        sta IER
        cli

scan:   lda #0
        sta PADIR
        sta PBDIR
        lda PADATA                 ; a clear bit for the column of a held key, and bit 7 for the first row
        ldx #0
column: lsr a
        bcc found
        inx
        cpx #4
        bne column
        beq scan
found:  stx COLUMN
        ldy #0
        lda PADATA
        bpl row                 ; the first row
        lda PBDATA                 ; rows 1 to 3
        iny
next:   lsr a
        bcc row
        iny
        cpy #4
        bne next
        beq scan
row:    lda COLUMN              ; the key's number: row + 4 x column
        asl a
        asl a
        sta COLUMN
        tya
        clc
        adc COLUMN
        tay
        lda #$0F                ; no digit while the segments change
        sta PBDIR
        sta PBDATA
        lda #$FF
        sta PADIR
        lda digits,y
        sta PADATA
        lda #0                  ; the first digit takes them
        sta PBDATA
        lda #$0F
        sta PBDATA
        bne scan

irq:    pha
        lda T1CL
        inc COUNT
        pla
nmi:    rti

digits: .byte $3F, $06, $5B, $4F, $66, $6D, $7D, $07, $7F, $6F, $77, $7C, $39, $5E, $79, $71

        .segment "VECTORS"
        .word nmi, reset, irq
