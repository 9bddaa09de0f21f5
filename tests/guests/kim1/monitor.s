; Firmware for the KIM-1. It starts the second 6530's timer, with its interrupt, and runs the program at $0200.
; Each interrupt counts at COUNT and flips the tape output, so the tape sounds at half the interrupts' rate.

SBD         = $1742             ; port B: the keypad row or digit, and the tape output
PBDD        = $1743
TIMER64_IRQ = $174E             ; the timer, counting in 64 cycles, with its interrupt

COUNT       = $F0
TAPE        = $F1               ; the tape's level, in bit 7
SELECT      = $F2               ; port B as the program last set it

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta COUNT
        sta TAPE
        sta SELECT
        lda #$FF
        sta PBDD
        sta TIMER64_IRQ         ; the timer repeats every 256 x 64 us
        cli
        jmp $0200

irq:    pha
        inc COUNT
        lda TAPE
        eor #$80
        sta TAPE
        ora #$27                ; the pattern that reaches the tape
        sta SBD
        lda SELECT
        sta SBD
        pla
nmi:    rti

        .segment "VECTORS"
        .word nmi, reset, irq
