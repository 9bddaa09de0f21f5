; A test kernel for the Atom.
;
; Memory it keeps, all in page zero:
;   $10/$11  frames counted at the start of each vertical blank
;   $12/$13  edges of the 2,400 Hz tone (port C bit 4)
;   $14/$15  edges of the tape input (port C bit 5)
;   $16      timer interrupts taken (wrapping)
;   $20      port B as last read with row 6 selected ('A' in bit 3, Shift in bit 7)
;   $21      1 once the graphics mode is on
;   $41      0xA5 once the loop at 0xF000 runs
;
; The screen: cell 0 'A', cell 1 an inverse space, cell 2 all six yellow blocks of the semigraphics, cell 3 the
; middle two, the rest spaces. From frame 40 the finest graphics mode shows the same memory, with 0xF0 in every byte of its top
; line.

        .setcpu "65C02"

PORTA   = $B000
PORTB   = $B001
PORTC   = $B002
PPICTL  = $B003
VIA     = $B800
T1CL    = VIA + 4
T1CH    = VIA + 5
ACR     = VIA + 11
IFR     = VIA + 13
IER     = VIA + 14
SCREEN  = $8000

FRAMES  = $10
TONES   = $12
TAPES   = $14
TICKS   = $16
ROW6    = $20
GRAPHIC = $21
LASTC   = $22
MODE    = $23
SPEAKER = $24
PTR     = $30

TONE_BIT = $10
TAPE_BIT = $20
BLANK_BIT = $80
PERIOD  = 998                   ; the timer runs out every 1,000 cycles: 500 Hz after the toggle

        .code
; At 0xF000, for quickloads to start at: it marks $41 and stays.
park:   lda #$A5
        sta $41
        bra park

reset:  sei
        cld
        ldx #$FF
        txs
        lda #$8A                ; A out, B in, C low half out, C high half in
        sta PPICTL
        stz MODE
        lda #$06
        sta PORTA               ; text, row 6
        stz PORTC
        ldx #0
clear:  stz FRAMES,x            ; page zero from $10 on, but not the random bytes
        inx
        cpx #$40
        bne clear
        lda #$20
        ldx #0
spaces: sta SCREEN,x
        sta SCREEN+$100,x
        inx
        bne spaces
        lda #$01                ; 'A'
        sta SCREEN
        lda #$A0                ; inverse space
        sta SCREEN+1
        lda #$7F                ; all six blocks, yellow
        sta SCREEN+2
        lda #$4C                ; the middle two, yellow
        sta SCREEN+3
        lda PORTC
        sta LASTC
        lda #<PERIOD            ; timer 1 free-running, interrupting
        sta T1CL
        lda #>PERIOD
        sta T1CH
        lda #$40
        sta ACR
        lda #$C0
        sta IER
        cli

loop:   lda PORTC
        tay
        eor LASTC
        sty LASTC
        tax
        and #TONE_BIT
        beq :+
        inc TONES
        bne :+
        inc TONES+1
:       txa
        and #TAPE_BIT
        beq :+
        inc TAPES
        bne :+
        inc TAPES+1
:       txa
        and #BLANK_BIT
        beq scan
        tya
        and #BLANK_BIT
        bne scan                ; the blank has ended, not begun
        inc FRAMES
        bne :+
        inc FRAMES+1
:       lda FRAMES
        cmp #40
        bne scan
        lda GRAPHIC
        bne scan
        jsr graphics
scan:   lda PORTB
        sta ROW6
        bra loop

; The finest mode: every byte 0, but the top line's 32 bytes 0xF0.
graphics:
        lda #<SCREEN
        sta PTR
        lda #>SCREEN
        sta PTR+1
        ldy #0
        ldx #24                 ; 24 pages, 0x8000-0x97FF
fill:   lda #0
        sta (PTR),y
        iny
        bne fill
        inc PTR+1
        dex
        bne fill
        lda #$F0
        ldy #31
top:    sta SCREEN,y
        dey
        bpl top
        lda #$F6                ; graphics, row 6
        sta PORTA
        lda #1
        sta GRAPHIC
        rts

; The timer: toggle the speaker, port C bit 2, by the 8255's bit set and reset.
irq:    pha
        lda T1CL                ; clears the interrupt
        inc TICKS
        lda SPEAKER
        eor #1
        sta SPEAKER
        ora #$04                ; bit 2: 0x04 resets it, 0x05 sets it
        sta PPICTL
        pla
        rti

nmi:    rti

        .segment "VECTORS"
        .word nmi, reset, irq
