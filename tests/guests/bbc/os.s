; An operating system of our own for the BBC Micro, in place of its 16 KB OS ROM at 0xC000. It shows a screen of
; eight colour bars in mode 2, then a mode 4 pattern from frame 50 and a teletext page from frame 100; it counts
; the vertical syncs and the keyboard's interrupts and reads the X key once a frame, and while it is held gives the
; video ULA its control register again at each sync; it plays a tone of 4 MHz / (32 x 0x100) on the sound chip; it
; reads track 2 sector 5 of drive 0 and writes track 3 sector 4 through whichever disc controller the machine has;
; and on a second processor it sends a byte through the Tube and takes its answer.

SHEILA_CRTC_ADDRESS = $FE00
SHEILA_CRTC_DATA = $FE01
ULA_CONTROL = $FE20
ULA_PALETTE = $FE21
VIA_B = $FE40
VIA_A = $FE41
VIA_DDRB = $FE42
VIA_DDRA = $FE43
VIA_PCR = $FE4C
VIA_IFR = $FE4D
VIA_IER = $FE4E
FDC_STATUS = $FE80             ; the 8271's command and status
FDC_PARAMETER = $FE81          ; its parameter and result
FDC_DATA = $FE84
WD_CONTROL = $FE80             ; the WD1770's drive control latch
WD_STATUS = $FE84              ; its command and status
WD_TRACK = $FE85
WD_SECTOR = $FE86
WD_DATA = $FE87
TUBE_R1STAT = $FEE0
TUBE_R1DATA = $FEE1
TUBE_R4DATA = $FEE7

; Page zero.
frames = $70                   ; two bytes: vertical syncs
keyscans = $72                 ; two bytes: interrupts of the keyboard's scan
x_answer = $74                 ; the keyboard's answer to column 2 row 4, X
phase = $75                    ; 0 mode 2, 1 mode 4, 2 teletext
pointer = $76                  ; two bytes
disc_nmis = $80                ; NMIs from the disc controller
disc_index = $81               ; the next byte of the sector
disc_result = $83              ; the 8271's result or the WD1770's last status
disc_writing = $84             ; the NMIs move bytes out of the buffer
disc_done = $85                ; one more each time a command ends
tube_answer = $86
controller = $87               ; 1 the 8271, 2 the WD1770, 0 none
ula_control = $88              ; what the video ULA's control register was last given

read_buffer = $0E00            ; track 2 sector 5 lands here
write_buffer = $0F00           ; what goes to track 3 sector 4

.segment "CODE"

reset:
        sei
        cld
        ldx #$FF
        txs
        lda #0
        tax
clear:  sta $00,x              ; page zero and the disc's buffers
        sta read_buffer,x
        inx
        bne clear
        txa
fill:   sta write_buffer,x     ; 0, 3, 6, ...
        clc
        adc #3
        inx
        bne fill

        ; The system VIA: port B drives the latch, port A the slow bus; CA1 (vertical sync) falls, CA2 (keyboard)
        ; rises.
        lda #$0F
        sta VIA_DDRB
        lda #$FF
        sta VIA_DDRA
        ldx #7
latch:  txa                    ; every latch bit to 1
        ora #$08
        sta VIA_B
        dex
        bpl latch
        lda #$04
        sta VIA_PCR
        lda #$7F
        sta VIA_IFR
        sta VIA_IER
        lda #$83               ; CA1 and CA2
        sta VIA_IER

        ; Silence, then tone 1 at period 0x100 and full volume.
        lda #$9F
        jsr sound
        lda #$BF
        jsr sound
        lda #$DF
        jsr sound
        lda #$FF
        jsr sound
        lda #$80               ; tone 1, period bits 3-0: 0
        jsr sound
        lda #$10               ; period bits 9-4: 0x10
        jsr sound
        lda #$90               ; tone 1 at full volume
        jsr sound

        jsr mode_2
        jsr start_disc
        jsr tube
        cli

main:   lda frames+1
        bne late
        lda frames
        cmp #50
        bcc main
        cmp #100
        bcs teletext
        lda phase
        bne main
        jsr mode_4
        jmp main
teletext:
        lda phase
        cmp #2
        beq main
late:   lda phase
        cmp #2
        beq main
        jsr mode_7
        jmp main

; ---- The slow bus.

; Writes A to the sound chip: onto the bus, then latch bit 0 low and high again.
sound:  pha
        lda #$FF
        sta VIA_DDRA
        pla
        sta VIA_A
        lda #$00
        sta VIA_B
        nop
        nop
        lda #$08
        sta VIA_B
        rts

; Asks the keyboard about X: latch bit 3 low, the key's row and column on the bus, bit 7 back; then the scan resumes.
read_x: lda #$7F
        sta VIA_DDRA
        lda #$03
        sta VIA_B
        lda #$42
        sta VIA_A
        lda VIA_A
        sta x_answer
        lda #$0B
        sta VIA_B
        rts

; ---- Interrupts.

irq:    pha
        lda VIA_IFR
        and #$02
        beq not_sync
        sta VIA_IFR
        inc frames
        bne synced
        inc frames+1
