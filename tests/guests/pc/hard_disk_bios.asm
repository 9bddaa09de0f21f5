; An option ROM for the XT's first hard-disk controller, at 0xC8000: it takes the disk interrupt for drive 0x80 and
; reads and writes its sectors by DMA channel 3, handing the floppy drives to the interrupt it replaced.
        bits 16
        cpu 8086
        org 0

        db 0x55, 0xAA, 16               ; 8 KB
        jmp short init

init:   push ax
        push ds
        xor ax, ax
        mov ds, ax
        mov ax, [0x13 * 4]
        mov [0x40 * 4], ax
        mov ax, [0x13 * 4 + 2]
        mov [0x40 * 4 + 2], ax
        mov word [0x13 * 4], disk
        mov [0x13 * 4 + 2], cs
        mov byte [0x0475], 1            ; the number of hard disks
        pop ds
        pop ax
        retf

disk:   cmp dl, 0x80
        jae .ours
        int 0x40
        retf 2
.ours:  sti
        jne .failed
        cmp ah, 0x00
        je .reset
        cmp ah, 0x0D                    ; the other reset
        je .reset
        cmp ah, 0x08
        je .parameters
        mov di, 0x4708                  ; into memory, and the controller's read command
        cmp ah, 0x02
        je transfer
        mov di, 0x4B0A                  ; from memory, and its write command
        cmp ah, 0x03
        je transfer
.failed:
        mov ah, 0x01
        stc
        retf 2
.reset: xor ah, ah
        clc
        retf 2
.parameters:
        mov cx, 0x6391                  ; 612 cylinders of 17 sectors
        mov dx, 0x0301                  ; four heads, one drive
        xor ah, ah
        clc
        retf 2

transfer:
        push bp
        mov bp, sp
        push bx                         ; [bp-2]
        push cx                         ; [bp-4]
        push dx                         ; [bp-6], the head at [bp-5]
        push ax                         ; [bp-8], the sectors at [bp-8]

        mov ax, es                      ; the buffer's place in 1 MB: page in DL, address in AX
        mov cl, 4
        rol ax, cl
        mov dx, ax
        and dx, 0x000F
        and ax, 0xFFF0
        add ax, bx
        adc dl, 0
        mov bx, ax

        mov al, 0x07                    ; mask channel 3 while it is set up
        out 0x0A, al
        mov ax, di
        mov al, ah
        out 0x0B, al
        out 0x0C, al                    ; the first byte of each pair next
        mov al, bl
        out 0x06, al
        mov al, bh
        out 0x06, al
        mov al, dl
        out 0x82, al
        mov ah, [bp-8]                  ; sectors x 512 - 1
        xor al, al
        shl ax, 1
        dec ax
        out 0x07, al
        mov al, ah
        out 0x07, al
        mov al, 0x03
        out 0x0A, al

        mov dx, 0x322                   ; select the controller, then the command block
        out dx, al
        mov dx, 0x320
        mov ax, di
        out dx, al
        mov al, [bp-5]
        and al, 0x0F
        out dx, al
        mov al, [bp-4]                  ; the sector, from 0, and the cylinder's top bits
        dec al
        out dx, al
        mov al, [bp-3]
        out dx, al
        mov al, [bp-8]
        out dx, al
        mov al, 0x05
        out dx, al

        mov dx, 0x321                   ; until it interrupts
        mov cx, 0xFFFF
.wait:  in al, dx
        test al, 0x20
        jnz .done
        loop .wait
.done:  mov dx, 0x320
        in al, dx
        mov bl, al
        mov cx, 5                       ; what an error adds
.drain: in al, dx
        loop .drain

        pop ax
        pop dx
        pop cx
        pop bx
        pop bp
        test bl, 0x02
        jnz .error
        xor ah, ah
        clc
        retf 2
.error: mov ah, 0x20
        stc
        retf 2

        times 0x2000 - ($ - $$) db 0
