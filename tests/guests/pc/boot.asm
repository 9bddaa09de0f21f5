; A boot sector that says which drive it was loaded from through the BIOS, writes a sector (the last of a floppy, the
; second of a hard disk), leaves a mark at 0:0500 and waits.
        bits 16
        org 0x7C00

        jmp short start
        nop
        times 0x3E - ($ - $$) db 0      ; the disk's parameter block, which the formatter fills in

start:  cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        mov [0x0501], dl                ; the drive that the BIOS booted
        test dl, 0x80
        jz .print
        mov byte [drive_letter], 'C'
.print: mov si, message
.next:  lodsb
        test al, al
        jz .done
        mov ah, 0x0E                    ; teletype output
        mov bx, 0x0007
        int 0x10
        jmp .next
.done:  mov di, 0x0600                 ; the sector to write: 512 bytes counting up from 0
        xor ax, ax
        mov es, ax
        mov cx, 512
.fill:  stosb
        inc al
        loop .fill
        mov ax, 0x0301                  ; write one sector
        mov bx, 0x0600
        mov cx, 0x2709                  ; cylinder 39, sector 9
        mov dh, 1                       ; head 1
        mov dl, [0x0501]
        test dl, 0x80
        jz .write
        mov cx, 0x0002                  ; cylinder 0, sector 2
        xor dh, dh
.write:
        int 0x13
        mov [0x0502], ah                ; the status
        mov byte [0x0500], 0x42
.wait:  hlt
        jmp .wait

message db "Booted from drive "
drive_letter db "A", 13, 10, 0

        times 510 - ($ - $$) db 0
        dw 0xAA55
