; Green squares scroll left and white dots up, over a sky that HDMA shades. The pad moves a red sprite.
; With BUSY set to a background mode, there are also 127 more sprites, three layers and colour math.
.smart

frames  = $00           ; counted by the NMI
irqs    = $02           ; counted on line 100
pad     = $04
sprites = $0200         ; copied to the picture processor in every frame

.macro set register, value
        lda #value
        sta register
.endmacro

.macro set_word register, value
        ldx #.loword(value)
        stx register
.endmacro

.macro dma control, register, source, count
        set_word $4300, (<register << 8 | control)
        set_word $4302, source
        set_word $4305, count
        set $420B, 1
.endmacro

.code
reset:  clc
        xce
        rep #$10
        sep #$20
        ldx #$1FFF
        txs
        set $2100, $80
        set $2115, $80
        set_word $2116, 0
        dma 1, $2118, video, video_end - video
        stz $2121
        dma 0, $2122, colors, 2 * 256
        set_word $2181, sprites
        dma 0, $2180, table, 544
        set $2107, $04          ; the maps are at words $400 and $800
        set $2108, $08
        set $2105, 1
        set $212C, $13
        set_word $4310, $2103   ; channel 1 writes the address twice, and then the colour
        set_word $4312, sky
        set $420C, 2
        set_word $4209, 100
.ifdef BUSY
        set $2105, BUSY
        set $2109, $04
        set $212C, $15
        set $212D, $13
        set $2130, $02
        set $2131, $7F
        set $420D, 1
        .repeat 4, i
        set $211B + i, $80
        set $211B + i, i & 1
        .endrepeat
.endif
        set $2100, $0F
        set $4200, $A1
        cli

work:   ldx #$00FF
:       lda $0600,x
        adc f:$800000 + video,x
        sta $7E2000,x
        dex
        bpl :-
        bra work

nmi:    pha
        phx
        lda $4210
        set_word $2102, 0
        dma 0, $2104, sprites, 544
.ifdef BUSY
        set_word $2116, $4000
        dma 1, $2118, video, 4096
.endif
        inc frames
        lda frames
        sta $210D
        stz $210D
        sta $2110
        stz $2110
        ldx $4218
        stx pad
        lda pad + 1
        lsr
        bcc :+
        inc sprites
:       lsr
        bcc :+
        dec sprites
:       plx
        pla
        rti

irq:    bit $4211
        inc irqs
        rti

video:  .res 32                 ; tile 0 is empty, 1 is all colour 1, and 2 has a dot of colour 2 at its top left
        .repeat 8
        .byte $FF, 0
        .endrepeat
        .res 16
        .byte 0, $C0, 0, $C0
        .res $800 - (* - video)
        .repeat 1024, i         ; a square in every fourth row and column
        .word (i & $63) = 0
        .endrepeat
        .repeat 1024
        .word 2
        .endrepeat
video_end:

colors: .word 0, $03E0, $7FFF
        .res 2 * 126
        .word $001F
        .res 2 * 126

table:  .byte 100, 49, 1, $30
        .repeat 127, i
.ifdef BUSY
        .byte <(i * 37), i * 7 / 4, 1, $20
.else
        .byte 0, 230, 0, 0
.endif
        .endrepeat
.ifdef BUSY
        .res 32, $AA
.else
        .res 32
.endif

sky:    .repeat 29, i           ; bluer every eight lines
        .byte 8
        .word 0, i << 10
        .endrepeat
        .byte 0

.segment "HEADER"
        .byte "SCENE                ", $20, 0, 7, 0, 1, 0, 0
        .word $FFFF, 0

.segment "VECTORS"
        .word nmi, 0, irq
        .res 12
        .word reset, 0
