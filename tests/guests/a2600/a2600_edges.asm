; A 2600 cartridge for the corners of the TIA: a horizontal move early in a line blanks its first 8 pixels and a later
; one does not; a player at 156 wraps round to the left edge; the playfield goes in front of a player when asked; and
; the time that paddle 1 takes to charge is counted in lines.
        processor 6502
        include "a2600.inc"

charge  = $80               ; lines until paddle 1 read as charged

        org $F000
start   sei
        cld
        CLEAR_ALL

        sta WSYNC
        DELAY 70
        sta RESP0           ; cycle 73: 156
        sta WSYNC
        DELAY 31
        sta RESP1           ; cycle 34: 39
        lda #$46
        sta COLUP0
        lda #$86
        sta COLUP1
        lda #$0E
        sta COLUPF

frame   lda #2
        sta WSYNC
        sta VSYNC
        sta VBLANK
        sta WSYNC
        sta WSYNC
        lda #0
        sta WSYNC
        sta VSYNC
        sta HMCLR
        LINES 37
        lda #0              ; line 40
        sta VBLANK

        sta WSYNC           ; the picture's line 1
        sta HMOVE           ; cycle 3
        lda #$0E
        sta COLUBK
        sta WSYNC           ; line 2
        DELAY 18
        sta HMOVE           ; cycle 21
        sta WSYNC
        lda #0
        sta COLUBK
        LINES 17

        lda #$FF            ; line 20
        sta GRP0
        LINES 10
        lda #0
        sta GRP0
        lda #$FF            ; pixels 16-47
        sta PF1
        sta GRP1
        LINES 5
        lda #4              ; line 35: the playfield in front
        sta CTRLPF
        LINES 5
        lda #0
        sta CTRLPF
        sta PF1
        sta GRP1

        sta WSYNC           ; line 41
        lda #$80
        sta VBLANK          ; cycle 5: the paddles are dumped
        lda #0
        sta VBLANK
        sta charge
.count  sta WSYNC
        inc charge
        lda INPT0           ; cycle 8
        bmi .charged
        lda charge
        cmp #200
        bcc .count
.charged
        lda #2
        sta VBLANK
        jmp frame

        org $FFFC
        .word start
        .word start
