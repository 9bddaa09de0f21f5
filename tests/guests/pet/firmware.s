; Firmware for the PET. It sets the CRTC up for 25 rows of 40 positions of 8 lines, fills the screen with spaces but
; for a few characters in the top left, counts the first PIA's CB1 interrupts and scans the ten keyboard rows at each,
; and tries the 8096's banking register once from RAM, noting what each layout shows. A program loaded at 0x0401
; behind a BASIC line "SYS address" is called, once it is there.

PIA1       = $E810
VIA        = $E840
CRTC       = $E880
SCREEN     = $8000
BANKING    = $FFF0

TICKS      = $0340              ; two bytes, counted by the interrupt
ROWS       = $0350              ; the ten rows, 0 bits for keys down
TARGET     = $0360
CALLED     = $0362
SCRATCH    = $0364
SEEN       = $0380              ; what the banking routine read
PROGRAM    = $0401
MEMSIZ     = $34                ; the top of BASIC's memory, where C programs put their stack

.import __BANKING_LOAD__, __BANKING_RUN__, __BANKING_SIZE__

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$00
        sta MEMSIZ
        lda #$80
        sta MEMSIZ + 1
        ldx #13
@crtc:  stx CRTC
        lda crtc_registers,x
        sta CRTC + 1
        dex
        bpl @crtc
        lda #$20                ; spaces everywhere, 2 KB for the 80 columns
        ldx #0
@clear: sta SCREEN,x
        sta SCREEN + $100,x
        sta SCREEN + $200,x
        sta SCREEN + $300,x
        sta SCREEN + $400,x
        sta SCREEN + $500,x
        sta SCREEN + $600,x
        sta SCREEN + $700,x
        inx
        bne @clear
        ldx #4
@cells: lda cells,x
        ldy places,x
        sta SCREEN,y
        dex
        bpl @cells
        lda #$0C                ; CA2 low: the first character set
        sta VIA + 12
        lda #0
        sta TICKS
        sta TICKS + 1
        sta CALLED
        sta PIA1 + 1            ; the data direction registers
        sta PIA1 + 3
        lda #$0F
        sta PIA1                ; port A selects the row
        lda #$00
        sta PIA1 + 2            ; port B reads it
        lda #$04
        sta PIA1 + 1
        lda #$05                ; CB1 interrupts on its falling edge
        sta PIA1 + 3
        ldx #<__BANKING_SIZE__ - 1
@copy:  lda __BANKING_LOAD__,x
        sta __BANKING_RUN__,x
        dex
        bpl @copy
        jsr try_banking
        cli
        jmp wait_for_program

.include "sys_call.inc"

irq:    pha
        txa
        pha
        lda PIA1 + 2            ; acknowledges CB1
        inc TICKS
        bne @scan
        inc TICKS + 1
@scan:  ldx #9
@row:   stx PIA1
        lda PIA1 + 2
        sta ROWS,x
        dex
        bpl @row
        pla
        tax
        pla
nmi:    rti

chrout: rts

; R0 to R13: 40 positions of 25 rows of 8 lines, from address 0.
crtc_registers:
        .byte 49, 40, 41, 15, 39, 0, 25, 29, 0, 7, 0, 0, 0, 0

; Character 1, its reverse, character 2 and, on the second row, character 1 and the end of the first row of 80.
cells:  .byte 1, $81, 2, 1, 2
places: .byte 0, 1, 2, 40, 79

; Runs from RAM, as it takes the ROM away; the interrupts are off.
.segment "BANKING"
try_banking:
        lda #$80                ; expansion on: 0x8000 from block 0
        sta BANKING
        lda #$5A
        sta SCREEN
        lda SCREEN
        sta SEEN
        lda #$84                ; 0x8000 from block 1
        sta BANKING
        lda SCREEN
        sta SEEN + 1
        lda #$E0                ; the screen and the I/O chips show through
        sta BANKING
        lda SCREEN
        sta SEEN + 2
        lda VIA + 12
        sta SEEN + 3
        lda #$80                ; block 0 has RAM at the I/O chips' place
        sta BANKING
        lda VIA + 12
        sta SEEN + 4
        lda #$00
        sta BANKING
        lda SCREEN
        sta SEEN + 5
        lda #1                  ; where there is no banking, the first write reached the screen
        sta SCREEN
        rts

.segment "JUMPS"
        jmp chrout

.segment "VECTORS"
        .word nmi, reset, irq