synced: jsr read_x
        bit x_answer           ; while X is held, the ULA's control again, as an OS does at a sync to flash its
        bpl not_sync           ; colours, so that every frame is drawn
        lda ula_control
        sta ULA_CONTROL
not_sync:
        lda VIA_IFR
        and #$01
        beq done_irq
        sta VIA_IFR
        inc keyscans
        bne done_irq
        inc keyscans+1
done_irq:
        pla
        rti

; The disc controllers: a data request moves a byte, anything else ends the command.
nmi:    pha
        txa
        pha
        lda controller
        beq nmi_done           ; the WD1770's reset, before the disc is started
        inc disc_nmis
        cmp #2
        beq wd_nmi
        lda FDC_STATUS
        and #$04
        beq fdc_end
        ldx disc_index
        lda disc_writing
        bne fdc_out
        lda FDC_DATA
        sta read_buffer,x
        inc disc_index
        jmp nmi_done
fdc_out:
        lda write_buffer,x
        sta FDC_DATA
        inc disc_index
        jmp nmi_done
fdc_end:
        lda FDC_PARAMETER
        sta disc_result
        jsr disc_next
        jmp nmi_done
wd_nmi: lda WD_STATUS
        tax
        and #$02
        beq wd_end
        txa
        and #$01
        beq wd_end
        ldx disc_index
        lda disc_writing
        bne wd_out
        lda WD_DATA
        sta read_buffer,x
        inc disc_index
        jmp nmi_done
wd_out: lda write_buffer,x
        sta WD_DATA
        inc disc_index
        jmp nmi_done
wd_end: stx disc_result
        jsr disc_next
nmi_done:
        pla
        tax
        pla
        rti

; ---- The discs.

; Which controller answers at 0xFE80: the 8271's status reads 0 when idle, the WD1770's latch reads 0xFF.
start_disc:
        lda FDC_STATUS
        cmp #$FF
        beq start_wd
        cmp #$00
        bne no_disc
        ; Non-DMA mode, the drive's motor on, then a seek to track 0, which ends with an NMI.
        lda #$7A
        ldx #$17
        ldy #$C1
        jsr fdc_2
        lda #$7A
        ldx #$23
        ldy #$48
        jsr fdc_2
        lda #1
        sta controller
        lda #$69
        sta FDC_STATUS
        lda #0
        sta FDC_PARAMETER
no_disc:
        rts

; Writes special register X with Y, and waits for the controller.
fdc_2:  sta FDC_STATUS
        stx FDC_PARAMETER
        sty FDC_PARAMETER
wait:   lda FDC_STATUS
        bmi wait
        rts

; The WD1770: drive 0, side 0, single density; the restore of its reset has ended by now, so a seek to track 2
; comes first. Its status read takes back the reset's interrupt request.
start_wd:
        lda WD_STATUS
        lda #$29
        sta WD_CONTROL
        lda #2
        sta controller
        lda #2
        sta WD_DATA
        lda #$10
        sta WD_STATUS
        rts

; What follows the end of a command. The 8271: the seek, then reading track 2 sector 5 and writing track 3 sector 4,
; 256 bytes each. The WD1770: the seek to track 2, reading sector 5, a seek to track 3, writing sector 4.
disc_next:
        inc disc_done
        lda #0
        sta disc_index
        lda controller
        cmp #2
        beq wd_next
        lda disc_done
        cmp #1
        beq fdc_read
        cmp #2
        beq fdc_write
        rts
fdc_read:
        lda #$53               ; read data, drive 0
        ldx #2
        ldy #5
        jmp fdc_3
fdc_write:
        lda #1
        sta disc_writing
        lda #$4B               ; write data, drive 0
        ldx #3
        ldy #4
fdc_3:  sta FDC_STATUS
        stx FDC_PARAMETER
        sty FDC_PARAMETER
        lda #$21               ; one sector of 256 bytes
        sta FDC_PARAMETER
        rts
wd_next:
        lda disc_done
        cmp #1
        beq wd_read
        cmp #2
        beq wd_seek_3
        cmp #3
        beq wd_write
        rts
wd_read:
        lda #5
        sta WD_SECTOR
        lda #$80
        sta WD_STATUS
        rts
wd_seek_3:
        lda #3
        sta WD_DATA
        lda #$10
        sta WD_STATUS
        rts
wd_write:
        lda #1
        sta disc_writing
        lda #4
        sta WD_SECTOR
        lda #$A0
        sta WD_STATUS
        rts

; ---- The Tube: R1STAT reads 0x7F on a second processor that has sent nothing yet.
tube:   lda TUBE_R1STAT
        cmp #$7F
        bne no_tube
        lda #$5A
        sta TUBE_R4DATA
answer: lda TUBE_R1STAT
        bpl answer
        lda TUBE_R1DATA
        sta tube_answer
no_tube:
        rts

; ---- The screens.

; Writes the 6845's registers from the table at (pointer), 14 of them.
crtc:   ldy #0
crtc_next:
        sty SHEILA_CRTC_ADDRESS
        lda (pointer),y
        sta SHEILA_CRTC_DATA
        iny
        cpy #14
        bne crtc_next
        rts

