; Firmware for the Apple II family. It tries the language card, the ROM under the slots and the first paddle and
; leaves what it saw at MARKS, fills the text, low-resolution and high-resolution pages with patterns, and then
; echoes each key to the top left of the screen. Some keys choose what the screen shows:
;   T 40-column text   L low resolution, page 2   H high resolution   X high resolution with text below
;   8 80-column text   D double high resolution   S a square wave on the speaker, for ever
;   R the disk job's copy of the track, again
;   M a tone from the sound card in slot 4
;   F a flashing character beside the echoed key   G the alternate character set
; Before that it does the disk job that the ROM at $D800 may ask for.

KBD      = $C000
RAMWRT0  = $C004                ; writes go to main memory
RAMWRT1  = $C005                ; writes go to auxiliary memory
ALTCHAR1 = $C00F                ; the alternate characters, which do not flash
COL80_0  = $C00C
COL80_1  = $C00D
SETCXROM0 = $C006
SETCXROM1 = $C007
KBDSTRB  = $C010
RDCXROM  = $C015
ROMBANK  = $C028
SPKR     = $C030
TXTCLR   = $C050
TXTSET   = $C051
MIXCLR   = $C052
MIXSET   = $C053
LOWSCR   = $C054
HISCR    = $C055
LORES    = $C056
HIRES    = $C057
DHIRES1  = $C05E
DHIRES0  = $C05F
PADDL0   = $C064
PTRIG    = $C070
LCROM_W  = $C081                ; read ROM, write RAM (bank 2)
LCROM    = $C082                ; read ROM, no writes
LCRAM2   = $C083                ; read and write RAM, bank 2
LCRAM1   = $C08B                ; read and write RAM, bank 1
SLOT6    = $C600
AYCONTROL = $C400               ; the first chip's 6522, port B: what to do with the latch
AYLATCH  = $C401                ; and port A
AY_SELECT = 7
AY_WRITE = 6

PTR      = $00
ROW      = $02
HIGH     = $03
FILL     = $04
DISKJOB  = $D800                ; nonzero: do the job once
JOB_MOTOR_ON = 2
JOB_READ_ONLY = 4               ; the track is copied, and nothing written
DONE     = $0320
TRACK    = $D801
SECTOR   = $D802
NIBBLES  = $D100                ; a data field: 342 disk bytes, the checksum and the epilogue
NIBBLE_COUNT = 346
TRACKCOPY = $4000
TRACK_PAGES = 26                ; 6,656 disk bytes
PHASE0OFF = $C0E0
PHASE0ON = $C0E1
MOTOROFF = $C0E8
MOTORON  = $C0E9
DRIVE1   = $C0EA
DATA     = $C0EC
LATCH    = $C0ED
READMODE = $C0EE
WRITEMODE = $C0EF
HALF     = $05
LCTEST   = $1000
MARKS    = $0300                ; what the tests read
LASTKEY  = MARKS + 9
KEYCOUNT = MARKS + 10

TONE_LOOPS = 200                ; a half period of 5 x 200 + 8 cycles

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta KEYCOUNT

; The language card, tried from RAM: while it shows RAM at $E000 this ROM is out of sight.
        ldx #lcend - lcstart
copy:   lda lcstart - 1, x
        sta LCTEST - 1, x
        dex
        bne copy
        jsr LCTEST

; The slot ROMs take no writes.
        lda #$55
        sta SLOT6
        lda SLOT6
        sta MARKS + 6

; INTCXROM, as $C015 shows it, before and after it is set and cleared; then the byte at $D7FF in each ROM bank.
        lda RDCXROM
        and #$80
        sta MARKS + 12
        sta SETCXROM1
        lda RDCXROM
        and #$80
        sta MARKS + 13
        sta SETCXROM0
        lda RDCXROM
        and #$80
        sta MARKS + 14
        lda $D7FF
        sta MARKS + 15
        bit ROMBANK             ; the other bank, which holds this firmware too
        lda $D7FF
        sta MARKS + 16
        bit ROMBANK

; The first paddle's timer runs for a time that follows the paddle.
        lda PTRIG
        lda PADDL0
        sta MARKS + 7           ; 80: running
        ldx #0
paddle: lda PADDL0              ; 11 cycles a round
        bpl timed
        inx
        bne paddle
timed:  stx MARKS + 8

