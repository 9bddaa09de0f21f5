; The CRC-32 of nine bytes, over and over. See support/crc_programs.h.
        cpu 6800
        output scode

crc     = $40
saved   = $44
text    = $100

        * = $200
        code
start   lds #$ff
        ldx #$ffff
        stx crc
        stx crc+2
        ldx #text
next    ldaa 0,x
        bsr update
        inx
        cpx #text+9
        bne next
        ldx #crc
invert  com 0,x
        inx
        cpx #crc+4
        bne invert
        jmp start

update  stx saved
        eora crc+3
        tab
        ldaa crc+2
        ldx #8
shift   lsr crc
        ror crc+1
        rora
        rorb
        bcc even
        eora #$83
        eorb #$20
        psha
        ldaa crc
        eora #$ed
        staa crc
        ldaa crc+1
        eora #$b8
        staa crc+1
        pula
even    dex
        bne shift
        staa crc+2
        stab crc+3
        ldx saved
        rts
        code
