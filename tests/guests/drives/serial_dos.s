; A drive ROM for the serial drives that answers the computer on the bus as device 8: it takes bus commands under ATN
; and a file name as listener, then as talker sends a directory for "$" and a fixed program for any other name, the
; last byte marked by the end-of-data handshake. It keeps the name it was given and every command byte it heard.
;
; VIA 2 port B: bit 0 DATA in, bit 2 CLOCK in and bit 7 ATN in, each 1 while the line is low; bits 1 and 3 pull DATA
; and CLOCK low.

PB         = $1800
DDRB       = $1802

DATA_IN    = $01
DATA_OUT   = $02
CLOCK_IN   = $04
CLOCK_OUT  = $08
DEVICE     = 8

UNDER_ATN  = $00                ; $80 while bytes come under ATN
BYTE       = $01
LISTENING  = $02
TALKING    = $03
SECONDARY  = $04
LAST       = $05                ; non-zero for the last byte to send
POINTER    = $06                ; and $07: the next byte to send
REMAINING  = $08                ; and $09
SHIFT      = $0A
EOI        = $0B                ; the last byte received came marked as the end

NAME       = $0200              ; the name of the last file opened, and its length
NAME_SIZE  = $0210
SENT       = $0211              ; files sent whole
HEARD      = $0212              ; command bytes heard
COMMANDS   = $0300              ; the first 256 of them

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        ldx #0
@clear: sta $00,x
        sta NAME,x
        inx
        bne @clear
        lda #DATA_OUT | CLOCK_OUT | $10
        sta DDRB

idle:   ldx #$FF
        txs
        lda #0                  ; every line released
        sta PB
@wait:  lda PB
        bpl @wait               ; until ATN

; ATN: answer at once by holding DATA, then take command bytes while it lasts.
atn:    ldx #$FF
        txs
        lda #DATA_OUT
        sta PB
        lda #$80
        sta UNDER_ATN
@next:  jsr receive
        bcs @over               ; ATN ended before another byte came
        jsr command
        lda PB
        bmi @next
@over:  lda #0
        sta UNDER_ATN
        lda TALKING
        beq @listen
        lda SECONDARY
        and #$F0
        cmp #$60
        bne idle
        jmp talk
@listen:
        lda LISTENING
        beq idle

; Listener: the name of a file being opened, until ATN comes again.
listen: jsr receive
        bcs atn
        lda SECONDARY
        and #$F0
        cmp #$F0
        bne listen
        ldx NAME_SIZE
        cpx #16
        bcs listen
        lda BYTE
        sta NAME,x
        inc NAME_SIZE
        jmp listen

; A command byte: LISTEN, TALK, UNLISTEN, UNTALK or a secondary address.
command:
        ldx HEARD
        lda BYTE
        sta COMMANDS,x
        inc HEARD
        cmp #$3F
        beq @unlisten
        cmp #$5F
        beq @untalk
        and #$E0
        cmp #$20
        beq @listen
        cmp #$40
        beq @talk
        lda BYTE
        sta SECONDARY
        and #$F0
        cmp #$F0                ; OPEN: a new name follows
        bne @done
        lda #0
        sta NAME_SIZE
@done:  rts
@unlisten:
        lda #0
        sta LISTENING
        rts
@untalk:
        lda #0
        sta TALKING
        rts
@listen:
        jsr addressed
        sta LISTENING
        lda #0
        sta TALKING
        rts
@talk:  jsr addressed
        sta TALKING
        lda #0
        sta LISTENING
        rts

; A = 1 when the LISTEN or TALK in BYTE names this drive, else 0.
addressed:
        lda BYTE
        and #$1F
        cmp #DEVICE
        beq @yes
        lda #0
        rts
@yes:   lda #1
        rts

; Receives a byte into BYTE, LSB first. Carry set when ATN changes before it starts: ATN came, or under ATN it ended.
receive:
        lda #0
        sta EOI
@ready: lda PB                  ; the talker lets go of CLOCK when it has a byte
        eor UNDER_ATN
        bmi @changed
        lda PB
        and #CLOCK_IN
        bne @ready
        lda #0                  ; ready for data: let go of DATA
        sta PB
        ldx #12                 ; some 250 us, then it is the end of the data
@start: lda PB
        eor UNDER_ATN
        bmi @changed
        lda PB
        and #CLOCK_IN
        bne @bits
        dex
        bne @start
        lda #DATA_OUT           ; answer the end: DATA low for some 70 us
        sta PB
        jsr delay20
        jsr delay20
        jsr delay20
        lda #0
        sta PB
        lda #1
        sta EOI
