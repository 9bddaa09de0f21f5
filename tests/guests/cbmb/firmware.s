; Firmware for the CBM-II. It reads the model from TPI 1's port C, sets up the 6845 (the 600 and 700) or the VIC-II
; (the P500) and fills the screen with spaces but for a few characters in the top left; stores in banks 1 and 5
; through the 6509's indirect bank and runs a few instructions in bank 1 through its execution bank, noting what it
; reads back; lets TPI 0 latch the 50 Hz input I0 and the CIA's timer on I2 with interrupts off, and notes the order
; in which the interrupt register gives them up; then counts the 50 Hz interrupts and scans the keyboard at each. A
; program in bank 0 with a BASIC line that holds SYS is started as its BASIC lines would start it: with SEI, LDA #0,
; STA 0 placed at 0x0100 of bank 15 and called.

EXECUTION  = $00                ; the 6509's bank registers
INDIRECT   = $01
SCREEN     = $D000
COLOR      = $D400
CRTC       = $D800
VIC        = $D800
CIA        = $DC00
TPI0       = $DE00
TPI1       = $DF00

POINTER    = $F0                ; two bytes
TICKS      = $0340              ; two bytes, counted by the interrupt
ROWS       = $0350              ; for each row, the A lines and then the B lines read, 0 bits for keys down
MODEL      = $035C              ; TPI 1's port C with every bit an input
SEEN       = $0380              ; bank 1, bank 5, and what bank 1's code stored
ORDER      = $0390              ; the first four values of TPI 0's interrupt register
ORDERED    = $038F              ; how many of them
STUB       = $0100              ; where BASIC's lines would put the program's first instructions
PROGRAM    = $0003              ; in bank 0

.import __HOP_LOAD__, __HOP_RUN__, __HOP_SIZE__

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$0F
        sta INDIRECT
        lda #0
        sta TPI1 + 5            ; port C all inputs
        sta ORDERED
        sta TICKS
        sta TICKS + 1
        lda TPI1 + 2
        sta MODEL
        and #$C0
        cmp #$C0
        beq @vic
        ldx #13                 ; 80 columns of 25 rows, 8 lines on a 600, 14 on a 700
@crtc:  stx CRTC
        lda crtc_registers,x
        cpx #9
        bne @set
        bit MODEL
        bpl @set
        lda #13
@set:   sta CRTC + 1
        dex
        bpl @crtc
        jmp @clear
@vic:   ldx #vic_count - 1
@vic1:  ldy vic_registers,x
        lda vic_values,x
        sta VIC,y
        dex
        bpl @vic1
@clear: lda #$20                ; spaces everywhere, 2 KB, which the P500's colour RAM follows
        ldx #0
@fill:  sta SCREEN,x
        sta SCREEN + $100,x
        sta SCREEN + $200,x
        sta SCREEN + $300,x
        sta SCREEN + $400,x
        sta SCREEN + $500,x
        sta SCREEN + $600,x
        sta SCREEN + $700,x
        inx
        bne @fill
        ldx #4
@cells: lda cells,x
        ldy places,x
        sta SCREEN,y
        dex
        bpl @cells
        lda MODEL
        and #$C0
        cmp #$C0
        bne @banks
        lda #1                  ; white characters on the P500
        ldx #0
@color: sta COLOR,x
        sta COLOR + $100,x
        sta COLOR + $200,x
        sta COLOR + $300,x
        inx
        bne @color

@banks:
        jsr try_banks
        jsr try_interrupts

        lda #0                  ; the keyboard: port C selects a row, ports A and B read it
        sta TPI1 + 3
        sta TPI1 + 4
        lda #$3F
        sta TPI1 + 5
        cli

; Waits for a program in bank 0 whose first line holds SYS.
wait:   lda #0
        sta INDIRECT
        lda #<PROGRAM
        sta POINTER
        lda #>PROGRAM
        sta POINTER + 1
        ldy #0
@find:  lda (POINTER),y
        cmp #$9E
        beq @found
        iny
        cpy #$50
        bne @find
        jmp wait
@found: lda #$0F
        sta INDIRECT
        ldx #4
@stub:  lda stub,x
        sta STUB,x
        dex
        bpl @stub
        jsr STUB
        jmp wait

