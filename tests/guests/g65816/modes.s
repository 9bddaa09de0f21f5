; Tries every addressing mode of the 65C816 in all four pairs of widths, and the instructions that the vectors lack.
; It is loaded at $4000. It stops at the first wrong result, or else waits with PASSED at address 0.
        .smart

PASSED  = $A5
DP      = $0301
STACK   = $1F00
FIRST   = $5AC3
SECOND  = $369C

.macro  require branch
        branch *+3
        stp
.endmacro

.macro  expect value
        cmp #(value) & M_MASK
        require beq
.endmacro

.macro  put address, value
        lda #(value) & M_MASK
        sta f:address
.endmacro

.macro  holds address, value
        lda f:address
        expect value
.endmacro

.macro  gives operation, operand, result
        lda #SECOND & M_MASK
        sec
        operation operand
        expect result
.endmacro

; Each of these three is given an operand and the address that it must reach.
.macro  try_accumulator operand, address
        put address, FIRST
        gives lda, {operand}, FIRST
        gives ora, {operand}, SECOND | FIRST
        gives and, {operand}, SECOND & FIRST
        gives eor, {operand}, SECOND ^ FIRST
        gives adc, {operand}, SECOND + FIRST + 1
        gives sbc, {operand}, SECOND - FIRST
        lda #FIRST & M_MASK
        cmp operand
        require beq
        gives sta, {operand}, SECOND
        holds address, SECOND
        put address, 0
.endmacro

.macro  changes operation, operand, address, result
        put address, FIRST
        lda #SECOND & M_MASK
        sec
        operation operand
        holds address, result
.endmacro

.macro  try_memory operand, address
        changes asl, {operand}, address, FIRST << 1
        changes rol, {operand}, address, FIRST << 1 | 1
        changes lsr, {operand}, address, (FIRST & M_MASK) >> 1
        changes ror, {operand}, address, ((FIRST & M_MASK) + M_MASK + 1) >> 1
        changes inc, {operand}, address, FIRST + 1
        changes dec, {operand}, address, FIRST - 1
        clv
        bit operand
        require bvs
        changes stz, {operand}, address, 0
.endmacro

.macro  try_index load, store, compare, operand, address
        ldx #XV
        ldy #YV
        put address, FIRST & $FF
        put address + 1, FIRST >> 8
        load operand
        compare #FIRST & X_MASK
        require beq
    .ifnblank store
        load #SECOND & X_MASK
        store operand
        compare a:.loword(address) + 2  ; still zero
        require bne
        load #0
        load operand
        compare #SECOND & X_MASK
        require beq
    .endif
        put address, 0
        put address + 1, 0
.endmacro

.macro  try_widths widths
    .scope
M_MASK  = $FFFF >> ((widths & $20) / 4)
X_MASK  = $FFFF >> ((widths & $10) / 2)
XV      = $0110 & X_MASK
YV      = $0220 & X_MASK
        rep #$30
        lda #$2000
        sta f:DP + $40 + XV
        sep #widths
        ldx #XV
        ldy #YV
        try_accumulator {$20}, DP + $20
        try_accumulator {$F8,x}, DP + $F8 + XV
        try_accumulator {($10)}, $12FFF0
        try_accumulator {($10),y}, $12FFF0 + YV
        try_accumulator {[$10]}, $34FFF0
        try_accumulator {[$10],y}, $34FFF0 + YV
        try_accumulator {($40,x)}, $122000
        try_accumulator {$FFFF}, $12FFFF
        try_accumulator {$FFF8,x}, $12FFF8 + XV
        try_accumulator {$FFF8,y}, $12FFF8 + YV
        try_accumulator {$56789A}, $56789A
        try_accumulator {$56FFFA,x}, $56FFFA + XV
        try_accumulator {5,s}, STACK + 5
        try_accumulator {(1,s),y}, $123000 + YV
        try_memory {$20}, DP + $20
        try_memory {$F8,x}, DP + $F8 + XV
        try_memory {$1234}, $121234
        try_memory {$FFF8,x}, $12FFF8 + XV
        changes tsb, {$20}, DP + $20, FIRST | SECOND
        changes trb, {$20}, DP + $20, FIRST & ~SECOND
        changes tsb, {$1234}, $121234, FIRST | SECOND
        changes trb, {$1234}, $121234, FIRST & ~SECOND
        try_index ldx, stx, cpx, {$60}, DP + $60
        try_index ldy, sty, cpy, {$60}, DP + $60
        try_index ldx, stx, cpx, {$60,y}, DP + $60 + YV
        try_index ldy, sty, cpy, {$60,x}, DP + $60 + XV
        try_index ldx, stx, cpx, {$4321}, $124321
        try_index ldy, sty, cpy, {$4321}, $124321
        try_index ldx, , cpx, {$4321,y}, $124321 + YV
        try_index ldy, , cpy, {$4321,x}, $124321 + XV

        ldx #FIRST & X_MASK
        lda #SECOND & M_MASK
        pha
        phx
        lda #0
        ply
        pla
        expect SECOND
        cpy #FIRST & X_MASK
        require beq

        sed
        clc
        lda #$1999 & M_MASK
        adc #$8002 & M_MASK
        require bcs
        expect 1
        sbc #2
        require bcc
        expect $9999
        cld
    .endscope
.endmacro

        clc
        xce
        rep #$30
        lda #STACK + 3
        tcs
        lda #DP
        tcd
        pea $1212
        plb
        plb
        phk
        pea $3000                       ; the pointer at 1,s
        lda #$FFF0
        sta $10
        lda #$34
        sta $12
        try_widths $00
        try_widths $10
        try_widths $20
        try_widths $30

M_MASK  = $FFFF
        rep #$30
        lda #far_end - far - 1          ; copy a routine to bank $7E, and call it
        ldx #far
        ldy #$9000
        mvn #0, #$7E
        expect $FFFF
        jsl $7E9000
        expect $7E7E

        put $7E0100, FIRST              ; an overlapping move upwards
        lda #1
        ldx #$0101
        ldy #$0102
        mvp #$7E, #$7E
        holds $7E0101, FIRST

        ldx #2
        jsr (routines,x)
        expect $FFF0
        jmp (jumps,x)
        stp
indexed:
        jmp (jumps)
        stp
indirect:
        jml [long_jump]
        stp
long:   per relative
        pla
        expect relative
        brl relative
        stp
relative:
        phd
        pea 0
        pld
        tdc
        expect 0
        pld
        tdc
        expect DP
        put 0, PASSED
        wai

routines:
        .addr 0, pointer
jumps:  .addr indirect, indexed
long_jump:
        .faraddr long

pointer:
        pei ($10)
        pla
        rts

far:    phk
        phb
        pla
        rtl
far_end:
