; The V series' own instructions, which the assembler does not know.
        cpu 186
%include "checks.inc"

%define add4s db 0x0F, 0x20
%define sub4s db 0x0F, 0x22
%define cmp4s db 0x0F, 0x26
%define repnc db 0x64
%define repc  db 0x65
BYTE_AT_BX equ 0x07             ; ModRM bytes
WORD_DX    equ 0xC2

; 995678 + 4567 = 1000245, and back.
        mov si, addend
        mov di, total
        mov cl, 6
        add4s
        expect_flag c
        expect word [total], 0x0245
        expect byte [total + 2], 0x00
        cmp4s
        expect_flag c
        sub4s
        expect word [total], 0x5678
        expect byte [total + 2], 0x99
        mov si, di
        cmp4s
        expect_flag z
        expect word [total], 0x5678

        mov bx, total
        mov al, 0xA3
        db 0x0F, 0x28, BYTE_AT_BX       ; rol4
        expect al, 0xA7
        expect byte [bx], 0x83
        db 0x0F, 0x2A, BYTE_AT_BX       ; ror4
        expect al, 0xA3
        expect byte [bx], 0x78

        xor dx, dx
        mov cl, 16 + 9
        db 0x0F, 0x15, WORD_DX          ; set1 dx, cl
        db 0x0F, 0x1F, WORD_DX, 15      ; not1 dx, 15
        expect dx, 0x8200
        db 0x0F, 0x11, WORD_DX          ; test1 dx, cl
        expect_flag nz
        db 0x0F, 0x1A, BYTE_AT_BX, 8 + 3 ; clr1 byte [bx], 3
        expect byte [bx], 0x70
        db 0x0F, 0x18, BYTE_AT_BX, 3    ; test1 byte [bx], 3
        expect_flag z

; Scans for the first byte above AL, and then for the first that is not.
        mov di, series
        mov al, 4
        mov cx, 9
        repnc
        scasb
        expect cx, 9 - 3
        repc
        scasb
        expect di, series + 5

; Bounds have no sign here, and failures return to the next instruction.
        mov ax, -1
        expect_interrupt 5, next, bound ax, [bounds]
        expect_interrupt 0, next, div byte [addend + 2]
        verdict 0xFFFF

addend: db 0x67, 0x45, 0x00
total:  db 0x78, 0x56, 0x99
series: db 1, 4, 5, 6, 2, 9
bounds: dw -5, 5
