; A 2600 cartridge whose picture is known to the pixel: a playfield, two players, the ball and a change of colour in
; the middle of some lines. It moves player 0 right while the joystick is pushed right, keeps the collisions of each
; frame and plays a tone of 31400 / 32 Hz.
        processor 6502
        include "a2600.inc"

moves   = $80               ; frames in which the joystick was pushed right
p0_hits = $81               ; CXP0FB, as the last frame left it
bl_hits = $82               ; CXBLPF
frames  = $83

        org $F000
start   sei
        cld
        CLEAR_ALL

        ; A reset at cycle c of a line puts a player at 3c - 68 + 5, the ball at 3c - 68 + 4.
        sta WSYNC
        DELAY 31
        sta RESP0           ; cycle 34: 39
        sta WSYNC
        DELAY 51
        sta RESP1           ; cycle 54: 99
        sta WSYNC
        DELAY 41
        sta RESBL           ; cycle 44: 68

        lda #$46
        sta COLUP0
        lda #$86
        sta COLUP1
        lda #$0E
        sta COLUPF
        lda #$30            ; a ball 8 wide
        sta CTRLPF
        lda #4              ; a pure tone of half the divided clock
        sta AUDC0
        lda #15
        sta AUDF0
        lda #8
        sta AUDV0

frame   lda #2
        sta WSYNC
        sta VSYNC           ; line 0
        sta VBLANK
        sta WSYNC
        sta WSYNC
        lda #0
        sta WSYNC
        sta VSYNC           ; line 3

        inc frames
        sta HMCLR
        lda SWCHA
        bmi .still
        lda #$F0            ; one pixel right
        sta HMP0
        inc moves
.still  sta WSYNC
        sta HMOVE           ; line 4
        LINES 36
        lda #0
        sta VBLANK          ; line 40: the first of the picture

        LINES 16
        lda #$01            ; pixels 44-47 and 124-127
        sta PF1
        lda #$20            ; pixels 68-71 and 148-151
        sta PF2
        LINES 16
        lda #$FF
        sta GRP0
        lda #$81
        sta GRP1
        LINES 8
        lda #2
        sta ENABL
        LINES 8
        lda #0
        sta ENABL
        sta PF1
        sta PF2
        LINES 16
        lda #0
        sta GRP0
        sta GRP1
        LINES 35

        ldx #10             ; lines 100-109 turn white from pixel 3 * 35 - 68 = 37 on
.split  sta WSYNC
        lda #0
        sta COLUBK
        lda #$0E
        DELAY 25
        sta COLUBK          ; cycle 35
        dex
        bne .split
        sta WSYNC
        lda #0
        sta COLUBK
        LINES 82

        lda #2              ; line 232
        sta VBLANK
        lda CXP0FB
        sta p0_hits
        lda CXBLPF
        sta bl_hits
        sta CXCLR
        LINES 29
        jmp frame

        org $FFFC
        .word start
        .word start
