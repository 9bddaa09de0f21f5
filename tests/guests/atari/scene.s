; A system ROM of our own for the Atari computers and the 5200. It shows a display list from ROM: blank lines, a
; band of four-colour playfield whose left half is playfield 0 and right half playfield 2, and a blank mode line
; whose display-list interrupt changes the background below it. Player 0 stands over the playfield's left half,
; POKEY's first channel sounds a pure tone, and the interrupts count the frames and the display-list interrupts.
;
; Built with -D CONSOLE for the 5200, whose GTIA and POKEY lie elsewhere.

.ifdef CONSOLE
GTIA  = $C000
POKEY = $E800
.else
GTIA  = $D000
POKEY = $D200
.endif
ANTIC = $D400

HPOSP0 = GTIA + $00
P0PF   = GTIA + $04
SIZEP0 = GTIA + $08
GRAFP0 = GTIA + $0D
COLPM0 = GTIA + $12
COLPF0 = GTIA + $16
COLPF1 = GTIA + $17
COLPF2 = GTIA + $18
COLBK  = GTIA + $1A
PRIOR  = GTIA + $1B

AUDF1  = POKEY + $00
AUDC1  = POKEY + $01
AUDCTL = POKEY + $08
SKCTL  = POKEY + $0F

DMACTL = ANTIC + $00
DLISTL = ANTIC + $02
DLISTH = ANTIC + $03
WSYNC  = ANTIC + $0A
NMIEN  = ANTIC + $0E
NMIST  = ANTIC + $0F
NMIRES = ANTIC + $0F

TOP_COLOR   = $00
LOWER_COLOR = $46
TONE        = 99                ; 63,921 Hz / (2 x 100) = 319.6 Hz

.zeropage
frames:     .res 2
dlis:       .res 1
collisions: .res 1              ; P0PF as the last frame left it

.code
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta NMIEN
        sta DMACTL
        ldx #$7F
clear:  sta $80,x
        dex
        bpl clear

        lda #<display_list
        sta DLISTL
        lda #>display_list
        sta DLISTH
        lda #$1A                ; playfield 0: yellow
        sta COLPF0
        lda #$0F
        sta COLPF1
        lda #$94                ; playfield 2: blue
        sta COLPF2
        lda #TOP_COLOR
        sta COLBK
        lda #$0E                ; player 0: white, over the playfields
        sta COLPM0
        lda #$01
        sta PRIOR
        lda #100
        sta HPOSP0
        lda #0
        sta SIZEP0
        lda #$FF
        sta GRAFP0

        lda #0
        sta AUDCTL
        lda #3
        sta SKCTL
        lda #TONE
        sta AUDF1
        lda #$A8                ; pure tone, volume 8
        sta AUDC1

        lda #$22                ; normal playfield, display list on
        sta DMACTL
        lda #$C0                ; display-list and vertical-blank interrupts
        sta NMIEN
idle:   jmp idle

nmi:    bit NMIST
        bpl vbi
        pha
        lda #LOWER_COLOR
        sta WSYNC
        sta COLBK
        inc dlis
        pla
        sta NMIRES
        rti

vbi:    pha
        lda #TOP_COLOR
        sta COLBK
        lda P0PF
        sta collisions
        inc frames
        bne :+
        inc frames + 1
:       pla
        sta NMIRES
irq:    rti

.segment "SCREEN"
; 20 bytes of playfield 0, then 20 of playfield 2.
row:    .res 20, $55
        .res 20, $FF

.segment "DLIST"
display_list:
        .byte $70, $70, $70                     ; scanlines 8-31
        .repeat 16
        .byte $4E, <row, >row                   ; scanlines 32-47, mode E with its own memory scan
        .endrepeat
        .byte $F0                               ; scanlines 48-55, the last with an interrupt
        .byte $70, $70
        .byte $41, <display_list, >display_list ; wait for the vertical blank

.segment "VECTORS"
        .word nmi, reset, irq
