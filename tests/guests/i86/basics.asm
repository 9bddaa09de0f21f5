; What every member of the family must do, and single instructions cannot show.
        cpu 8086
%include "checks.inc"

; A repeated move under an override survives the ends of slices, and the POP SS before it runs once.
        mov ax, 0x4000
        mov ds, ax
        mov si, text
        mov di, 0x600
        mov cx, 3
        push ss
        pop ss
        cs rep movsw
        push cs
        pop ds
        expect sp, STACK
        expect word [0x604], 'ef'

; A comparison stops after the first difference, and with no count changes no flag.
        mov byte [0x603], '?'
        mov si, text
        mov di, 0x600
        mov cx, 6
        repe cmpsb
        expect cx, 2
        xor cx, cx
        repne scasb
        expect_flag z

; An override ends with its instruction, even if that loads SS.
        mov ax, 0x4000
        mov es, ax
        mov ss, [es:0]
        mov ax, [text]
        expect ax, 'ab'

; JL looks at the sign and the overflow only.
        mov al, 0x80
        add al, al
        expect_flag l

; An escape takes its displacement with it; as code, this one would halt.
        db 0xD8, 0x06, 0xF4, 0xF4

; With the trap flag, each return from the handler runs one more instruction.
        mov word [4 * 1], count_step
        xor cx, cx
        mov ax, 0x0100
        push cx
        push ax
        popf
        nop
        nop
        popf
        nop
        expect cx, 3

; IP wraps within its segment, also in the middle of an immediate word.
        mov word [es:0xFFFE], 0x34B8    ; mov ax, 0x1234
        mov word [es:0], 0xCB12         ; retf
        call 0x4000:0xFFFE
        expect ax, 0x1234

; So do XLAT's offset and the second word of a pointer.
        mov byte [es:1], 0x5A
        mov bx, 0xFFFF
        mov al, 2
        es xlatb
        expect al, 0x5A
        mov word [es:0], 0x5678
        les bx, [es:0xFFFE]
        expect bx, 0x34B8
        mov ax, es
        expect ax, 0x5678
        verdict 0xFFFF

count_step:
        inc cx
        iret

text:   db 'abcdef'
