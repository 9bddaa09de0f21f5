; A stand-in for the 7800's BIOS: it shows the cartridge in place of itself, locks the choice and starts the
; cartridge. The switch is made from RAM, since the code that makes it disappears with it.
        processor 6502

INPTCTRL = $01
TRAMPOLINE = $2300

        org $C000
        .byte 0
        org $F000
start   sei
        cld
        ldx #0
.copy   lda switch,x
        sta TRAMPOLINE,x
        inx
        cpx #switch_end - switch
        bne .copy
        lda #$07            ; lock, show the cartridge
        jmp TRAMPOLINE

switch  sta INPTCTRL
        jmp ($FFFC)
switch_end

        org $FFFA
        .word start
        .word start
        .word start