; Stores 0x5A at 0x2000 of bank 1 and 0xA5 there in bank 5, reads both back, and runs code in bank 1.
try_banks:
        lda #<$2000
        sta POINTER
        lda #>$2000
        sta POINTER + 1
        ldy #0
        lda #1
        sta INDIRECT
        lda #$5A
        sta (POINTER),y
        lda #5
        sta INDIRECT
        lda #$A5
        sta (POINTER),y
        lda #1
        sta INDIRECT
        lda (POINTER),y
        sta SEEN
        lda #5
        sta INDIRECT
        lda (POINTER),y
        sta SEEN + 1
        ldx #<__HOP_SIZE__ - 1  ; the way into bank 1, in bank 15's RAM
@copy:  lda __HOP_LOAD__,x
        sta __HOP_RUN__,x
        dex
        bpl @copy
        lda #1                  ; and what runs there, in bank 1 just behind it
        sta INDIRECT
        lda #<(__HOP_RUN__ + 4)
        sta POINTER
        lda #>(__HOP_RUN__ + 4)
        sta POINTER + 1
        ldy #7
@away:  lda in_bank_1,y
        sta (POINTER),y
        dey
        bpl @away
        jsr __HOP_RUN__
        lda #$10
        sta POINTER
        lda #0
        sta POINTER + 1
        ldy #0
        lda (POINTER),y
        sta SEEN + 2
        lda #$0F
        sta INDIRECT
        rts

; Both inputs latched before the processor may take either: the interrupt register gives up I2 first.
try_interrupts:
        lda #$05                ; I0 and I2
        sta TPI0 + 5
        lda #$23                ; interrupt mode with priority, CA low: the first character set
        sta TPI0 + 6
        lda #0
        sta CIA + 5
        lda #$40
        sta CIA + 4             ; 64 counts
        lda #$81
        sta CIA + 13            ; timer A interrupts
        lda #$19
        sta CIA + 14            ; start it once
@high:  lda TPI0 + 2            ; a fall of I0
        and #$01
        beq @high
@low:   lda TPI0 + 2
        and #$01
        bne @low
        rts

irq:    pha
        txa
        pha
        tya
        pha
        lda TPI0 + 7
        ldx ORDERED
        cpx #4
        bcs @which
        sta ORDER,x
        inc ORDERED
@which: tax
        and #$04
        beq @tick
        lda CIA + 13            ; acknowledges the timer
@tick:  txa
        and #$01
        beq @done
        inc TICKS
        bne @scan
        inc TICKS + 1
@scan:  ldx #5
@row:   lda row_select,x
        sta TPI1 + 2
        txa
        asl a
        tay
        lda TPI1
        sta ROWS,y
        lda TPI1 + 1
        sta ROWS + 1,y
        dex
        bpl @row
@done:  pla
        tay
        pla
        tax
        pla
nmi:    rti

; R0 to R13: 80 positions of 25 rows of 8 lines, from address 0, the cursor off.
crtc_registers:
        .byte 126, 80, 100, 15, 31, 6, 25, 28, 0, 7, $20, 0, 0, 0

; Text mode, the screen at 0x1000 (the video RAM), the characters at 0x0000 (the ROM), a blue border on black.
vic_registers:
        .byte $11, $16, $18, $20, $21
vic_values:
        .byte $1B, $08, $40, $06, $00
vic_count = * - vic_values

; Character 1, its reverse, character 2 and, on the second row, character 1 and the end of the first row of 80.
cells:  .byte 1, $81, 2, 1, 2
places: .byte 0, 1, 2, 80, 79

row_select:
        .byte $3E, $3D, $3B, $37, $2F, $1F

stub:   .byte $78, $A9, $00, $85, EXECUTION

; Stores 0x77 at 0x10 of bank 1 and comes back to bank 15, just behind the way out.
in_bank_1:
        lda #$77
        sta $10
        lda #$0F
        sta EXECUTION

; Runs from bank 15's RAM: the way into bank 1, and back.
.segment "HOP"
        lda #1
        sta EXECUTION
        .res 8, $EA             ; bank 1's code runs here
        rts

; A program that goes back to bank 15 stores the bank here and returns from the stack it left.
.segment "RETURN"
        sta EXECUTION
        rts
        nop

.segment "VECTORS"
        .word nmi, reset, irq
