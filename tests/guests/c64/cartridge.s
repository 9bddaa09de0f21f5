; The start of a cartridge that the firmware starts at reset: its two entry points and the mark it looks for.
        .export __STARTUP__ : absolute = 1
        .import _main
        .importzp sp

C_STACK_END = $8000

        .segment "STARTUP"
        .word start, start
        .byte $C3, $C2, $CD, $38, $30   ; "CBM80" in the letters of the screen
start:  sei
        ldx #$FF
        txs
        cld
        lda #<C_STACK_END
        sta sp
        lda #>C_STACK_END
        sta sp+1
        jmp _main
