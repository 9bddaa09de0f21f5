; Start-up code and interrupt handlers for C programs on the Supervision: the NMI counts frames, and the timer's IRQ
; counts and starts the timer again with the count it was given.
        .export __STARTUP__ : absolute = 1
        .export _frames, _timer_irqs
        .import _main
        .importzp sp
        .include "zeropage.inc"

C_STACK_END = $1F00
TIMER_START = $2023
BANK_SELECT = $2026

_frames     = $1F08                 ; where a test finds them
_timer_irqs = $1F0A

        .segment "STARTUP"
reset:  sei
        cld
        ldx     #$FF
        txs
        lda     #$40                    ; the lower half of the program at 0x8000
        sta     BANK_SELECT
        lda     #0
        sta     _frames
        sta     _frames+1
        sta     _timer_irqs
        sta     _timer_irqs+1
        lda     #<C_STACK_END
        sta     sp
        lda     #>C_STACK_END
        sta     sp+1
        jmp     _main

nmi:    inc     _frames
        bne     :+
        inc     _frames+1
:       rti

irq:    pha
        lda     TIMER_START
        sta     TIMER_START
        inc     _timer_irqs
        bne     :+
        inc     _timer_irqs+1
:       pla
        rti

        .segment "VECTORS"
        .word   nmi, reset, irq
