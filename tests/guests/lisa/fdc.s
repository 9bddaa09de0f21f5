; The floppy processor's ROM, of our own. It finds the IWM on either board, then waits for a command in the mailbox
; that it shares with the 68000: read a sector of the 400 KB disk into the shared RAM, decoding its GCR and checking
; its sums, or write one from there, or set the drive's speed twice and count the tachometer's pulses at each. When it
; is done it raises the 68000's floppy interrupt until the 68000 answers.

; Zero page.
IWM     = $00           ; the I/O block: $0400 on the Lisa 2, $0800 on the Lisa 2/10
C1      = $02           ; the three running sums of a sector
C2      = $03
C3      = $04
HIGH    = $05
X1      = $06
X2      = $07
X3      = $08
PTR     = $09           ; the next byte of the record
GROUPS  = $0B
TRIES   = $0C
WANT_T  = $0E
WANT_S  = $0F
LAST    = $10
TEMP    = $11
SAVE_X  = $12
COUNT   = $14           ; changes of the tachometer's line
LOOPS   = $16
TACH    = $18

; The shared RAM.
TAGS    = $01C0         ; a sector's 12 tag bytes,
DATA    = $0200         ; and its 512 data bytes
COMMAND = $01E0         ; 1 read, 2 write, bit 7 to leave the motor on, bit 6 to raise SEL first, 3 count the
                        ; tachometer; 0 once done
TRACK   = $01E1
SECTOR  = $01E2
STATUS  = $01E3         ; 0 good, 1 no address field, 2 no data field, 3 bad sums, 4 a byte that no value has
READY   = $01E4         ; $5A once the ROM runs
ACK     = $01E5         ; the 68000 has seen the interrupt
SLOW    = $01E6         ; the tachometer's changes at 238 revolutions a minute,
FAST    = $01E8         ; and at 569

; The IWM's addresses, touched to set or clear its lines.
MOTOR_ON  = $09
DRIVE_2   = $0B
Q6_LOW    = $0C
Q6_HIGH   = $0D
Q7_LOW    = $0E
Q7_HIGH   = $0F
LSTRB_LOW = $06
LSTRB_HIGH = $07
FDIR_LOW  = $1E         ; the control lines of the I/O block
FDIR_HIGH = $1F
DIAG_HIGH = $1D         ; shown to the 68000 by VIA 1
SPEED_LOW = $16         ; the Lisa 2's speed line, which shifts in phase 0 as it rises
SPEED_HIGH = $17
SEL_HIGH  = $1B         ; the Lisa 2/10's SEL line
SPEED_REGISTER = $20    ; the Lisa 2/10's speed
MOTOR_OFF_LINE = $08

; Drive registers, as CA2 CA1 CA0.
STEP_IN   = %000
STEP_OUT  = %100
STEP      = %001
MOTOR     = %010
MOTOR_OFF = %110
LOWER_HEAD = %100

.macro touch offset
        ldy #offset
        lda (IWM),y
.endmacro

.segment "CODE"

reset:
        sei
        cld
        ldx #$FF
        txs
        lda #0
        sta COMMAND
        sta STATUS
        sta ACK
        sta IWM
        ; The IWM's status register shows its mode, $1F after a reset, where the board puts it.
        lda #$04
        sta IWM+1
        touch Q6_HIGH
        touch Q7_LOW
        and #$1F
        bne found
        lda #$08
        sta IWM+1
found:
        touch Q6_LOW
        touch DIAG_HIGH
        lda #$5A
        sta READY
idle:
        lda COMMAND
        beq idle
        cmp #3
        bne :+
        jsr speed_job
        jmp :++
:       jsr disk_job
:       lda #0
        sta COMMAND
        touch FDIR_HIGH
wait_ack:
        lda ACK
        beq wait_ack
        touch FDIR_LOW
        lda #0
        sta ACK
        jmp idle

; ---- The drive.

