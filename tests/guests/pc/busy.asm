; Firmware for the PC's top 8 KB that sets up 80-column colour text, sounds 1,192,500 / 1193 Hz on the speaker and then
; keeps rewriting the screen as fast as it can.
        bits 16
        cpu 8086
        org 0xE000

start:  cli
        push cs
        pop ds
        mov ax, 0xB800
        mov es, ax

        mov dx, 0x3D4                   ; the 6845, from R0 to R15
        mov si, crtc_values
        xor bl, bl
.crtc:  mov al, bl
        out dx, al
        inc dx
        lodsb
        out dx, al
        dec dx
        inc bl
        cmp bl, 16
        jb .crtc
        mov dx, 0x3D8
        mov al, 0x29                    ; 80 columns, video on, blinking
        out dx, al

        mov al, 0x99                    ; the 8255: port B an output
        out 0x63, al
        mov al, 0xB6                    ; counter 2: both bytes, square wave
        out 0x43, al
        mov ax, 1193
        out 0x42, al
        mov al, ah
        out 0x42, al
        mov al, 0x03                    ; gate and speaker on
        out 0x61, al

        xor di, di
        mov ax, 0x1E41                  ; yellow on blue
.loop:  stosw
        and di, 0x0FFF
        inc al
        jmp .loop

crtc_values db 0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00

        times 0x1FF0 - ($ - $$) db 0xFF
        jmp 0xF000:start
        times 0x2000 - ($ - $$) db 0xFF
