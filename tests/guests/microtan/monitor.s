; A monitor for the Microtan 65. It clears the screen to spaces and writes 'A' in the first cell, block pattern 0x0F
; in the second and 0xC1 as text in the third; it plays 500 Hz on the first sound chip's channel A, asks for one
; non-maskable interrupt, and runs the first 6522's timer 1 at 100 a second. Its interrupt counts the timer at
; 0x12 and the keys at 0x14, keeps the last key's latch at 0x11 and shows the key's character in the fourth cell.
        .setcpu "6502"
nmis    = $10
key     = $11
ticks   = $12
keys    = $14
screen  = $0200
psg     = $BC00
via     = $BFC0
latch   = $BFF3

        .code
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta nmis
        sta key
        sta ticks
        sta ticks + 1
        sta keys
        lda #$20
        ldx #0
clear:  sta screen, x
        sta screen + $100, x
        inx
        bne clear
        lda #'A'
        sta screen
        lda $BFF0               ; block patterns from here on
        lda #$0F
        sta screen + 1
        sta $BFF3               ; and text again
        lda #$C1
        sta screen + 2

        ldx #0
sound:  lda tones, x
        sta psg
        lda tones + 1, x
        sta psg + 1
        inx
        inx
        cpx #8
        bne sound

        sta $BFF1               ; one non-maskable interrupt

        lda #$40                ; timer 1 free-running, its interrupt on
        sta via + $0B
        lda #$C0
        sta via + $0E
        lda #<7497
        sta via + $04
        lda #>7497
        sta via + $05
        cli
idle:   jmp idle

irq:    pha
        lda via + $0D
        and #$40
        beq keyboard
        lda via + $04           ; takes the timer's interrupt
        inc ticks
        bne keyboard
        inc ticks + 1
keyboard:
        lda latch
        bpl done
        sta key
        and #$7F
        sta screen + 3
        inc keys
        sta $BFF0               ; takes the key
done:   pla
        rti

nmi:    inc nmis
        rti

; Register and value: channel A's period of 125 (1 MHz / 16 / 125 = 500 Hz), tone A alone, at full volume.
tones:  .byte 0, 125, 1, 0, 7, $3E, 8, $0F

        .segment "VECTORS"
        .word nmi, reset, irq