@late:  lda PB
        and #CLOCK_IN
        beq @late
@bits:  ldy #8
@high:  lda PB                  ; a bit is valid while CLOCK is released
        lsr a                   ; carry: DATA low, a 0 bit
        and #CLOCK_IN >> 1
        bne @high
        ror BYTE
@low:   lda PB
        and #CLOCK_IN
        beq @low
        dey
        bne @high
        lda BYTE                ; the bits came inverted
        eor #$FF
        sta BYTE
        lda #DATA_OUT           ; taken
        sta PB
        clc
        rts
@changed:
        sec
        rts

; Talker: the computer holds DATA and lets go of CLOCK; the drive takes CLOCK and lets go of DATA.
talk:
@turn:  lda PB
        bmi @atn
        and #CLOCK_IN
        bne @turn
        lda #CLOCK_OUT
        sta PB
        jsr delay20
        jsr delay20
        jsr delay20
        jsr delay20
        lda NAME
        cmp #'$'
        beq @directory
        ldx #>program
        ldy #<(program_end - program)
        lda #>(program_end - program)
        sta REMAINING + 1
        sty REMAINING
        lda #<program
        jmp @from
@directory:
        ldx #>directory
        ldy #<(directory_end - directory)
        lda #>(directory_end - directory)
        sta REMAINING + 1
        sty REMAINING
        lda #<directory
@from:  sta POINTER
        stx POINTER + 1
@byte:  ldy #0
        lda (POINTER),y
        sta BYTE
        inc POINTER
        bne @count
        inc POINTER + 1
@count: lda REMAINING
        bne @less
        dec REMAINING + 1
@less:  dec REMAINING
        lda REMAINING
        ora REMAINING + 1
        sta LAST                ; 0 for the last byte
        jsr send
        lda LAST
        beq @sent
        jsr delay100
        jmp @byte
@sent:  inc SENT
        jmp idle
@atn:   jmp atn

; Sends BYTE; LAST is 0 for the last byte of the file, which the end-of-data handshake goes before. ATN aborts.
send:   lda #0                  ; ready to send: let go of CLOCK
        sta PB
@ready: lda PB                  ; the listener lets go of DATA when it is ready
        bmi @atn
        lsr a
        bcs @ready
        lda LAST
        bne @go
@end:   lda PB                  ; the end: the listener answers with DATA low, then lets go again
        bmi @atn
        lsr a
        bcc @end
@ended: lda PB
        bmi @atn
        lsr a
        bcs @ended
@go:    lda #CLOCK_OUT
        sta PB
        jsr delay100            ; the listener may look for the start of the byte only a while after it
        lda BYTE
        sta SHIFT
        ldy #8
        lsr SHIFT               ; bit 0 goes onto DATA as CLOCK is let go
        jsr level
        sta PB
        jsr delay20
        dey
@bit:   lsr SHIFT               ; the others with CLOCK held, then valid as it is let go
        jsr level
        ora #CLOCK_OUT
        sta PB
        jsr delay20
        and #DATA_OUT
        sta PB
        jsr delay20
        dey
        bne @bit
        lda #CLOCK_OUT          ; the byte is over: DATA let go, CLOCK held
        sta PB
@taken: lda PB                  ; until the listener takes it
        bmi @atn
        lsr a
        bcc @taken
        rts
@atn:   jmp atn

; The bit in the carry as the DATA output: a 1 lets go of the line.
level:  lda #0
        bcs @one
        lda #DATA_OUT
@one:   rts

delay20:                        ; with the call, some 20 us
        ldx #2
@loop:  dex
        bne @loop
        rts

delay100:
        ldx #17
@loop:  dex
        bne @loop
        rts

; "$": the listing, a BASIC program made to load at 0x0101.
directory:
        .word $0101
@title: .word @file - @title + $0101, 0
        .byte $22, "OUR OWN DRIVE   ", $22, " 08 2A", 0
@file:  .word @free - @title + $0101, 2
        .byte "   ", $22, "PATTERN", $22, "          PRG", 0
@free:  .word @end - @title + $0101, 662
        .byte "BLOCKS FREE.", 0
@end:   .word 0
directory_end:

; Any other name: 300 bytes for 0xC000, byte n being n * 7 + 3.
program:
        .word $C000
        .repeat 300, I
        .byte <(I * 7 + 3)
        .endrep
program_end:

nmi:
irq:    rti

.segment "VECTORS"
        .word nmi, reset, irq
