; Start-up code for C programs on the 6502 family.
        .export __STARTUP__ : absolute = 1
        .import _main
        .importzp sp
        .macpack cpu

C_STACK_END = $E000

        .segment "STARTUP"
.if .cpu .bitand CPU_ISET_HUC6280
        lda #5                  ; the mailbox and the variables lie at their own addresses
        tam #$20
        lda #6
        tam #$40
.endif
        cld
        lda #<C_STACK_END
        sta sp
        lda #>C_STACK_END
        sta sp+1
        jmp _main