; A = CA2 CA1 CA0 in bits 2 to 0.
set_lines:
        sta TEMP
        ldy #0
        lsr TEMP
        bcc :+
        iny
:       lda (IWM),y
        ldy #2
        lsr TEMP
        bcc :+
        iny
:       lda (IWM),y
        ldy #4
        lsr TEMP
        bcc :+
        iny
:       lda (IWM),y
        rts

command:
        jsr set_lines
        touch LSTRB_HIGH
        touch LSTRB_LOW
        rts

; Returns the status register, the sense line in bit 7.
sense:
        jsr set_lines
        touch Q6_HIGH
        touch Q7_LOW
        pha
        touch Q6_LOW
        pla
        rts

read_byte:
        touch Q6_LOW
        rts

disk_job:
        lda #0
        sta STATUS
        touch MOTOR_ON
        touch DRIVE_2
        touch Q7_LOW
        touch Q6_LOW
        lda #MOTOR
        jsr command
        ; Out to cylinder 0, then in to the track.
        lda #STEP_OUT
        jsr command
        ldx #80
:       lda #STEP
        jsr command
        dex
        bne :-
        lda #STEP_IN
        jsr command
        ldx TRACK
        beq :++
:       lda #STEP
        jsr command
        dex
        bne :-
:       lda COMMAND
        and #$40
        beq :+
        touch SEL_HIGH          ; on the Lisa 2/10 the head sense below then selects the upper head
:       lda #LOWER_HEAD
        jsr sense
        lda COMMAND
        and #$3F
        cmp #2
        beq :+
        jsr read_sector
        jmp :++
:       jsr write_sector
:       lda COMMAND
        bmi :+
        lda #MOTOR_OFF
        jsr command
:       rts

; ---- The drive's speed, set by either board's way and seen on the tachometer.

; A = the value for the speed register; phase 0 is already what the speed line shifts in.
set_speed:
        ldy #SPEED_REGISTER
        sta (IWM),y
        ldx #8
:       touch SPEED_LOW
        touch SPEED_HIGH
        dex
        bne :-
        rts

; COUNT = the changes of the tachometer's line over 32,768 looks at it.
count_tach:
        lda #0
        sta COUNT
        sta COUNT+1
        sta LOOPS
        lda #$80
        sta LOOPS+1
        lda #%011               ; with SEL high: the tachometer
        jsr set_lines
        touch Q6_HIGH
        touch Q7_LOW
        and #$80
        sta TACH
tach_loop:
        touch Q7_LOW
        and #$80
        cmp TACH
        beq :+
        sta TACH
        inc COUNT
        bne :+
        inc COUNT+1
:       dec LOOPS
        bne tach_loop
        dec LOOPS+1
        bne tach_loop
        touch Q6_LOW
        rts

speed_job:
        touch MOTOR_ON
        touch DRIVE_2
        touch SEL_HIGH
        lda IWM+1
        cmp #$04
        bne :+
        touch MOTOR_OFF_LINE    ; the Lisa 2's SEL follows the IWM's enable, and its drive stays on
:       lda #%001
        jsr set_lines
        lda #$FF                ; 238 revolutions a minute
        jsr set_speed
        jsr count_tach
        lda COUNT
        sta SLOW
        lda COUNT+1
        sta SLOW+1
        lda #%000
        jsr set_lines
        lda #$00                ; 569
        jsr set_speed
        jsr count_tach
        lda COUNT
        sta FAST
        lda COUNT+1
        sta FAST+1
        rts

; Carry clear once the address field of the wanted sector has gone by.
find_address:
        lda TRACK
        and #$3F
        tax
        lda disk_bytes,x
        sta WANT_T
        ldx SECTOR
        lda disk_bytes,x
        sta WANT_S
        lda #0
        sta TRIES
        lda #$60
        sta TRIES+1
next_try:
        lda TRIES
        bne :+
        lda TRIES+1
        beq not_found
        dec TRIES+1
