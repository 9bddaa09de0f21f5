; Firmware for the C16 and the Plus 4. It shows 25 rows of text, the upper in high resolution and the lower in
; multicolour; takes the TED's raster interrupt once a frame at its line 100 and its first timer's whenever that
; runs out, counting both and scanning the keyboard and the joysticks at each raster interrupt; plays channel 1 at
; two pitches, then noise on channel 2, a second each, then nothing; and tries the ROM slots and the RAM under them
; once, from RAM. A program loaded at 0x1001 behind a BASIC line "SYS address" is called once it is there; like the
; real firmware, the interrupt goes through the vector at 0x0314 and ends by taking Y, X and A from the stack.

TED        = $FF00
LATCH      = $FD30
SELECT     = $FDD0
SHOW_ROM   = $FF3E
SHOW_RAM   = $FF3F
ATTRIBUTES = $0800
SCREEN     = $0C00
CHARS      = $2000
CINV       = $0314
CBINV      = $0316

RASTERS    = $0340              ; two bytes
TIMERS     = $0342              ; two bytes
LINE_SEEN  = $0344              ; the raster line at the interrupt
PHASE      = $0345
TICKS      = $0346
FRAMES     = $0347              ; a second of them
KEYS       = $0350              ; the eight rows, 0 bits for keys down
JOY_1      = $0358
JOY_2      = $0359
TARGET     = $0360
CALLED     = $0362
SCRATCH    = $0364
SEEN       = $0380              ; what the ROM routine read
PROGRAM    = $1001

TIMER_1    = $2000              ; ticks between the timer's interrupts
FREQUENCY  = 768                ; 110,840 / (1024 - 768) Hz on PAL

.import __SLOTS_LOAD__, __SLOTS_RUN__, __SLOTS_SIZE__

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #<irq_work
        sta CINV
        sta CBINV
        lda #>irq_work
        sta CINV + 1
        sta CBINV + 1
        ldx #0
@clear: lda #0
        sta RASTERS,x
        inx
        cpx #$30
        bne @clear
        ldx #8 * 3 - 1          ; characters 0, 1 and 2
@chars: lda glyphs,x
        sta CHARS,x
        dex
        bpl @chars
        ldx #0
@fill:  lda #2                  ; every cell multicolour character 2
        sta SCREEN,x
        sta SCREEN + $100,x
        sta SCREEN + $200,x
        sta SCREEN + $300,x
        lda #$4D
        sta ATTRIBUTES,x
        sta ATTRIBUTES + $100,x
        sta ATTRIBUTES + $200,x
        sta ATTRIBUTES + $300,x
        inx
        bne @fill
@hires: lda #1                  ; then rows 0 to 5 character 1 in high resolution
        sta SCREEN,x
        lda #$42
        sta ATTRIBUTES,x
        inx
        cpx #6 * 40
        bne @hires
        ldx #ted_count - 1
@ted:   lda ted_values,x
        ldy ted_registers,x
        sta TED,y
        dex
        bpl @ted
        lda #50
        bit TED + 7             ; bit 6: NTSC
        bvc @pal
        lda #60
@pal:   sta FRAMES
        ldx #<__SLOTS_SIZE__ - 1
@copy:  lda __SLOTS_LOAD__,x
        sta __SLOTS_RUN__,x
        dex
        bpl @copy
        jsr try_slots
        cli
        jmp wait_for_program

.include "sys_call.inc"

irq_entry:
        pha
        txa
        pha
        tya
        pha
        jmp (CINV)

irq_work:
        lda TED + 9
        sta TED + 9             ; acknowledges what was pending
        tax
        and #$08
        beq @raster
        inc TIMERS
        bne @raster
        inc TIMERS + 1
@raster:
        txa
        and #$02
        beq @done
        lda TED + $1D
        sta LINE_SEEN
        jsr frame
@done:  pla
        tay
        pla
        tax
        pla
nmi:    rti

; Counts the frame, scans the keys and steps the sound.
frame:  inc RASTERS
        bne @scan
        inc RASTERS + 1
@scan:  lda #$FE
        ldx #0
@row:   sta LATCH
        pha
        lda #$FF
        sta TED + 8
        lda TED + 8
        sta KEYS,x
        pla
        sec
        rol a
        inx
        cpx #8
        bne @row
        lda #$FF
        sta LATCH
        lda #$FB                ; joystick 1
        sta TED + 8
        lda TED + 8
        sta JOY_1
        lda #$FD                ; joystick 2
        sta TED + 8
        lda TED + 8
        sta JOY_2
        jmp sound

sound:  inc TICKS
        lda TICKS
        cmp FRAMES
        bne @same
        lda #0
        sta TICKS
        inc PHASE
        ldx PHASE
        cpx #4
        bcc @next
        ldx #4
        stx PHASE
@next:  lda phase_frequency,x
        sta TED + $0E
        lda TED + $12
        and #$FC
        ora phase_high,x
        sta TED + $12
        lda phase_control,x
        sta TED + $11
@same:  rts

; Channel 1 at 768, then 896 (twice the pitch), then the noise of channel 2 with no frequency written, then quiet.
phase_frequency: .byte <FREQUENCY, <896, <896, <896, <896
phase_high:      .byte >FREQUENCY, >896, >896, >896, >896
phase_control:   .byte $18, $18, $48, $08, $08

; Text at 0x0C00 with its attributes at 0x0800, characters from RAM at 0x2000; 25 rows of 40, multicolour;
; white background, red and green as the other two, a blue border; the raster interrupt at line 100 and the first
; timer's, its high byte written last to start it (the table is written from its end); channel 1 playing.
ted_registers:
        .byte $01, $00, $06, $07, $12, $13, $14, $15, $16, $17, $19, $0B, $0A, $0E, $11
ted_values:
        .byte >TIMER_1, <TIMER_1
        .byte $1B, $18, >FREQUENCY, >CHARS, >ATTRIBUTES, $71, $32, $55, $46, 100, $0A, <FREQUENCY, $18
ted_count = ted_values - ted_registers

glyphs: .res 8, $00             ; 0: blank
        .res 8, $F0             ; 1: the left half
        .res 8, $1B             ; 2: the pairs 00, 01, 10 and 11

chrout: rts

; Runs from RAM, as it changes what the top half of memory shows; the interrupts are off.
.segment "SLOTS"
try_slots:
        sei
        lda #$5A                ; to the RAM under BASIC
        sta $8000
        lda $8000               ; BASIC's first byte
        sta SEEN
        sta SHOW_RAM
        lda $8000               ; the RAM
        sta SEEN + 1
        sta SHOW_ROM
        sta SELECT + 5          ; slot 1 in both halves
        lda $8000               ; the function ROM's first byte
        sta SEEN + 2
        lda $FC00               ; the KERNAL's page 0xFC all the same
        sta SEEN + 3
        sta SELECT
        lda $8000
        sta SEEN + 4
        rts

.segment "PAGE_FC"
        .byte $FC

.segment "JUMPS"
        jmp chrout

.segment "VECTORS"
        .word nmi, reset, irq_entry
