; The 80286: how programs tell it from its elders, and protected mode.
        cpu 286
%include "checks.inc"

        push sp
        pop ax
        expect ax, sp
        push 0xF000
        popf
        pushf
        pop ax
        test ax, 0xF000
        expect_flag z
        mov ax, 1
        shl ax, 33
        expect ax, 2
        xor bx, bx
        expect_interrupt 0, itself, div word [es:bx + 0x600]
        expect_interrupt 5, itself, bound ax, [0x600]
        expect_interrupt 6, itself, db 0x26, 0xF1
        expect_interrupt 6, itself, sldt ax

%macro descriptor 3             ; base or selector, limit or offset, rights
        dw %2, (%1) & 0xFFFF
        db (%1) >> 16, %3, 0, 0
%endmacro

%macro expect_fault 1+
        mov word [idt + 8 * 13], %%handler
%%itself: %1
        verdict $
%%handler:
        pop bp
        expect bp, %%itself
        add sp, 4
%endmacro

ORIGIN  equ 0x1000
CODE    equ 0x08
HIGH    equ 0x10
LOCALS  equ 0x18
GATE    equ 0x20
BEYOND  equ 0x28

        lgdt [gdtr]
        lidt [idtr]
        smsw ax
        expect ax, 0xFFF0
        or al, 9
        lmsw ax
        jmp CODE:protected
protected:
        clts
        smsw ax
        expect al, 0xF1
        and al, 0xF0
        lmsw ax
        smsw ax
        expect al, 0xF1
        mov byte [0x605], 0xAA
        sgdt [0x600]
        expect word [0x602], gdt
        expect word [0x604], 0xAA00

; Memory above a megabyte, through a global and a local descriptor.
        mov ax, HIGH
        mov es, ax
        mov word [es:0x10], 0xBEEF
        mov ax, LOCALS
        lldt ax
        sldt bx
        expect bx, LOCALS
        push 0x0004
        pop es
        expect word [es:0], 0xBEEF

        mov bx, HIGH
        lar ax, bx
        expect ax, 0x9300
        lsl ax, bx
        expect ax, 0x1234
        verw bx
        expect_flag z
        mov bx, CODE
        verr bx
        expect_flag z
        verw bx
        expect_flag nz
        mov cx, 0xFFF3
        lar ax, cx
        expect_flag nz
        arpl bx, cx
        expect_flag z
        expect bx, CODE + 3
        arpl bx, cx
        expect_flag nz

; A null selector may go into ES but not into SS. A fault leaves the stack as it was.
        xor ax, ax
        mov es, ax
        expect_fault mov ss, ax
        push BEYOND
        expect_fault pop ds
        expect_fault call BEYOND:0
        expect sp, STACK - 2

; A call gate has its own offset. An interrupt gate clears IF and a trap gate does not.
        call GATE:0xDEAD
        expect ax, 77
        sti
        int 14
        expect ah, 0xC0
        int 15
        expect ah, 0xC2
        int 16                  ; beyond the table
        expect sp, STACK - 2

        jmp CODE + 3:unprivileged
unprivileged:
        expect_fault lidt [idtr]
        verdict 0xFFFF

gated:  mov ax, 77
        retf

get_flags:
        pushf
        pop ax
        iret

gdtr:   dw BEYOND - 1, gdt, 0
idtr:   dw 8 * 16 - 1, idt, 0

gdt:    descriptor 0, 0, 0
        descriptor 0, 0xFFFF, 0x9B
        descriptor 0x200000, 0x1234, 0x93
        descriptor ldt - $$ + ORIGIN, 7, 0x82
        descriptor CODE, gated, 0x84
ldt:    descriptor 0x200010, 0xFFFF, 0x93
idt:    times 13 dq 0
        descriptor CODE, 0, 0x86
        descriptor CODE, get_flags, 0x86
        descriptor CODE, get_flags, 0x87
