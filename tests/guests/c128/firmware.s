; The 8502's part of the C128 stand-in firmware. Started by the Z80, it reports in zero page (block 0 whatever the
; configuration) what it finds, away from where a program lies, of the MMU's blocks, common areas, presets and page relocation, then sets the VDC up
; for 80 columns with attributes, fills and copies its memory, and calls a program loaded at 0x1C01 behind a BASIC
; line "SYS address".
;   $80 the Z80's mark                $81 block 0 at $4000     $82 block 1 at $4000
;   $83 $3F00 with bottom common      $84 $4000 then           $85 block 0 at $F000 after a top-common write
;   $86 block 1 at $F000              $87 $FF00 after $FF03    $88 $FF03
;   $8A page 0 before the CR write    $8B page 0 after it      $8C the relocated stack's byte
;   $8D, $8E the VDC's data twice     $8F the VDC's status     $90 the update address's low byte after a copy
;   $9E 1 if the program returned     $9F $A5 once all is done but the program

MMU_CR  = $D500
MMU_PCR = $D501
MMU_MCR = $D505
MMU_RCR = $D506
MMU_P0L = $D507
MMU_P0H = $D508
MMU_P1L = $D509
MMU_P1H = $D50A
VDC     = $D600
VDC_DATA = $D601
PROGRAM = $1C01

ALL_RAM_0 = $0E                 ; I/O, RAM at $4000 and $8000, the system ROMs from $C000, block 0
ALL_RAM_1 = $4E                 ; the same in block 1
RAM_0     = $3E                 ; I/O and RAM only, block 0
RAM_1     = $7E                 ; the same in block 1
ROUTINE   = $0400
LOW       = $3F00               ; below 16 KB, and above the program at $1C01
PAGE_0    = $3E                 ; where page 0 and the stack move to
PAGE_1    = $3D

.segment "BIOS"
        .incbin "boot.bin"

.segment "EDITOR"
        .byte $ED

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda $1100
        sta $80

        ; Blocks 0 and 1 at $4000 and LOW.
        lda #ALL_RAM_0
        sta MMU_CR
        lda #$11
        sta $4000
        lda #$33
        sta LOW
        lda #ALL_RAM_1
        sta MMU_CR
        lda #$22
        sta $4000
        lda #$44
        sta LOW
        lda #ALL_RAM_0
        sta MMU_CR
        lda $4000
        sta $81
        lda #ALL_RAM_1
        sta MMU_CR
        lda $4000
        sta $82
        lda #$07                ; bottom common, 16 KB
        sta MMU_RCR
        lda LOW
        sta $83
        lda $4000
        sta $84
        lda #0
        sta MMU_RCR

        ; The top common area, tried from RAM that is common at the bottom: the ROMs make way for RAM there.
        lda #ALL_RAM_0
        sta MMU_CR
        ldx #top_common_end - top_common
:       lda top_common - 1,x
        sta ROUTINE - 1,x
        dex
        bne :-
        jsr ROUTINE

        ; A preset: writing $FF03 loads the third one.
        lda #ALL_RAM_0
        sta MMU_PCR + 2
        lda #0
        sta MMU_CR
        sta $FF03
        lda $FF00
        sta $87
        lda $FF03
        sta $88

        ; Page 0 moves only with the next CR write; the stack at once.
        lda #ALL_RAM_0
        sta MMU_CR
        lda #$66
        sta PAGE_0 * $100 + $80
        lda #0
        sta MMU_P0H
        lda #PAGE_0
        sta MMU_P0L
        ldx $80
        lda #ALL_RAM_0
        sta MMU_CR
        ldy $80
        lda #0
        sta MMU_P0L
        lda #ALL_RAM_0
        sta MMU_CR
        stx $8A
        sty $8B
        lda #0
        sta MMU_P1H
        lda #PAGE_1
        sta MMU_P1L
        lda #$77
        pha
        pla
        lda #1
        sta MMU_P1L
        lda PAGE_1 * $100 + $FF
        sta $8C

        jsr vdc_screen

        ; A program of BASIC's: call it at the address its SYS line gives.
wait:   lda PROGRAM + 4
        cmp #$9E                ; the SYS token
        bne done
        ldx #5
        lda #0
        sta $FB
        sta $FC