:       dec TRIES
        jsr read_byte
        cmp #$D5
        bne next_try
        jsr read_byte
        cmp #$AA
        bne next_try
        jsr read_byte
        cmp #$96
        bne next_try
        jsr read_byte
        cmp WANT_T
        bne next_try
        jsr read_byte
        cmp WANT_S
        bne next_try
        jsr read_byte           ; the side,
        jsr read_byte           ; the format
        jsr read_byte           ; and the sum
        jsr read_byte
        cmp #$DE
        bne next_try
        jsr read_byte
        cmp #$AA
        bne next_try
        clc
        rts
not_found:
        lda #1
        sta STATUS
        sec
        rts

; ---- The record in the shared RAM: the tags, then the data.

ptr_reset:
        lda #<TAGS
        sta PTR
        lda #>TAGS
        sta PTR+1
        rts

advance:
        inc PTR
        bne :+
        inc PTR+1
:       lda PTR
        cmp #<(TAGS + 12)
        bne :+
        lda PTR+1
        cmp #>(TAGS + 12)
        bne :+
        lda #<DATA
        sta PTR
        lda #>DATA
        sta PTR+1
:       rts

; Both keep A and the carry.
store:
        php
        pha
        ldy #0
        sta (PTR),y
        jsr advance
        pla
        plp
        rts

load:
        php
        ldy #0
        lda (PTR),y
        pha
        jsr advance
        pla
        plp
        rts

; ---- Reading.

; A = the value of the next disk byte.
read_value:
        jsr read_byte
        ldx #63
:       cmp disk_bytes,x
        beq :+
        dex
        bpl :-
        lda #4
        sta STATUS
        ldx #0
:       txa
        rts

; X1, X2 and X3 get their top bits from HIGH.
spread_high:
        lda HIGH
        asl a
        asl a
        and #$C0
        ora X1
        sta X1
        lda HIGH
        asl a
        asl a
        asl a
        asl a
        and #$C0
        ora X2
        sta X2
        lda HIGH
        asl a
        asl a
        asl a
        asl a
        asl a
        asl a
        ora X3
        sta X3
        rts

; The first two bytes of a group, undone with the sums; leaves the carry that goes into C1.
undo_two:
        lda C1
        cmp #$80
        rol a
        sta C1
        lda X1
        eor C1
        jsr store
        adc C3
        sta C3
        lda X2
        eor C3
        jsr store
        adc C2
        sta C2
        rts

read_sector:
        jsr find_address
        bcc :+
        rts
:       ldx #40
:       jsr read_byte
        cmp #$D5
        beq :+
        dex
        bne :-
        jmp no_data
:       jsr read_byte
        cmp #$AA
        bne :+
        jsr read_byte
        cmp #$AD
        beq :++
:       jmp no_data
:       jsr read_byte           ; the sector's number again
        jsr ptr_reset
        lda #0
        sta C1
        sta C2
        sta C3
        lda #174
        sta GROUPS
group:
        jsr read_value
        sta HIGH
        jsr read_value
        sta X1
        jsr read_value
        sta X2
        jsr read_value
        sta X3
        jsr spread_high
        jsr undo_two
        lda X3
        eor C2
        jsr store
        adc C1
        sta C1
        dec GROUPS
        beq :+
        jmp group
:
        ; The last group holds two bytes.
        jsr read_value
        sta HIGH
        jsr read_value
        sta X1
        jsr read_value
        sta X2
        lda #0
        sta X3
        jsr spread_high
        jsr undo_two
        ; The sums.
        jsr sums_high
        sta TEMP
        jsr read_value
        cmp TEMP
        bne bad_sums
        jsr read_value
        sta TEMP
        lda C3
        and #$3F
        cmp TEMP
        bne bad_sums
        jsr read_value
        sta TEMP
        lda C2
        and #$3F
        cmp TEMP
        bne bad_sums
        jsr read_value
        sta TEMP
        lda C1
        and #$3F
        cmp TEMP
        bne bad_sums
        rts
