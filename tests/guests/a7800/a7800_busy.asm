; A 7800 cartridge that keeps MARIA busy: every zone of the picture shows the same list of eight objects, 8 bytes
; each, in 160A, and the processor counts in RAM all the while.
        processor 6502

BACKGRND = $20
P0C1    = $21
P0C2    = $22
P0C3    = $23
DPPH    = $2C
DPPL    = $30
CTRL    = $3C

DLL     = $1800
OBJECTS = $1900
count   = $2200

        org 0
        .byte 1
        .byte "ATARI7800"
        org 49
        .byte $00, $00, $40, $00  ; 16 KB
        .byte $00, $00
        .byte 1

        org $80
        rorg $C000
start   sei
        cld
        ldx #$FF
        txs
        lda #0
        sta CTRL

        ldx #0              ; 16 zones of 16 lines
.zones  lda #$0F
        sta DLL,x
        lda #>OBJECTS
        sta DLL+1,x
        lda #<OBJECTS
        sta DLL+2,x
        inx
        inx
        inx
        cpx #48
        bne .zones

        ldx #0              ; eight objects, 20 positions apart, then the end
        ldy #0
.objects
        lda #<graphics
        sta OBJECTS,x
        tya
        asl
        asl
        asl
        asl
        asl
        ora #$18            ; palette y, 8 bytes
        sta OBJECTS+1,x
        lda #>graphics
        sta OBJECTS+2,x
        tya
        asl
        asl
        sta OBJECTS+3,x
        tya
        asl
        asl
        asl
        asl
        clc
        adc OBJECTS+3,x
        sta OBJECTS+3,x     ; 20 × y
        inx
        inx
        inx
        inx
        iny
        cpy #8
        bne .objects
        lda #0
        sta OBJECTS,x
        sta OBJECTS+1,x

        lda #$80
        sta BACKGRND
        lda #$1A
        sta P0C1
        lda #$46
        sta P0C2
        lda #$0F
        sta P0C3
        lda #>DLL
        sta DPPH
        lda #<DLL
        sta DPPL
        lda #$40
        sta CTRL
.busy   inc count
        bne .busy
        inc count+1
        jmp .busy

        ; 16 pages, one for each line of a zone, of a pattern of the three colours.
        org $80 + $1000
graphics
        REPEAT $1000
        .byte $1B
        REPEND

        org $80 + $3FFA
        .word start
        .word start
        .word start
        rend
