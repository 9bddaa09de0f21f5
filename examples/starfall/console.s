; Starts the console, and does what has to happen at an exact moment of the frame. The sea seems deep because an MMC3
; interrupts at each of its bands, and each is then scrolled by its own amount.

        .export _sprites, _band_scroll, _score, _wait_for_frame, _read_pad
        .export __STARTUP__ : absolute = 1
        .import _main, palettes, scenery
        .importzp sp, ptr1, tmp1, FIRST_DIGIT

PPU_CONTROL   = $2000
PPU_MASK      = $2001
PPU_STATUS    = $2002
PPU_SCROLL    = $2005
PPU_ADDRESS   = $2006
PPU_DATA      = $2007
SPRITE_DMA    = $4014
PAD           = $4016
FRAME_COUNTER = $4017
MMC3_COMMAND  = $8000
MMC3_BANK     = $8001
MMC3_MIRROR   = $A000
MMC3_LINES    = $C000
MMC3_RELOAD   = $C001
MMC3_IRQ_OFF  = $E000
MMC3_IRQ_ON   = $E001

CONTROL       = %10001000       ; an NMI each frame; sprites from the second pattern table
SHOW_ALL      = %00011110
C_STACK       = $0800
NAME_TABLE    = $2000
PALETTES      = $3F00
SCORE_PLACE   = NAME_TABLE + 1 * 32 + 27
SCORE_DIGITS  = 3
HORIZON       = 160
SEA_BANDS     = 5
BAND_HEIGHT   = 16

.macro  set_ppu_address address
        lda #>(address)
        sta PPU_ADDRESS
        lda #<(address)
        sta PPU_ADDRESS
.endmacro

.macro  interrupt_after lines
        lda #lines
        sta MMC3_LINES
        sta MMC3_RELOAD
        sta MMC3_IRQ_ON
.endmacro

.segment "HEADER"
        .byte "NES", $1A
        .byte 1, 1              ; 16 KB of program, 8 KB of patterns
        .byte 4 << 4            ; mapper 4, the MMC3

.segment "OAM"
_sprites:       .res 256

.bss
_band_scroll:   .res SEA_BANDS
_score:         .res SCORE_DIGITS
next_band:      .res 1
frames:         .res 1

.segment "STARTUP"
reset:  sei
        ldx #$FF
        txs
        lda #$40
        sta FRAME_COUNTER       ; no interrupts from the sound unit
        lda #0
        sta PPU_CONTROL
        sta PPU_MASK
        sta MMC3_IRQ_OFF
        tax
@clear: sta $00,x
        .repeat 6, page
        sta $200 + page * $100,x
        .endrepeat
        inx
        bne @clear
        lda #>C_STACK
        sta sp+1

        jsr wait_for_blank      ; the picture processor needs two frames to wake up
        jsr wait_for_blank
        jsr set_up_mapper
        jsr draw_scenery
        lda #CONTROL
        sta PPU_CONTROL
        cli
        jmp _main

wait_for_blank:
        bit PPU_STATUS
        bmi wait_for_blank
@wait:  bit PPU_STATUS
        bpl @wait
        rts

set_up_mapper:
        ldx #5
@bank:  stx MMC3_COMMAND
        lda pattern_banks,x
        sta MMC3_BANK
        dex
        bpl @bank
        lda #1                  ; what scrolls out on the left comes back on the right
        sta MMC3_MIRROR
        rts
pattern_banks:
        .byte 0, 2, 4, 5, 6, 7

draw_scenery:
        set_ppu_address PALETTES
        ldy #0
@color: lda palettes,y
        sta PPU_DATA
        iny
        cpy #32
        bne @color

        set_ppu_address NAME_TABLE
        lda #<scenery
        sta ptr1
        lda #>scenery
        sta ptr1+1
        ldx #4                  ; pages
        ldy #0
@tile:  lda (ptr1),y
        sta PPU_DATA
        iny
        bne @tile
        inc ptr1+1
        dex
        bne @tile
        rts

; Below the picture: the only time at which the picture processor can be written to.
nmi:    pha
        lda #>_sprites
        sta SPRITE_DMA
        set_ppu_address SCORE_PLACE
        .repeat SCORE_DIGITS, digit
        lda _score + digit
        clc
        adc #FIRST_DIGIT
        sta PPU_DATA
        .endrepeat

        lda #CONTROL
        sta PPU_CONTROL
        lda #SHOW_ALL
        sta PPU_MASK
        lda #0                  ; the sky stands still
        sta PPU_SCROLL
        sta PPU_SCROLL
        sta next_band
        interrupt_after HORIZON
        inc frames
        pla
        rti

; Just above each band of the sea.
irq:    pha
        txa
        pha
        ldx next_band
        lda _band_scroll,x
        sta PPU_SCROLL
        sta PPU_SCROLL
        sta MMC3_IRQ_OFF
        inx
        stx next_band
        cpx #SEA_BANDS
        beq @done
        interrupt_after BAND_HEIGHT - 1
@done:  pla
        tax
        pla
        rti

_wait_for_frame:
        lda frames
@wait:  cmp frames
        beq @wait
        rts

_read_pad:
        ldx #1
        stx PAD
        dex
        stx PAD
        ldy #8
@bit:   lda PAD
        lsr
        rol tmp1
        dey
        bne @bit
        lda tmp1
        rts

.segment "VECTORS"
        .word nmi, reset, irq
