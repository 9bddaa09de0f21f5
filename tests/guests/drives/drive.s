; A drive ROM for the serial drives: it turns the motor on and steps the head from track 1 to track 18 through the
; stepper's four phases, then waits for a sync whose next byte starts a header block, and keeps the ten GCR bytes of
; that header, each taken as the byte-ready signal sets the overflow flag.

VIA3       = $1C00              ; port B: drive control and sync, port A: the byte under the head
HEADER     = $0300              ; the ten bytes
DONE       = $0310              ; 0xA5 once they are there
PHASE      = $00
STEPS      = $01
CONTROL    = $6C                ; motor and LED on, the highest density

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta DONE
        sta PHASE
        lda #$6F
        sta VIA3 + 2            ; port B: phases, motor, LED and density are outputs
        lda #$00
        sta VIA3 + 3            ; port A reads
        lda #CONTROL
        sta VIA3
        lda #34                 ; half-tracks from 1 to 18
        sta STEPS
@step:  lda PHASE
        clc
        adc #1
        and #3
        sta PHASE
        ora #CONTROL
        sta VIA3
        dec STEPS
        bne @step

@sync:  bit VIA3                ; bit 7 low while a sync is seen
        bmi @sync
        clv
@first: bvc @first
        clv
        lda VIA3 + 1
        cmp #$52                ; a header's mark, 0x08, starts so
        bne @sync
        sta HEADER
        ldx #1
@byte:  bvc @byte
        clv
        lda VIA3 + 1
        sta HEADER,x
        inx
        cpx #10
        bne @byte
        lda #$A5
        sta DONE
@idle:  jmp @idle

nmi:
irq:    rti

.segment "VECTORS"
        .word nmi, reset, irq
