; A boot ROM of our own for the 6502 second processor, at 0xF000. It copies its first page, which holds all its
; code, and its last, which holds the vectors, into the RAM beneath, since its first read of the Tube takes the ROM
; away; then it answers each byte that the host sends through R4 with the byte inverted through R1, and counts them
; at 0x0080. It counts its NMIs at 0x0081.

PARASITE_R1STAT = $FEF8
PARASITE_R1DATA = $FEF9
PARASITE_R4STAT = $FEFE
PARASITE_R4DATA = $FEFF
answers = $80
nmis = $81

.segment "CODE"

reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta answers
        sta nmis
        tay
copy:   lda $F000,y            ; the ROM, into the RAM under it
        sta $F000,y
        lda $FF00,y
        sta $FF00,y
        iny
        bne copy
wait:   lda PARASITE_R4STAT
        bpl wait
        lda PARASITE_R4DATA
        eor #$FF
        sta PARASITE_R1DATA
        inc answers
        jmp wait

nmi:    inc nmis
nothing:
        rti

.segment "VECTORS"
        .word nmi, reset, nothing
