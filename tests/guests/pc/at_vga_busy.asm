; Firmware for the AT's top 64 KB that sets the VGA to 320 by 200 in 256 colours, loads a grey ramp into the DAC and
; then keeps filling the screen.
        bits 16
        cpu 286
        org 0

start:  cli
        push cs
        pop ds
        mov dx, 0x3C2
        mov al, 0x63
        out dx, al
        mov si, registers
.next:  lodsw                           ; the port, then the index and the value
        test ax, ax
        jz .dac
        mov dx, ax
        lodsw
        out dx, ax
        jmp .next
.dac:   mov dx, 0x3C8
        xor al, al
        out dx, al
        inc dx
        xor cx, cx
.ramp:  mov al, cl
        shr al, 2
        out dx, al
        out dx, al
        out dx, al
        inc cl
        jnz .ramp

        mov ax, 0xA000
        mov es, ax
        xor bl, bl
.frame: xor di, di
        mov al, bl
        mov cx, 320 * 200
.fill:  stosb
        inc al
        loop .fill
        inc bl
        jmp .frame

registers:
        dw 0x3C4, 0x0E04                ; chain 4
        dw 0x3CE, 0x4005, 0x3CE, 0x0506 ; 256 colours, graphics at 0xA0000
        dw 0x3D4, 0x4F01, 0x3D4, 0x1F07, 0x3D4, 0x4109, 0x3D4, 0x8F12, 0x3D4, 0x2813, 0x3D4, 0xA317
        dw 0

        times 0xFFF0 - ($ - $$) db 0xFF
        jmp 0xF000:start
        times 0x10000 - ($ - $$) db 0xFF
