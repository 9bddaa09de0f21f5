; A boot firmware that proves the machine: it walks the memory map controller's blocks, waits for a key through the
; keyboard's device control block, reads disk block 5 through a drive's, and shows every result in hexadecimal.
        RESULTS = 0xC000        ; in the internal RAM's upper half
        KEY_BUFFER = 0xC100
        DISK_BUFFER = 0xC200
        LOWER_CODE = 0xD000     ; where the tests of the lower half run from
        PCB = 0xFEC0
        DCB1 = PCB + 4          ; the keyboard
        DCB2 = DCB1 + 21        ; the first disk drive
        MEMORY = 0x7F
        NET = 0x3F
        VDP_DATA = 0xBE
        VDP_CONTROL = 0xBF
        COUNT = 22

        .area   _HEADER (ABS)
        .org    0x0000
        di
        ld      sp, #0xFE00
        ld      ix, #RESULTS
        ld      hl, #RESULTS
        ld      b, #COUNT
clear:  ld      (hl), #0
        inc     hl
        djnz    clear

; The upper half, with the code below: internal RAM, then expansion RAM, each keeping its own byte.
        ld      a, #0x11
        ld      (0x8000), a
        ld      a, #0x08        ; upper: expansion
        out     (MEMORY), a
        ld      a, (0x8000)
        ld      b, a
        ld      a, #0x22
        ld      (0x8000), a
        xor     a               ; upper: internal
        out     (MEMORY), a
        ld      a, (0x8000)
        ld      c, a
        ld      a, #0x08
        out     (MEMORY), a
        ld      a, (0x8000)
        ld      d, a
        xor     a
        out     (MEMORY), a
        ld      0(ix), b
        ld      1(ix), c
        ld      2(ix), d

; The lower half, with the code above.
        ld      hl, #lower_tests
        ld      de, #LOWER_CODE
        ld      bc, #lower_end - lower_tests
        ldir
        call    LOWER_CODE

        call    video_start
        call    show

; The keyboard and the first drive, as the first two control blocks.
        ld      a, #2
        ld      (PCB + 3), a
        ld      hl, #KEY_BUFFER
        ld      (DCB1 + 1), hl
        ld      a, #1
        ld      (DCB1 + 16), a
        xor     a
        ld      (DCB1 + 9), a
        ld      (DCB2 + 9), a
        ld      hl, #DISK_BUFFER
        ld      (DCB2 + 1), hl
        ld      hl, #5
        ld      (DCB2 + 5), hl
        ld      hl, #0
        ld      (DCB2 + 7), hl
        ld      a, #4
        ld      (DCB2 + 16), a
        xor     a
        ld      (DCB2 + 20), a

wait_key:
        ld      a, #4           ; read
        ld      (DCB1), a
        ld      a, (DCB1)
        cp      #0x80
        jr      nz, wait_key
        ld      12(ix), a
        ld      a, (KEY_BUFFER)
        ld      13(ix), a

        ld      a, #4
        ld      (DCB2), a
        ld      a, (DCB2)
        ld      14(ix), a
        ld      a, (DISK_BUFFER)
        ld      15(ix), a
        ld      a, (DISK_BUFFER + 511)
        ld      16(ix), a
        ld      a, (DISK_BUFFER + 512)
        ld      17(ix), a
        ld      a, (DISK_BUFFER + 1023)
        ld      18(ix), a
        ld      a, (DCB2 + 20)
        ld      19(ix), a
        call    show
done:   jr      done

