; Firmware for the AT's top 64 KB that counts its starts at 0:0700 and keeps copying the byte at 0x100000, which is
; that at 0 while the A20 gate is closed, to 0:0600.
        bits 16
        cpu 286
        org 0

start:  cli
        xor ax, ax
        mov es, ax
        inc byte [es:0x0700]
        mov ax, 0xFFFF
        mov ds, ax
.loop:  mov al, [0x0010]
        mov [es:0x0600], al
        jmp .loop

        times 0xFFF0 - ($ - $$) db 0xFF
        jmp 0xF000:start
        times 0x10000 - ($ - $$) db 0xFF
