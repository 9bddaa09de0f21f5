; Firmware for the Super System III. It starts the 6522's first timer and, over and over, keeps two readings of its
; low byte, 27 cycles apart, at FIRST and SECOND, and what port B reads at PORT_B.

T1CL    = $6004
T1CH    = $6005
T1LL    = $6006
PORTB   = $6000

FIRST   = $10
SECOND  = $11
PORT_B  = $12

        .segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$FF
        sta T1LL
        sta T1CH
loop:   lda T1CL
        sta FIRST               ; 3 cycles
        nop                     ; 10 x 2
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        lda T1CL                ; read in its fourth cycle
        sta SECOND
        lda PORTB
        sta PORT_B
        jmp loop

irq:
nmi:    rti

        .segment "VECTORS"
        .word nmi, reset, irq
