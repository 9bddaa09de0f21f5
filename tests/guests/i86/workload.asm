; workload.c for the 8086, written as a plain compiler would: locals live in stack frames, and longs come back in DX:AX.
        cpu 8086

MAILBOX equ 0xB000
DONE    equ 0xA5
seed    equ 0xC000
items   equ 0xC002
ITEM_COUNT equ 96

%define low_sum  word [bp-4]
%define high_sum word [bp-2]
%define counter  word [bp-6]

%macro open_frame 1             ; the first value of the sum
        push bp
        mov bp, sp
        sub sp, 6
        mov low_sum, (%1) & 0xFFFF
        mov high_sum, (%1) >> 16
        mov counter, 0
%endmacro

%macro repeat_until 2           ; the label, and the number of rounds
        inc counter
        cmp counter, %2
        jb %1
%endmacro

%macro return_sum 0
        mov ax, low_sum
        mov dx, high_sum
        mov sp, bp
        pop bp
        ret
%endmacro

main:   mov sp, 0xF000
        mov di, MAILBOX
        mov word [seed], 1
%macro report 1
        call %1
        stosw
        xchg ax, dx
        stosw
%endmacro
        report crc32
        report sort
        report multiply
        report divide
        mov ax, 15
        push ax
        xor dx, dx
        report fibonacci
        mov byte [di], DONE
        jmp main

next_random:
        mov ax, 25173
        mul word [seed]
        add ax, 13849
        mov [seed], ax
        ret

crc32:  open_frame 0xFFFFFFFF
.byte:  call next_random
        xor [bp-4], ah
        mov cx, 8
.bit:   mov ax, low_sum
        mov dx, high_sum
        shr dx, 1
        rcr ax, 1
        jnc .even
        xor ax, 0x8320
        xor dx, 0xEDB8
.even:  mov low_sum, ax
        mov high_sum, dx
        loop .bit
        repeat_until .byte, 160
        not low_sum
        not high_sum
        return_sum

sort:   open_frame 0
.item:  call next_random
        mov bx, counter
        shl bx, 1
.find:  test bx, bx
        jz .place
        mov dx, [items+bx-2]
        cmp dx, ax
        jbe .place
        mov [items+bx], dx
        sub bx, 2
        jmp .find
.place: mov [items+bx], ax
        repeat_until .item, ITEM_COUNT
        mov si, items
.hash:  mov ax, low_sum
        mov dx, high_sum
        mov cx, 5
.shift: shl ax, 1
        rcl dx, 1
        loop .shift
        sub ax, low_sum
        sbb dx, high_sum
        mov low_sum, ax
        mov high_sum, dx
        lodsw
        add low_sum, ax
        adc high_sum, 0
        dec counter
        jnz .hash
        return_sum

multiply:
        open_frame 1
.round: mov bx, 69069 - 65536
        mov ax, high_sum
        mul bx
        mov cx, ax
        add cx, low_sum
        mov ax, low_sum
        mul bx
        add dx, cx
        mov low_sum, ax
        mov high_sum, dx
        call next_random
        shr ax, 1
        sub ax, 16384
        mov bx, -123
        imul bx
        add low_sum, ax
        adc high_sum, dx
        mov al, [seed]
        mul byte [bp-6]
        add low_sum, ax
        adc high_sum, 0
        repeat_until .round, 40
        return_sum

divide: open_frame 0x9E3779B9
.round: call next_random
        mov cl, 4
        shr ax, cl
        inc ax
        mov bx, ax
        call next_random
        shr ax, 1
        sub ax, 16384
        push ax
        xor dx, dx
        mov ax, high_sum
        div bx
        mov cx, ax
        mov ax, low_sum
        div bx
        add low_sum, ax
        adc high_sum, cx
        xor dx, dx
        mov ax, [seed]
        div bx
        add low_sum, dx
        adc high_sum, 0
        pop ax
        mov bx, counter
        add bx, 3
        cwd
        idiv bx
        cwd
        xor low_sum, ax
        xor high_sum, dx
        repeat_until .round, 24
        return_sum

fibonacci:
        push bp
        mov bp, sp
        mov ax, [bp+4]
        cmp ax, 2
        jb .done
        dec ax
        push ax
        call fibonacci
        push ax
        mov ax, [bp+4]
        sub ax, 2
        push ax
        call fibonacci
        pop bx
        add ax, bx
.done:  pop bp
        ret 2
