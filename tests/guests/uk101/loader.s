; A loader for the Superboard II: it reads the tape through the ACIA to 0x0200 and runs what it read there, as a
; program built for the machine's C library expects.
        .setcpu "6502"
acia    = $F000
dest    = $F0

        .code
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$00
        sta dest
        lda #$02
        sta dest + 1
        ldy #0
wait:   lda acia
        and #1
        beq run
        lda acia + 1
        sta (dest), y
        inc dest
        bne wait
        inc dest + 1
        bne wait
run:    jmp $0200

irq:
nmi:    rti

        .segment "VECTORS"
        .word nmi, reset, irq
