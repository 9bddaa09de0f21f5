; Firmware for the Compis's 64 KB ROM at 0xF0000. It runs timer 0 of the 80186 at 2000 interrupts a second (a count
; of 1000 at 2 MHz) and counts them at 0x0400; draws through the uPD7220 a line of words 0x8001 and a line of set
; dots, and reads the first two words back into 0x0410; and prints "C" through the 8255's port A with a strobe on
; port C. Each interrupt writes word 0 again, so that the picture is drawn again every frame.
        bits 16
        cpu 186
        org 0

COUNT   equ 0x0400
READ    equ 0x0410
GDC_PARAMETER equ 0x330
GDC_COMMAND   equ 0x332

%macro gdc 1-*
        mov al, %1
        mov dx, GDC_COMMAND
        out dx, al
%rep %0 - 1
%rotate 1
        mov al, %1
        mov dx, GDC_PARAMETER
        out dx, al
%endrep
%endmacro

start:  cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 0x7000
        mov word [8 * 4], timer_interrupt
        mov word [8 * 4 + 2], 0xF000
        mov word [COUNT], 0

        mov dx, 0xFFA8                  ; the middle P chip select: the 80186's controller answers
        xor ax, ax
        out dx, ax
        mov dx, 0xFF32                  ; timer interrupts at level 0, unmasked
        out dx, ax
        mov dx, 0xFF52                  ; timer 0 counts to 1000
        mov ax, 1000
        out dx, ax
        mov dx, 0xFF56                  ; enabled, interrupting, continuous
        mov ax, 0xE001
        out dx, ax

        gdc 0x0E, 0x02, 38, 0x00, 0x00, 0x00, 0x00, 0x90, 0x01 ; graphics, 40 words a line, 400 lines
        gdc 0x70, 0x00, 0x00, 0x80, 0x3E                       ; shown from word 0, 16000 words
        gdc 0x49, 0x00, 0x00, 0x00                             ; the cursor at word 0
        gdc 0x4A, 0xFF, 0xFF                                   ; every dot of a word
        gdc 0x4C, 0x02, 39, 0x00                               ; to the right, 40 times
        gdc 0x20, 0x01, 0x80                                   ; 0x8001
        gdc 0x49, 40, 0x00, 0x00                               ; the second line
        gdc 0x4A, 0xFF, 0xFF
        gdc 0x4C, 0x02, 39, 0x00
        gdc 0x20, 0xFF, 0xFF
        gdc 0x49, 0x00, 0x00, 0x00                             ; back to word 0, and read two words
        gdc 0x4A, 0xFF, 0xFF
        gdc 0x4C, 0x02, 2, 0x00
        gdc 0xA0
        mov dx, GDC_COMMAND
        mov di, READ
        mov cx, 4
.read:  in al, dx
        mov [di], al
        inc di
        loop .read

        mov al, 0x80                    ; the 8255: every port an output
        out 0x07, al
        mov al, 'C'
        out 0x01, al
        mov al, 0x20                    ; the strobe up and down
        out 0x05, al
        xor al, al
        out 0x05, al

        sti
.idle:  jmp .idle

timer_interrupt:
        push ax
        push dx
        inc word [COUNT]
        gdc 0x49, 0x00, 0x00, 0x00      ; word 0 written again, as it is: the picture is drawn every frame
        gdc 0x20, 0x01, 0x80
        mov dx, 0xFF22                  ; end of interrupt
        mov ax, 0x8000
        out dx, ax
        pop dx
        pop ax
        iret

        times 0xFFF0 - ($ - $$) db 0xFF
        jmp 0xF000:start                ; the reset vector
        times 0x10000 - ($ - $$) db 0xFF