; The pages. Text page 1 holds spaces in main memory and "1" in auxiliary memory.
        lda #$A0
        ldx #$04
        ldy #4
        jsr fill
        lda #0
        ldx #$20
        ldy #$20
        jsr fill
        sta RAMWRT1
        lda #$B1
        ldx #$04
        ldy #4
        jsr fill
        lda #0
        ldx #$20
        ldy #$20
        jsr fill
; Double high resolution, line 2: one dot in four lit, the second of each four. Seen as bytes of seven dots, aux
; and main taking turns, the pattern repeats every four bytes: 22 44 08 11.
        ldx #0
aux2:   lda #$22
        sta $2800, x
        lda #$08
        sta $2801, x
        inx
        inx
        cpx #40
        bne aux2
        sta RAMWRT0
        ldx #0
main2:  lda #$44
        sta $2800, x
        lda #$11
        sta $2801, x
        inx
        inx
        cpx #40
        bne main2

; High resolution, line 0: lone dots with and without the palette bit, two together, and a gap between two.
        lda #$01
        sta $2000
        lda #$02
        sta $2002
        lda #$81
        sta $2004
        lda #$82
        sta $2006
        lda #$03
        sta $2008
        lda #$05
        sta $200A
        lda #$7F
        sta $2400               ; line 1
        lda #$01
        sta $2080               ; line 8

; Low resolution, page 2: the block in column c of row r has colour c mod 16 above and r mod 16 below.
        lda #0
        sta ROW
lorow:  ldx ROW
        lda rowlo, x
        sta PTR
        lda rowhi, x
        clc
        adc #$08
        sta PTR + 1
        txa
        asl
        asl
        asl
        asl
        sta HIGH
        ldy #0
locol:  tya
        and #$0F
        ora HIGH
        sta (PTR), y
        iny
        cpy #40
        bne locol
        inc ROW
        lda ROW
        cmp #24
        bne lorow

        jsr disk
        jsr text40

; Each key: echoed, counted, and perhaps a choice of screen.
loop:   lda KBD
        bpl loop
        sta $0400
        sta LASTKEY
        inc KEYCOUNT
        bit KBDSTRB
        and #$7F
        cmp #'T'
        bne :+
        jsr text40
:       cmp #'L'
        bne :+
        jsr lores
:       cmp #'H'
        bne :+
        jsr hires
:       cmp #'X'
        bne :+
        jsr hires
        bit MIXSET
:       cmp #'8'
        bne :+
        jsr text80
:       cmp #'D'
        bne :+
        jsr dhires
:       cmp #'F'
        bne :+
        ldx #$41                ; a character that flashes in the normal set
        stx $0401
:       cmp #'G'
        bne :+
        sta ALTCHAR1
:       cmp #'M'
        bne :+
        jsr music
:       cmp #'R'
        bne :+
        jsr redump
:       cmp #'S'
        bne loop
        jmp tone

; The disk job that the ROM at DISKJOB may ask for, in the Disk II of slot 6: the track under the head after it has
; stepped to TRACK is copied to TRACKCOPY, and the data field of SECTOR is written over with the disk bytes at
; NIBBLES. The head starts on track 17.
disk:   lda DISKJOB
        beq :+
        lda DONE                ; once only: RAM outlasts a reset
        cmp #$A5
        bne :++
:       rts
:       lda #$A5
        sta DONE
        bit MOTORON
        bit DRIVE1
        lda READMODE            ; and the write protection
        sta MARKS + 11
        lda #34
        sta HALF
step:   lda TRACK
        asl
        cmp HALF
        beq stepped
        bcc outward
        inc HALF
        bne phase
outward:
        dec HALF
phase:  lda HALF                ; the magnet of the half-track to go to pulls the head there
        and #3
        asl
        tax
        lda PHASE0ON, x
        lda PHASE0OFF, x
        jmp step

stepped:
        jsr dumptrack
        lda DISKJOB
        and #JOB_READ_ONLY
        bne finish

find:   jsr nibble
        cmp #$D5
        bne find
        jsr nibble
        cmp #$AA
        bne find
        jsr nibble
        cmp #$96
        bne find
        jsr nibble              ; the volume
        jsr nibble
        jsr nibble              ; the track
        jsr nibble
        jsr nibble              ; the sector, in 4-and-4
        sec
        rol a
        sta HIGH
        jsr nibble
        and HIGH
        cmp SECTOR
        bne find
