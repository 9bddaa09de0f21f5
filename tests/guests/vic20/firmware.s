; Firmware for the VIC-20. It shows a screen of two hand-made characters, the upper rows in high resolution and the
; lower in multicolour; the second VIA's timer 1 interrupts it once a frame, and each interrupt counts, scans the
; keyboard's eight columns and plays the three voices in turn, a second each, all with the same frequency value,
; then the noise, then nothing. RESTORE's NMI is counted too. A program loaded at 0x1001 behind a BASIC line
; "SYS address" is called, once it is there.

VIC        = $9000
VIA1       = $9110              ; NMI: RESTORE
VIA2       = $9120              ; IRQ: keyboard, timer
SCREEN     = $1E00
COLORS     = $9600
CELLS      = 22 * 23

FRAMES     = $0340              ; counted by the interrupt
NMIS       = $0342
PHASE      = $0343              ; which sound plays
TICKS      = $0344              ; frames of this sound
KEYS       = $0350              ; a byte for each column, 0 bits for keys down
TARGET     = $0360              ; the program's address
CALLED     = $0362              ; 1 once the program has been called, 2 when it returned

TONE       = $80 + 111          ; (111 + 1) AND 0x7F = 112: the dividers are 16 << 3, 16 << 2 and 16 << 1

.segment "CHARS"
        .res 8, $00             ; 0: blank
        .res 8, $F0             ; 1: the left half
        .res 8, $1B             ; 2: the pairs 00, 01, 10 and 11

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #15
@vic:   lda vic_registers,x
        sta VIC,x
        dex
        bpl @vic
        ldx #0
@fill:  lda #2                  ; every cell multicolour, green
        sta SCREEN,x
        sta SCREEN + 256,x
        lda #$08 + 5
        sta COLORS,x
        sta COLORS + 256,x
        inx
        bne @fill
@hires: lda #1                  ; then rows 0 to 11 high resolution, red
        sta SCREEN,x
        lda #2
        sta COLORS,x
        inx
        bne @hires
        ldx #12 * 22 - 256 - 1
@rest:  lda #1
        sta SCREEN + 256,x
        lda #2
        sta COLORS + 256,x
        dex
        bpl @rest
        lda #0
        sta FRAMES
        sta FRAMES + 1
        sta NMIS
        sta PHASE
        sta TICKS
        sta CALLED
        ldx #7
        lda #$FF
@keys:  sta KEYS,x
        dex
        bpl @keys
        lda #$FF                ; VIA 2: port B drives the columns, port A reads the rows
        sta VIA2 + 2
        lda #$00
        sta VIA2 + 3
        lda #$40                ; timer 1 free running
        sta VIA2 + 11
        lda #<FRAME_CYCLES
        sta VIA2 + 4
        lda #>FRAME_CYCLES
        sta VIA2 + 5
        lda #$C0                ; timer 1 interrupts
        sta VIA2 + 14
        lda #$7F
        sta VIA1 + 14
        lda #$82                ; VIA 1: CA1 (RESTORE) interrupts on its falling edge
        sta VIA1 + 14
        lda #TONE
        sta VIC + 10
        cli

        jmp wait_for_program

PROGRAM    = $1001
SCRATCH    = $0364
.include "sys_call.inc"

irq:    pha
        txa
        pha
        tya
        pha
        lda VIA2 + 4            ; acknowledges timer 1
        inc FRAMES
        bne @scan
        inc FRAMES + 1
@scan:  lda #$FE
        ldx #0
@column:
        sta VIA2 + 0
        tay
        lda VIA2 + 1
        sta KEYS,x
        tya
        sec
        rol a
        inx
        cpx #8
        bne @column
        lda #$FF
        sta VIA2 + 0
        jsr sound
        pla
        tay
        pla
        tax
        pla
chrout: rts

; Each second, the next sound: voice 1, 2, 3, the noise, then silence.
sound:  inc TICKS
        lda TICKS
        cmp #FRAMES_A_SECOND
        bne @same
        lda #0
        sta TICKS
        inc PHASE
        lda PHASE
        cmp #5
        bcc @next
        lda #5
        sta PHASE
@next:  ldx #3
        lda #0
@off:   sta VIC + 10,x
        dex
        bpl @off
        ldx PHASE
        cpx #4
        bcs @same
        lda #TONE
        sta VIC + 10,x
@same:  rts

nmi:    pha
        inc NMIS
        lda VIA1 + 1            ; acknowledges CA1
        pla
        rti

; The registers: the window at x 20 and y 50, 22 columns and 23 rows of 8 lines, the screen at 0x1E00 and the
; characters at 0x8000; auxiliary colour yellow at full volume; white background, cyan border, normal mode.
vic_registers:
        .byte 5, 25, $80 + 22, 23 * 2, 0, $F0, 0, 0, 0, 0, 0, 0, 0, 0, $7F, $1B

.segment "JUMPS"
        jmp chrout

.segment "VECTORS"
        .word nmi, reset, irq_entry

.segment "CODE"
irq_entry:
        jsr irq
        rti