digit:  lda PROGRAM,x
        cmp #'0'
        bcc call
        cmp #'9' + 1
        bcs call
        and #$0F
        pha
        lda $FB                 ; times ten: (n * 4 + n) * 2
        ldy $FC
        asl $FB
        rol $FC
        asl $FB
        rol $FC
        clc
        adc $FB
        sta $FB
        tya
        adc $FC
        sta $FC
        asl $FB
        rol $FC
        pla
        clc
        adc $FB
        sta $FB
        bcc :+
        inc $FC
:       inx
        bne digit
call:   lda #$A5
        sta $9F
        jsr jump
        lda #ALL_RAM_0
        sta MMU_CR
        lda #1
        sta $9E
        jmp idle
done:   lda #$A5
        sta $9F
idle:   jmp idle

jump:   jmp ($00FB)

; Copied to ROUTINE and run there, in block 0 whichever block is selected.
top_common:
        lda #$0D                ; bottom and top common, 4 KB: from $F000
        sta MMU_RCR
        lda #RAM_1
        sta MMU_CR
        lda #$55
        sta $F000               ; into block 0
        lda #$05                ; bottom common only
        sta MMU_RCR
        lda $F000               ; block 1's, never written
        sta $86
        lda #RAM_0
        sta MMU_CR
        lda $F000
        sta $85
        lda #ALL_RAM_0
        sta MMU_CR
        lda #0
        sta MMU_RCR
        rts
top_common_end:

; ---- The VDC.

.proc vdc_write                 ; register X = A
        stx VDC
        sta VDC_DATA
        rts
.endproc

.proc vdc_address               ; the update address = A (high), Y (low)
        ldx #18
        jsr vdc_write
        tya
        ldx #19
        jmp vdc_write
.endproc

.proc vdc_screen
        ldy #0
setup:  ldx setup_registers,y
        lda setup_values,y
        jsr vdc_write
        iny
        cpy #setup_values - setup_registers
        bne setup

        ; Glyph 1 is the left half of its cell, glyph 2 every other dot: a byte and seven more by the fill.
        lda #$20
        ldy #$10
        jsr vdc_address
        lda #$F0
        ldx #31
        jsr vdc_write
        lda #7
        ldx #30
        jsr vdc_write
        lda #$20
        ldy #$20
        jsr vdc_address
        lda #$AA
        ldx #31
        jsr vdc_write
        lda #7
        ldx #30
        jsr vdc_write

        ; Row 0: 80 cells of glyph 1, cell 5 glyph 2.
        lda #0
        tay
        jsr vdc_address
        lda #1
        ldx #31
        jsr vdc_write
        lda #79
        ldx #30
        jsr vdc_write
        lda #0
        ldy #5
        jsr vdc_address
        lda #2
        ldx #31
        jsr vdc_write

        ; Row 2 is a copy of row 0.
        lda #0
        ldy #160
        jsr vdc_address
        lda #0
        ldx #32
        jsr vdc_write
        ldx #33
        jsr vdc_write
        lda #$80
        ldx #24
        jsr vdc_write
        lda #80
        ldx #30
        jsr vdc_write
        ldx #19
        stx VDC
        lda VDC_DATA
        sta $90

        ; The attributes: dark blue behind yellow, 2 KB from $0800.
        lda #0
        ldx #24
        jsr vdc_write
        lda #$08
        ldy #0
        jsr vdc_address
        lda #$2D
        ldx #31
        jsr vdc_write
        ldy #8
fill:   lda #0
        ldx #30
        jsr vdc_write
        dey
        bne fill

        ; The copied glyph 2, read twice, and the status.
        lda #0
        ldy #165
        jsr vdc_address
        ldx #31
        stx VDC
        lda VDC_DATA
        sta $8D
        lda VDC_DATA
        sta $8E
        lda VDC
        sta $8F
        rts

setup_registers:
        .byte 0, 1, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 20, 21, 25, 26, 27, 28
setup_values:
        .byte 126, 80, 32, 0, 25, 7, $06, 7, 0, 0, 0, 90, $08, 0, $40, $0B, 0, $20
.endproc

nmi:
irq:    rti

.segment "JUMPS"
        .res $FFFA - $FF05, $60         ; every KERNAL entry returns at once

.segment "VECTORS"
        .word nmi, reset, irq
