; The ROM of a disc interface, of our own: it reads track 2, sector 3 of drive 0 into 0x0400-0x04FF and writes
; track 2, sector 4 with bytes i xor 0x5A, through the WD179x, polling its status. Built twice: for the Microdisc's
; 8 KB EPROM at 0xE000-0xFFFF and, with JASMIN defined, for the Jasmin's 2 KB ROM at 0xF800-0xFFFF.
;
; Page zero: 0x30 the read's status, 0x31 the write's, 0x32 what 0xC000 reads at start, 0x33 what it reads after
; 0x42 was written there with the overlay RAM on, and 0x34 = 1 when it is done.

.ifdef JASMIN
FDC      = $03F4
SIDE     = $03F8
OVERLAY  = $03FA
DRIVE0   = $03FC
.else
FDC      = $0310
CONTROL  = $0314
.endif
STATUS   = FDC
COMMAND  = FDC
TRACK    = FDC + 1
SECTOR   = FDC + 2
DATA     = FDC + 3

BUSY     = $01
DRQ      = $02
BUFFER   = $0400

.segment "CODE"

reset:
    sei
    cld
    ldx #$FF
    txs
    lda $C000
    sta $32
.ifdef JASMIN
    lda #1
    sta OVERLAY         ; the overlay RAM at 0xC000-0xF7FF, the ROM still at 0xF800
    lda #0
    sta DRIVE0
    sta SIDE
.else
    lda #$08            ; drive 0, side 0, double density, no interrupt, the EPROM and the overlay RAM
    sta CONTROL
.endif
    lda #$42
    sta $C000
    lda $C000
    sta $33

    lda #$00            ; restore
    jsr command
    lda #2              ; seek to track 2
    sta DATA
    lda #$10
    jsr command

    lda #3
    sta SECTOR
    lda #$80            ; read sector
    sta COMMAND
    jsr wait
    ldy #0
@read:
    lda STATUS
    lsr
    bcc @read_done      ; not busy
    lsr
    bcc @read
    lda DATA
    sta BUFFER,y
    iny
    jmp @read
@read_done:
    lda STATUS
    sta $30

    lda #4
    sta SECTOR
    lda #$A0            ; write sector
    sta COMMAND
    jsr wait
    ldy #0
@write:
    lda STATUS
    lsr
    bcc @write_done
    lsr
    bcc @write
    tya
    eor #$5A
    sta DATA
    iny
    jmp @write
@write_done:
    lda STATUS
    sta $31
    lda #1
    sta $34
done:
    jmp done

; Gives the command in A and waits for its end.
command:
    sta COMMAND
    jsr wait
@busy:
    lda STATUS
    and #BUSY
    bne @busy
    rts

; A few cycles for the controller to take a command.
wait:
    ldx #8
@loop:
    dex
    bne @loop
    rts

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
