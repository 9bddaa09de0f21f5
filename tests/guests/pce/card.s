; A HuCard of 8 KiB: a blue background with one tile, a sprite flipped left to right, a raster interrupt at line
; 100 that turns the background green until the vertical blank turns it blue again, and a count of its runs kept in
; the backup RAM.
        .setcpu "huc6280"

VDC_STATUS  = $0000             ; the I/O page, mapped at 0x0000
VCE_ADDRESS = $0402
VCE_DATA    = $0404
RUNS        = $4000             ; the backup RAM, mapped at 0x4000

BLUE  = $0007                   ; nine bits: green, red, blue
GREEN = $01C0
WHITE = $01FF
RED   = $0038

.macro  vdc_register number, value
        st0     #number
        st1     #<(value)
        st2     #>(value)
.endmacro

.macro  color entry, value
        lda     #<(entry)
        sta     VCE_ADDRESS
        lda     #>(entry)
        sta     VCE_ADDRESS+1
        lda     #<(value)
        sta     VCE_DATA
        lda     #>(value)
        sta     VCE_DATA+1
.endmacro

.macro  vram_at address
        vdc_register 0, address
        st0     #2
.endmacro

        .segment "CODE"
reset:  sei
        csh
        cld
        ldx     #$FF
        txs
        lda     #$FF
        tam     #$01            ; MPR0: the I/O page
        lda     #$F8
        tam     #$02            ; MPR1: work RAM
        lda     #$F7
        tam     #$04            ; MPR2: backup RAM
        inc     RUNS

        vdc_register 5, $0000   ; everything off, an increment of 1
        vdc_register 9, $0000   ; a map of 32 x 32
        vdc_register 7, 0
        vdc_register 8, 0
        vdc_register 11, $001F  ; 256 pixels
        vdc_register 13, 224    ; lines

        vram_at 0               ; clear the whole video RAM
        ldy     #128
        ldx     #0
@clear: st1     #0
        st2     #0
        dex
        bne     @clear
        dey
        bne     @clear

        vram_at 0               ; the map: tile 0x100 of palette 0 everywhere
        ldy     #4
        ldx     #0
@map:   st1     #$00
        st2     #$01
        dex
        bne     @map
        dey
        bne     @map
        vram_at 10 * 32 + 16    ; tile 0x101 of palette 1 at (128, 80)
        st1     #$01
        st2     #$11

        vram_at $1010           ; tile 0x101: its left half of value 1
        ldx     #8
@tile:  st1     #$F0
        st2     #$00
        dex
        bne     @tile

        vram_at $2000           ; sprite cell 0x100: plane 0 lights its left 8 columns
        ldx     #16
@cell:  st1     #$00
        st2     #$FF
        dex
        bne     @cell

        vram_at $7F00           ; sprite 0 at (64, 40), 16 x 16, flipped left to right
        vdc_register 2, 64 + 40
        vdc_register 2, 32 + 64
        vdc_register 2, $0100
        vdc_register 2, $0800
        vdc_register 19, $7F00
        vdc_register 15, $0010  ; copy the sprite table at every vertical blank
        vdc_register 6, 64 + 100

        color 0, BLUE
        color 16, 0             ; takes the first entry's colour
        color 17, WHITE
        color 257, RED

        vdc_register 5, $00CC   ; background, sprites, vertical-blank and raster interrupts
        cli
@idle:  bra     @idle

irq1:   pha
        lda     a:VDC_STATUS    ; absolute: the zero page lies elsewhere
        and     #$04
        beq     @blank
        color 0, GREEN
        pla
        rti
@blank: color 0, BLUE
        pla
        rti

other:  rti

        .segment "VECTORS"
        .word   other           ; IRQ2 and BRK
        .word   irq1
        .word   other           ; timer
        .word   other           ; NMI
        .word   reset
