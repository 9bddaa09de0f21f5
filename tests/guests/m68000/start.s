| The reset vectors of the workload, and the multiplication and division that the compiler calls on a 68000.
| Arguments are on the stack, the result is in D0, and only D0, D1, A0 and A1 may change.
        .text
        .globl  _start, __mulsi3, __udivsi3, __umodsi3, __divsi3

        .long   0x10000, _start
_start: jmp     main

__mulsi3:
        move.w  4(%sp),%d0
        mulu.w  10(%sp),%d0
        move.w  6(%sp),%d1
        mulu.w  8(%sp),%d1
        add.w   %d1,%d0
        swap    %d0
        clr.w   %d0
        move.w  6(%sp),%d1
        mulu.w  10(%sp),%d1
        add.l   %d1,%d0
        rts

| Divides D0 by A0, which is below 2^31, bit by bit. The remainder is left in D1.
divide: move.l  %d2,-(%sp)
        moveq   #0,%d1
        moveq   #31,%d2
1:      add.l   %d0,%d0
        addx.l  %d1,%d1
        cmp.l   %a0,%d1
        bcs.s   2f
        sub.l   %a0,%d1
        addq.l  #1,%d0
2:      dbf     %d2,1b
        move.l  (%sp)+,%d2
        rts

__udivsi3:
        movem.l 4(%sp),%d0/%a0
        bra.s   divide

__umodsi3:
        movem.l 4(%sp),%d0/%a0
        bsr.s   divide
        move.l  %d1,%d0
        rts

| The workload's divisors are positive.
__divsi3:
        movem.l 4(%sp),%d0/%a0
        tst.l   %d0
        bpl.s   divide
        neg.l   %d0
        bsr.s   divide
        neg.l   %d0
        rts