; The screen size on latch bits 4 (C0) and 5 (C1): X and Y are the bits' latch writes.
screen_size:
        stx VIA_B
        sty VIA_B
        rts

; The logical colours show physical colour (logical AND 7).
palette:
        ldx #0
palette_next:
        txa
        asl
        asl
        asl
        asl
        sta pointer
        txa
        and #7
        eor #7
        ora pointer
        sta ULA_PALETTE
        inx
        cpx #16
        bne palette_next
        rts

; Mode 2: 20 KB at 0x3000; C1 C0 = 1 0. Eight bars of colours 0-7, each ten characters wide, over all 32 rows.
mode_2: lda #$F4
        sta ULA_CONTROL
        sta ula_control
        lda #<mode_2_crtc
        sta pointer
        lda #>mode_2_crtc
        sta pointer+1
        jsr crtc
        ldx #$04               ; C0 = 0
        ldy #$0D               ; C1 = 1
        jsr screen_size
        jsr palette
        lda #$00
        sta pointer
        lda #$30
        sta pointer+1
        ; 32 rows of 80 characters of 8 bytes: the bar is the character's column / 10.
        ldx #0                 ; the column
bar_cell:
        txa
        jsr divide_by_10
        tay
        lda colour_bytes,y
        ldy #7
bar_byte:
        sta (pointer),y
        dey
        bpl bar_byte
        clc
        lda pointer
        adc #8
        sta pointer
        bcc bar_same
        inc pointer+1
bar_same:
        inx
        cpx #80
        bne bar_next
        ldx #0
bar_next:
        lda pointer+1
        cmp #$80
        bne bar_cell
        rts

; A, 0-79, divided by 10.
divide_by_10:
        ldy #0
divide: cmp #10
        bcc divided
        sbc #10
        iny
        bne divide
divided:
        tya
        rts

; Mode 4: 10 KB at 0x5800; C1 C0 = 1 1. Each character cell holds 0xF0 in its first line and 0x0F in its second,
; the rest 0; a set bit shows white, a clear one black.
mode_4: lda #1
        sta phase
        lda #$88
        sta ULA_CONTROL
        sta ula_control
        lda #<mode_4_crtc
        sta pointer
        lda #>mode_4_crtc
        sta pointer+1
        jsr crtc
        ldx #$0C
        ldy #$0D
        jsr screen_size
        ldx #0                 ; bit 7 of a byte is bit 3 of its pixel's logical colour
mono:   txa
        asl
        asl
        asl
        asl
        cpx #8
        bcs white
        ora #$07
white:  sta ULA_PALETTE
        inx
        cpx #16
        bne mono
        lda #$00
        sta pointer
        lda #$58
        sta pointer+1
pattern:
        ldy #0
        lda #$F0
        sta (pointer),y
        iny
        lda #$0F
        sta (pointer),y
        lda #0
        ldy #7
blank:  sta (pointer),y
        dey
        cpy #1
        bne blank
        clc
        lda pointer
        adc #8
        sta pointer
        bcc pattern
        inc pointer+1
        lda pointer+1
        cmp #$80
        bne pattern
        rts

; Mode 7: the teletext page at 0x7C00, spaces but for five rows.
mode_7: lda #2
        sta phase
        lda #$4B
        sta ULA_CONTROL
        sta ula_control
        lda #<mode_7_crtc
        sta pointer
        lda #>mode_7_crtc
        sta pointer+1
        jsr crtc
        lda #$00
        sta pointer
        lda #$7C
        sta pointer+1
        ldy #0
        lda #' '
spaces: sta (pointer),y
        iny
        bne spaces
        inc pointer+1
        ldx pointer+1
        cpx #$80
        bne spaces
        ldx #0
page:   lda page_rows,x
        sta $7C00,x
        inx
        cpx #200
        bne page
        rts

.segment "RODATA"

; A byte whose two mode 2 pixels both have logical colour 0-7.
colour_bytes:
        .byte $00, $03, $0C, $0F, $30, $33, $3C, $3F

mode_2_crtc:
        .byte 127, 80, 98, $28, 38, 0, 32, 34, 0, 7, $67, 8, $06, $00
mode_4_crtc:
        .byte 63, 40, 49, $24, 38, 0, 32, 34, 0, 7, $67, 8, $0B, $00
mode_7_crtc:
        .byte 63, 40, 51, $24, 30, 2, 25, 27, $93, 18, $72, $13, $28, $00

; Row 0 "AB", white on black. Row 1: red letters "AB". Row 2: blue graphics, a new background, red graphics, a block
; of all six cells, separated graphics and the block again. Rows 3 and 4: double height "HI" twice, the top and bottom halves.
page_rows:
        .byte "AB"
        .res 38, ' '
        .byte $81, "AB"
        .res 37, ' '
        .byte $94, $9D, $91, $FF, $9A, $FF
        .res 34, ' '
        .byte $8D, "HI"
        .res 37, ' '
        .byte $8D, "HI"
        .res 37, ' '

.segment "VECTORS"
        .word nmi, reset, irq
