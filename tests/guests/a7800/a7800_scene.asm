; A 64 KB bank-switched 7800 cartridge. One zone of 8 lines holds an object 4 bytes wide at position 20 whose
; graphics come from the bank at $8000: bank 0 gives colour 1, bank 1, which the program chooses, colour 3. The zone
; list asks for an interrupt after that zone, where the background turns grey. A tone of 31400 / 32 Hz plays.
        processor 6502

INPTCTRL = $01
AUDC0   = $15
AUDF0   = $17
AUDV0   = $19
BACKGRND = $20
P0C1    = $21
P0C2    = $22
P0C3    = $23
MSTAT   = $28
DPPH    = $2C
DPPL    = $30
CTRL    = $3C
BANK    = $8000

DLL     = $1800
OBJECTS = $1900
EMPTY   = $1A00
frames  = $2200
dlis    = $2201

        ; The header.
        org 0
        .byte 1
        .byte "ATARI7800"
        org 17
        .byte "MARIA SCENE"
        org 49
        .byte $00, $01, $00, $00  ; 64 KB
        .byte $00, $02            ; bank-switched
        .byte 1                   ; a joystick

        ; Banks 0 and 1: eight pages of graphics, one for each line of the zone, and the bank's number at the end.
        org $80
        rorg $8000
        REPEAT $800
        .byte $55
        REPEND
        org $80 + $3FFF
        .byte 0
        rend

        org $4080
        rorg $8000
        REPEAT $800
        .byte $FF
        REPEND
        org $4080 + $3FFF
        .byte 1
        rend

        org $8080 + $3FFF
        .byte 2

        ; Bank 3, always at $C000.
        org $C080
        rorg $C000
start   sei
        cld
        ldx #$FF
        txs
        lda #0
        sta CTRL            ; no DMA while the lists are made
        sta frames
        sta dlis

        ; The zone list: 16 blank lines, the object's 8, then an interrupt and blank zones of 16 to the end.
        ldx #0
        lda #$0F
        jsr zone_empty
        lda #$07
        sta DLL,x
        lda #>OBJECTS
        sta DLL+1,x
        lda #<OBJECTS
        sta DLL+2,x
        inx
        inx
        inx
        lda #$8F            ; the interrupt comes at the end of the zone before
        jsr zone_empty
        ldy #16
.rest   lda #$0F
        jsr zone_empty
        dey
        bne .rest

        ldx #0
.object lda object,x
        sta OBJECTS,x
        inx
        cpx #6
        bne .object
        lda #0
        sta EMPTY
        sta EMPTY+1

        lda #$00
        sta BACKGRND
        lda #$04
        sta P0C1
        lda #$08
        sta P0C2
        lda #$0F
        sta P0C3
        lda #>DLL
        sta DPPH
        lda #<DLL
        sta DPPL
        lda #1              ; graphics from bank 1
        sta BANK
        lda #4
        sta AUDC0
        lda #15
        sta AUDF0
        lda #8
        sta AUDV0
        lda #$40            ; DMA on, 160A
        sta CTRL

.frame  bit MSTAT           ; wait for the picture, then for the blank after it
        bmi .frame
.blank  bit MSTAT
        bpl .blank
        inc frames
        lda #$00
        sta BACKGRND
        jmp .frame

zone_empty
        sta DLL,x
        lda #>EMPTY
        sta DLL+1,x
        lda #<EMPTY
        sta DLL+2,x
        inx
        inx
        inx
        rts

; Graphics at $8000, palette 0, 4 bytes wide, at position 20; then the end of the list.
object  .byte <BANK, $1C, >BANK, 20, 0, 0

nmi     pha
        lda #$04
        sta BACKGRND
        inc dlis
        pla
irq     rti

        org $C080 + $3FFA
        .word nmi
        .word start
        .word irq
        rend
