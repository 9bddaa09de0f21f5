; A ROM of our own for the Oric, at 0xC000-0xFFFF.
;
; It draws a text screen of serial attributes, then, two seconds in, puts the high-resolution mode attribute in
; the middle of text row 4, so that the rest of that line and every later frame show high-resolution memory. The
; 6522's timer 1 interrupts 100 times a second, and each time the ROM reads keyboard row 4 through the AY's port
; and port B; the AY, driven through port A with CA2 and CB2, plays 500 Hz on channel A. The main loop counts the
; tape's falling edges on CB1.
;
; Page zero: ticks at 0x10 (16 bits), tape edges at 0x12 (16 bits), row 4 with column 0 low at 0x20, row 4 with
; every column high at 0x21, and 1 at 0x22 once the mode has been switched.

VIA_ORB  = $0300
VIA_ORA  = $0301
VIA_DDRB = $0302
VIA_DDRA = $0303
VIA_T1CL = $0304
VIA_T1CH = $0305
VIA_ACR  = $030B
VIA_PCR  = $030C
VIA_IFR  = $030D
VIA_IER  = $030E

; PCR values: CA2 is bit 0 of the AY's bus control, CB2 bit 1; both are driven by hand.
PSG_IDLE    = $CC   ; CA2 low, CB2 low
PSG_READ    = $CE   ; CA2 high, CB2 low
PSG_DATA    = $EC   ; CA2 low, CB2 high
PSG_ADDRESS = $EE   ; both high

TEXT     = $BB80
HIRES    = $A000
CHARS    = $B400
ALT      = $B800
HICHARS  = $9800

TICKS    = $10
EDGES    = $12
SENSE    = $20
NO_SENSE = $21
SWITCHED = $22

MOTOR    = $40      ; port B bit 6
ROW      = 4

.segment "CODE"

reset:
    sei
    cld
    ldx #$FF
    txs
    ; Clear page zero and 0x9800-0xBFFF: the character sets and both screens.
    lda #0
    tax
@zero:
    sta $00,x
    inx
    bne @zero
    lda #$98
    sta $01
    lda #0
    sta $00
    ldy #0
@clear:
    sta ($00),y
    iny
    bne @clear
    inc $01
    ldx $01
    cpx #$C0
    bne @clear

    ; The glyph of 'A' in the standard sets of both modes: row r has one dot, r dots from the left, and rows 6 and 7
    ; are full and empty. The alternate set's 'A' is solid.
    ldx #7
@glyph:
    lda glyph,x
    sta CHARS + $41 * 8,x
    sta HICHARS + $41 * 8,x
    lda #$3F
    sta ALT + $41 * 8,x
    dex
    bpl @glyph

    ; The text screen.
    ldx #0
@text:
    lda row0,x
    sta TEXT,x
    lda row1,x
    sta TEXT + 40,x
    lda row2,x
    sta TEXT + 80,x
    lda row3,x
    sta TEXT + 120,x
    lda row25,x
    sta TEXT + 25 * 40,x
    inx
    cpx #8
    bne @text

    ; High-resolution rows 0-2 and 32.
    ldx #39
@hires:
    lda #$7F
    sta HIRES,x
    sta HIRES + 32 * 40,x
    lda #$40
    sta HIRES + 40,x
    lda #$6A
    sta HIRES + 80,x
    dex
    bne @hires
    lda #$02            ; ink green, then every dot set
    sta HIRES
    lda #$12            ; paper green, then no dots
    sta HIRES + 40
    lda #$07            ; ink white, then 101010 inverse: black on white
    sta HIRES + 80
    sta HIRES + 32 * 40
    lda #$EA
    sta HIRES + 81
    lda #$07            ; ink white just before where the mode attribute will go
    sta TEXT + 4 * 40 + 19

    ; The 6522: port A all out, port B out but for the key sense in bit 3.
    lda #$FF
    sta VIA_DDRA
    lda #$F7
    sta VIA_DDRB
    lda #PSG_IDLE
    sta VIA_PCR
    lda #(MOTOR | ROW)
    sta VIA_ORB

    ; The AY: tone A of period 125 (1 MHz / 16 / 125 = 500 Hz) at full volume, port A an output.
    ldx #0
    lda #125
    jsr psg_write
    ldx #1
    lda #0
    jsr psg_write
    ldx #7
    lda #$7E
    jsr psg_write
    ldx #8
    lda #15
    jsr psg_write

    ; Timer 1 free-running every 10,000 cycles.
    lda #$40
    sta VIA_ACR
    lda #<(10000 - 2)
    sta VIA_T1CL
    lda #>(10000 - 2)
    sta VIA_T1CH
    lda #$7F
    sta VIA_IER
    lda #$C0
    sta VIA_IER
    lda #$10            ; a CB1 edge that came before counts for nothing
    sta VIA_IFR
    cli

main:
    jsr count_edge
    ; Two seconds in, high resolution from the middle of text row 4.
    lda SWITCHED
    bne main
    lda TICKS
    cmp #200
    bcc main
    lda #$1C
    sta TEXT + 4 * 40 + 20
    lda #1
    sta SWITCHED
    jmp main

; Counts a falling edge of the tape on CB1. Reads of port B clear the flag too, so it is looked at before each of
; them; an edge is lost only when it comes in the few cycles between.
count_edge:
    lda VIA_IFR
    and #$10
    beq @none
    sta VIA_IFR
    inc EDGES
    bne @none
    inc EDGES + 1
@none:
    rts

; Writes A to AY register X.
psg_write:
    stx VIA_ORA
    pha
    lda #PSG_ADDRESS
    sta VIA_PCR
    lda #PSG_READ
    sta VIA_PCR
    lda #PSG_IDLE
    sta VIA_PCR
    pla
    sta VIA_ORA
    lda #PSG_DATA
    sta VIA_PCR
    lda #PSG_IDLE
    sta VIA_PCR
    rts

; Each tick: count it, and read keyboard row 4 with column 0 low, then with every column high.
irq:
    pha
    txa
    pha
    lda VIA_T1CL
    inc TICKS
    bne @scan
    inc TICKS + 1
@scan:
    ldx #14
    lda #$FE
    jsr psg_write
    jsr count_edge
    lda VIA_ORB
    and #$08
    sta SENSE
    ldx #14
    lda #$FF
    jsr psg_write
    jsr count_edge
    lda VIA_ORB
    and #$08
    sta NO_SENSE
    pla
    tax
    pla
nmi:
    rti

.segment "RODATA"

glyph: .byte $20, $10, $08, $04, $02, $01, $3F, $00

; Row 0: ink red, 'A', paper blue, 'A', inverse 'A', alternate set, 'A', standard set.
row0:  .byte $01, $41, $14, $41, $C1, $09, $41, $08
; Rows 1 and 2: double height, 'A', then spaces.
row1:  .byte $0A, $41, $20, $20, $20, $20, $20, $20
row2:  .byte $0A, $41, $20, $20, $20, $20, $20, $20
; Row 3: flashing 'A' in white.
row3:  .byte $0C, $41, $20, $20, $20, $20, $20, $20
; Row 25, the first that shows below the high-resolution screen: ink yellow, 'A'.
row25: .byte $03, $41, $20, $20, $20, $20, $20, $20

.segment "VECTORS"
    .word nmi, reset, irq