; Runs from the upper half: only relative jumps.
lower_tests:
        ld      a, #0x01        ; lower: internal RAM
        out     (MEMORY), a
        ld      a, #0x33
        ld      (0x0100), a
        ld      a, (0x0100)
        ld      3(ix), a
        ld      a, #0x02        ; lower: expansion RAM
        out     (MEMORY), a
        ld      a, (0x0100)
        ld      4(ix), a
        ld      a, #0x44
        ld      (0x0100), a
        ld      a, #0x03        ; lower: the console's firmware, then internal RAM
        out     (MEMORY), a
        ld      a, (0x0000)
        ld      5(ix), a
        cpl
        ld      (0x0000), a
        ld      a, (0x0000)
        ld      6(ix), a
        in      a, (MEMORY)
        ld      7(ix), a
        ld      a, #0x01
        out     (MEMORY), a
        ld      a, (0x0100)
        ld      8(ix), a
        ld      a, #0x02
        out     (MEMORY), a
        ld      a, (0x0100)
        ld      9(ix), a
        xor     a               ; lower: this firmware, whose top block the network port swaps
        out     (MEMORY), a
        ld      a, #0x02
        out     (NET), a
        ld      a, (0x6000)
        ld      10(ix), a
        ld      a, (0x0000)
        ld      11(ix), a
        ld      a, #0x0F        ; the network master resets the control blocks, and the top block stays swapped
        out     (NET), a
        ld      a, (PCB)
        ld      20(ix), a
        ld      a, (DCB2)
        ld      21(ix), a
        xor     a
        out     (NET), a
        ret
lower_end:

; Graphics mode 1: names at 0x1800, colours at 0x2000, the hexadecimal digits as patterns 0x10-0x1F.
video_start:
        ld      hl, #registers
        ld      b, #8
        ld      c, #0x80
next_register:
        ld      a, (hl)
        out     (VDP_CONTROL), a
        ld      a, c
        out     (VDP_CONTROL), a
        inc     hl
        inc     c
        djnz    next_register
        ld      de, #0x0000     ; clear the whole video RAM
        call    vram_address
        ld      bc, #0x4000
clear_vram:
        xor     a
        out     (VDP_DATA), a
        dec     bc
        ld      a, b
        or      c
        jr      nz, clear_vram
        ld      de, #0x0080     ; pattern 0x10
        call    vram_address
        ld      hl, #font
        ld      b, #128
font_out:
        ld      a, (hl)
        out     (VDP_DATA), a
        inc     hl
        djnz    font_out
        ld      de, #0x2000
        call    vram_address
        ld      b, #32
colours:
        ld      a, #0xF4        ; white on dark blue
        out     (VDP_DATA), a
        djnz    colours
        ret

vram_address:
        ld      a, e
        out     (VDP_CONTROL), a
        ld      a, d
        or      #0x40
        out     (VDP_CONTROL), a
        ret

; Ten results a row, each as two digits and a space, from row 4 on, every other row.
show:
        ld      hl, #RESULTS
        ld      de, #0x1800 + 4 * 32 + 1
        ld      c, #COUNT
show_row:
        call    vram_address
        ld      b, #10
show_byte:
        ld      a, (hl)
        rrca
        rrca
        rrca
        rrca
        and     #0x0F
        or      #0x10
        out     (VDP_DATA), a
        ld      a, (hl)
        and     #0x0F
        or      #0x10
        out     (VDP_DATA), a
        xor     a
        out     (VDP_DATA), a
        inc     hl
        dec     c
        ret     z
        djnz    show_byte
        push    hl
        ld      hl, #64
        add     hl, de
        ex      de, hl
        pop     hl
        jr      show_row

registers:
        .db     0x00, 0xC0, 0x06, 0x80, 0x00, 0x36, 0x07, 0x04

font:
        .db     0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70, 0x00
        .db     0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70, 0x00
        .db     0x70, 0x88, 0x08, 0x30, 0x40, 0x80, 0xF8, 0x00
        .db     0xF8, 0x08, 0x10, 0x30, 0x08, 0x88, 0x70, 0x00
        .db     0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10, 0x00
        .db     0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70, 0x00
        .db     0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70, 0x00
        .db     0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40, 0x00
        .db     0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70, 0x00
        .db     0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60, 0x00
        .db     0x70, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88, 0x00
        .db     0xF0, 0x88, 0x88, 0xF0, 0x88, 0x88, 0xF0, 0x00
        .db     0x70, 0x88, 0x80, 0x80, 0x80, 0x88, 0x70, 0x00
        .db     0xE0, 0x90, 0x88, 0x88, 0x88, 0x90, 0xE0, 0x00
        .db     0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8, 0x00
        .db     0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0x80, 0x00