bad_sums:
        lda #3
        sta STATUS
        rts
no_data:
        lda #2
        sta STATUS
        rts

; A = the top two bits of C1, C2 and C3 as the first value of the sums: C3's in bits 5-4, C1's in bits 1-0.
sums_high:
        lda C3
        and #$C0
        lsr a
        lsr a
        sta HIGH
        lda C2
        and #$C0
        lsr a
        lsr a
        lsr a
        lsr a
        ora HIGH
        sta HIGH
        lda C1
        and #$C0
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        ora HIGH
        rts

; ---- Writing.

put_byte:
        ldy #Q7_HIGH
        sta (IWM),y
        rts

; A = a value of 0 to 63.
put_value:
        stx SAVE_X
        tax
        lda disk_bytes,x
        ldx SAVE_X
        jmp put_byte

write_sector:
        jsr find_address
        bcc :+
        rts
:       touch Q6_HIGH
        ldx #0
:       lda data_prologue,x
        jsr put_byte
        inx
        cpx #10
        bne :-
        ldx SECTOR
        lda disk_bytes,x
        jsr put_byte
        jsr ptr_reset
        lda #0
        sta C1
        sta C2
        sta C3
        sta LAST
        lda #174
        sta GROUPS
encode:
        lda C1
        cmp #$80
        rol a
        sta C1
        jsr load
        tax
        eor C1
        sta X1
        txa
        adc C3
        sta C3
        jsr load
        tax
        eor C3
        sta X2
        txa
        adc C2
        sta C2
        lda #0
        sta X3
        lda LAST
        bne :+
        jsr load
        tax
        eor C2
        sta X3
        txa
        adc C1
        sta C1
:       lda X1
        and #$C0
        lsr a
        lsr a
        sta HIGH
        lda X2
        and #$C0
        lsr a
        lsr a
        lsr a
        lsr a
        ora HIGH
        sta HIGH
        lda X3
        and #$C0
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        ora HIGH
        jsr put_value
        lda X1
        and #$3F
        jsr put_value
        lda X2
        and #$3F
        jsr put_value
        lda LAST
        bne encoded
        lda X3
        and #$3F
        jsr put_value
        dec GROUPS
        beq :+
        jmp encode
:
        lda #1
        sta LAST
        jmp encode
encoded:
        jsr sums_high
        jsr put_value
        lda C3
        and #$3F
        jsr put_value
        lda C2
        and #$3F
        jsr put_value
        lda C1
        and #$3F
        jsr put_value
        lda #$DE
        jsr put_byte
        lda #$AA
        jsr put_byte
        lda #$FF
        jsr put_byte
        touch Q7_LOW
        touch Q6_LOW
        rts

nothing:
        rti

.segment "RODATA"

; The 64 disk bytes of the 6-and-2 code.
disk_bytes:
        .byte $96, $97, $9A, $9B, $9D, $9E, $9F, $A6, $A7, $AB, $AC, $AD, $AE, $AF, $B2, $B3
        .byte $B4, $B5, $B6, $B7, $B9, $BA, $BB, $BC, $BD, $BE, $BF, $CB, $CD, $CE, $CF, $D3
        .byte $D6, $D7, $D9, $DA, $DB, $DC, $DD, $DE, $DF, $E5, $E6, $E7, $E9, $EA, $EB, $EC
        .byte $ED, $EE, $EF, $F2, $F3, $F4, $F5, $F6, $F7, $F9, $FA, $FB, $FC, $FD, $FE, $FF

; The gap's self-synchronising bytes, then the data field's mark.
data_prologue:
        .byte $FF, $FF, $3F, $CF, $F3, $FC, $FF, $D5, $AA, $AD

.segment "VECTORS"
        .word nothing, reset, nothing
