; The instructions that the 80186 added, which the 80286 and the V series have too.
        cpu 186
%include "checks.inc"

; Three nested frames. The innermost reaches the locals of the other two through its display.
        mov bp, 0x7777
        enter 4, 1
        mov word [bp-4], 1111
        enter 6, 2
        mov word [bp-6], 2222
        enter 8, 3
        lea ax, [bp - 3 * 2 - 8]
        expect ax, sp
        expect [bp-6], bp
        mov bx, [bp-2]
        expect word [bx-4], 1111
        mov bx, [bp-4]
        expect word [bx-6], 2222
        leave
        leave
        leave
        expect bp, 0x7777
        expect sp, STACK

        mov ax, 1
        mov di, 8
        pusha
        expect word [STACK - 2], 1
        expect word [STACK - 10], STACK
        mov word [STACK - 10], 0
        xchg ax, di
        popa
        expect di, 8
        expect sp, STACK

        push byte -2
        push 0x0102
        pop bx
        pop cx
        imul ax, cx, 0x0102
        expect_flag no
        expect ax, -0x0204
        imul ax, [bounds], byte -128
        expect_flag nc
        expect ax, -1280
        imul ax, bx, 127 + 1
        expect_flag o

        mov word [0x600], 0x8421
        rol word [0x600], 4
        sar byte [0x601], 3
        expect word [0x600], 0x0818

        mov ax, 10
        bound ax, [bounds]
        mov ax, 20
        bound ax, [bounds]
        mov word [4 * 5], raise_limit
        inc ax
        bound ax, [bounds]
        expect word [bounds + 2], 21

; The test's ports give back what was last written.
        mov dx, 0x40
        mov si, bounds
        mov cx, 2
        rep outsw
        mov di, 0x600
        mov cx, 3
        rep insb
        expect di, 0x603
        expect word [0x601], 21 * 0x0101
        verdict 0xFFFF

raise_limit:
        inc word [bounds + 2]
        iret

bounds: dw 10, 20
