; Firmware for the MC-10. It shows a red block, and echoes keys from $4020 on. T reads the first eight bytes of a
; tape block to $4600, and S sounds a tone for ever, with 1,000 cycles a half wave.
        cpu 6801
        output scode

strobe  = $02
port2   = $03
shift   = $80
count   = $81
cursor  = $82
latch   = $bfff

        * = $e000
        code
start   lds #$ff
        ldaa #$ff
        staa $00
        ldx #$4000
        ldaa #$bf
clear   staa 0,x
        ldaa #$60
        inx
        cpx #$4200
        bne clear
        ldx #$4020
        stx cursor

main    clra
        staa strobe
held    bsr rows
        bne held
scan    ldd #$fe40
column  staa strobe
        bsr rows
        bne row
        incb
        ldaa strobe
        sec
        rola
        bcs column
        bra scan
rows    ldaa latch
        coma
        anda #$3f
        rts
row     lsra
        bcs echo
        addb #8
        bra row
echo    ldx cursor
        stab 0,x
        inx
        stx cursor
        cmpb #$54
        beq tape
        cmpb #$53
        bne main

        clra
tone    eora #$80       ; 2
        staa latch      ; 4
        ldab #197       ; 2
delay   decb
        bne delay       ; 985
        nop
        nop             ; 4
        bra tone        ; 3

tape    bsr onebit
        ldaa shift
        cmpa #$3c
        bne tape
        ldx #$4600
onebyte ldaa #8
        staa count
bits    bsr onebit
        dec count
        bne bits
        ldaa shift
        staa 0,x
        inx
        cpx #$4608
        bne onebyte
        bra main

onebit  clrb            ; times a cycle, ten clocks a count
high    incb
        ldaa port2
        bita #$10
        bne high
low     incb
        ldaa port2
        bita #$10
        beq low
        cmpb #52
        ror shift
        rts

        * = $fffe
        dw start