field:  jsr nibble
        cmp #$D5
        bne field
        jsr nibble
        cmp #$AA
        bne field
        jsr nibble
        cmp #$AD
        bne field

        bit WRITEMODE
        ldx #0
write1: lda NIBBLES, x
        sta LATCH
        lda DATA
        inx
        bne write1
write2: lda NIBBLES + 256, x
        sta LATCH
        lda DATA
        inx
        cpx #NIBBLE_COUNT - 256
        bne write2
        bit READMODE
finish: lda DISKJOB
        and #JOB_MOTOR_ON
        bne :+
        bit MOTOROFF
:       rts

; A tone on the first AY-3-8910 of the sound card in slot 4: channel A alone, at full volume, its period 100.
music:  pha
        ldx #0
music1: lda ayregs, x
        sta AYLATCH
        lda #AY_SELECT
        sta AYCONTROL
        lda ayregs + 1, x
        sta AYLATCH
        lda #AY_WRITE
        sta AYCONTROL
        inx
        inx
        cpx #ayend - ayregs
        bne music1
        pla
        rts

; The track under the head of drive 1, again.
redump: pha
        bit MOTORON
        bit DRIVE1
        bit READMODE
        jsr dumptrack
        bit MOTOROFF
        pla
        rts

dumptrack:
        lda #<TRACKCOPY
        sta PTR
        lda #>TRACKCOPY
        sta PTR + 1
        ldx #TRACK_PAGES
        ldy #0
dump:   lda DATA
        sta (PTR), y
        iny
        bne dump
        inc PTR + 1
        dex
        bne dump
        rts

nibble: lda DATA
        bpl nibble
        rts

; A = byte, X = first page, Y = number of pages.
fill:   stx PTR + 1
        ldx #0
        stx PTR
        sta FILL
        tya
        tax
        lda FILL
        ldy #0
fillp:  sta (PTR), y
        iny
        bne fillp
        inc PTR + 1
        dex
        bne fillp
        rts

; These keep A.
text40: bit TXTSET
        bit LOWSCR
        sta COL80_0
        bit DHIRES0
        rts
text80: bit TXTSET
        bit LOWSCR
        sta COL80_1
        rts
lores:  bit TXTCLR
        bit LORES
        bit MIXCLR
        bit HISCR
        rts
hires:  bit TXTCLR
        bit HIRES
        bit MIXCLR
        bit LOWSCR
        sta COL80_0
        bit DHIRES0
        rts
dhires: jsr hires
        sta COL80_1
        bit DHIRES1
        rts

        .align 256
tone:   lda SPKR                ; 4
        ldx #TONE_LOOPS         ; 2
wait:   dex                     ; 2
        bne wait                ; 3, and 2 the last time
        jmp tone                ; 3

; Position-independent, so that it runs where it is copied. ROM at $D000 reads 0 in this firmware's images.
lcstart:
        lda LCROM_W
        lda #$A5
        sta $D000               ; into RAM, while ROM is read
        lda $D000
        sta MARKS + 0           ; 00
        lda LCRAM2
        lda $D000
        sta MARKS + 1           ; A5
        lda LCRAM1
        lda #$5A
        sta $D000
        lda $D000
        sta MARKS + 2           ; 5A
        lda LCRAM2
        lda $D000
        sta MARKS + 3           ; A5: the other bank
        lda LCROM
        lda #$77
        sta $D000               ; lost
        lda $D000
        sta MARKS + 4           ; 00
        lda LCRAM2
        lda $D000
        sta MARKS + 5           ; A5
        lda LCROM
        rts
lcend:

        .segment "RODATA"
; Where each text row begins within its page.
rowlo:  .byte $00, $80, $00, $80, $00, $80, $00, $80
        .byte $28, $A8, $28, $A8, $28, $A8, $28, $A8
        .byte $50, $D0, $50, $D0, $50, $D0, $50, $D0
rowhi:  .byte $00, $00, $01, $01, $02, $02, $03, $03
        .byte $00, $00, $01, $01, $02, $02, $03, $03
        .byte $00, $00, $01, $01, $02, $02, $03, $03

; Register, value.
ayregs: .byte 0, 100, 1, 0, 7, $3E, 8, 15
ayend:

        .segment "VECTORS"
        .word reset, reset, reset
