; Firmware for the C65. It reads the interface ROM at 0xC000, maps 0x4000 onto 0x10000 with MAP and back, runs the
; DMA controller's lists from ROM (a fill, a copy past the first 64 KB, a fill of expansion RAM that is not fitted,
; and the fills of two whole bitplanes), loads five colours, shows the bitplanes and plays both SIDs. What it sees goes to zero page:
;   $80 the interface ROM's first byte    $81 0x4000 while mapped    $82 0x4000 unmapped    $9F $A5 once done
; The code stands at 0x2E000, where the reset maps 0xE000, so a list at address L is at 0x20000 + L for the DMA.

.setcpu "4510"

VIC     = $D000
RED     = $D100
GREEN   = $D200
BLUE    = $D300
DMA     = $D700
SID_0   = $D400
SID_1   = $D420
ROM_BANK = $02

.macro run_list list
        lda #ROM_BANK
        sta DMA + 2
        lda #>list
        sta DMA + 1
        lda #<list
        sta DMA                 ; the low byte starts it
.endmacro

.segment "INTERFACE"
        .byte $C6

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda $C000
        sta $80

        lda #$11
        sta $4000
        lda #$C0                ; 0x4000-0x5FFF plus 0x0C000: 0x10000
        ldx #$40
        ldy #$00
        ldz #$82                ; 0xE000 stays where the reset put it
        map
        eom
        lda #$A7
        sta $4000
        lda $4000
        sta $81
        lda #$00
        ldx #$00
        map
        eom
        lda $4000
        sta $82

        run_list fill
        run_list copy
        run_list expansion
        run_list plane_0
        run_list plane_1

        ldx #4
colour: lda reds,x
        sta RED,x
        lda greens,x
        sta GREEN,x
        lda blues,x
        sta BLUE,x
        dex
        bpl colour
        lda #4
        sta VIC + $20           ; the border white
        lda #$03                ; planes 0 and 1
        sta VIC + $32
        lda #$04                ; plane 0 at 0x4000
        sta VIC + $33
        lda #$05                ; plane 1 at 0x5000 of the second 64 KB
        sta VIC + $34
        lda #$50                ; bitplanes, the fast clock
        sta VIC + $31
        ldx #6                  ; both SIDs play a sawtooth, an octave apart
sid:    lda voice,x
        sta SID_0,x
        sta SID_1,x
        dex
        bpl sid
        lda #$20
        sta SID_1 + 1
        lda #15
        sta SID_0 + 24
        sta SID_1 + 24
        lda #$A5
        sta $9F
idle:   inc $0400               ; busy for good
        jmp idle

nmi:
irq:    rti

;            command, count, fill byte or source, destination
fill:      .byte $03, $10, $00, $AA, $00, $00, $00, $20, $00
copy:      .byte $00, $10, $00, $00, $20, $00, $00, $20, $01
expansion: .byte $03, $04, $00, $55, $00, $00, $00, $00, $09
plane_0:   .byte $03, $40, $1F, $F0, $00, $00, $00, $40, $00
plane_1:   .byte $03, $40, $1F, $CC, $00, $00, $00, $50, $01

;          frequency, pulse width, control (sawtooth, gate), attack and decay, sustain and release
voice:  .byte $00, $10, $00, $08, $21, $09, $F0

;          black, red, green, blue, white
reds:   .byte 0, 15, 0, 0, 15
greens: .byte 0, 0, 15, 0, 15
blues:  .byte 0, 0, 0, 15, 15

.segment "VECTORS"
        .word nmi, reset, irq
