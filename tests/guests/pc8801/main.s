; Firmware for the main computer, in place of N88-BASIC. It counts the vertical blanks and the clock's interrupts,
; switches the option ROMs and the text window, reads the kanji ROMs, draws two bands through the ALU and compares
; colours, starts the beeper, sends the disk unit a byte and shows the five bytes that come back as text.
; Results: 0x8400-0x840C the probes below, 0x8410 the frames and 0x8412 the clock's ticks (16 bits each),
; 0x8420-0x8424 the disk unit's bytes.
        .area ROM (ABS)
        .org 0
        jp start

        .org 0x100              ; the vectors, with I = 1
        .dw 0, vblank, clock

        .org 0x200
start:  di
        ld sp, #0xBFF0
        im 2
        ld a, #0x01
        ld i, a
        ld a, #0x03             ; the clock and the vertical blank
        out (0xE6), a
        out (0xE4), a           ; level 3 lets both through
        ei
; Option ROM 2 at 0x6000; a write there reaches main RAM.
        ld a, #0xFE
        out (0x71), a
        ld a, #0x82             ; option ROM 2, text RAM at 0xF000, no sound interrupt
        out (0x32), a
        ld a, (0x6000)
        ld (0x8400), a
        ld a, #0x77
        ld (0x6000), a
        ld a, #0xFF
        out (0x71), a
        ld a, (0x6000)          ; N88-BASIC's upper 8 KiB again
        ld (0x8401), a
; The text window over main RAM, moved on by port 0x78 and wrapping at 64 KiB.
        ld a, #0x90             ; main RAM at 0xF000
        out (0x32), a
        ld a, #0x44
        ld (0xF400), a
        ld a, #0x3C
        ld (0x0000), a          ; under the ROM
        ld a, #0xF3
        out (0x70), a
        out (0x78), a
        ld a, (0x8000)
        ld (0x8402), a
        ld a, #0xFF
        out (0x70), a
        ld a, (0x8100)
        ld (0x8403), a
        ld a, #0x60
        out (0x70), a
        ld a, (0x8000)
        ld (0x8404), a
; The kanji ROMs: address 1 gives bytes 3 and 2.
        ld a, #0x01
        out (0xE8), a
        xor a
        out (0xE9), a
        in a, (0xE8)
        ld (0x8405), a
        in a, (0xE9)
        ld (0x8406), a
        ld a, #0x01
        out (0xEC), a
        xor a
        out (0xED), a
        in a, (0xEC)
        ld (0x8407), a
; Plane 1 selected shows in port 0x5C; the monitor's kind in port 0x40.
        out (0x5D), a
        in a, (0x5C)
        ld (0x8408), a
        out (0x5F), a
        in a, (0x40)
        and #0x0A
        ld (0x8409), a
; The screen: 80 columns, 200-line colour, pens 0-7 the digital colours, the CRTC at 25 lines in colour mode.
        ld a, #0x01
        out (0x30), a
        ld a, #0x18
        out (0x31), a
        ld bc, #0x0054
1$:     out (c), b
        inc c
        inc b
        ld a, b
        cp #8
        jr nz, 1$
        xor a
        out (0x53), a
        out (0x51), a           ; reset
        ld hl, #crtc
        ld b, #5
2$:     ld a, (hl)
        out (0x50), a
        inc hl
        djnz 2$
        ld a, #0x81             ; a cursor beyond the screen, which shows nowhere
        out (0x51), a
        ld a, #0x90
        out (0x50), a
        ld a, #0x40
        out (0x50), a
        ld a, #0x20             ; start
        out (0x51), a
        ld a, #0x04             ; channel 2 on
        out (0x68), a
        xor a
        out (0x64), a
        ld a, #0xF3
        out (0x64), a
; Row 0: codes 0x41 and 0x42 in yellow.
        ld a, #0x80             ; text RAM at 0xF000
        out (0x32), a
        ld hl, #0xF300
        ld (hl), #0x41
        inc hl
        ld (hl), #0x42
        ld hl, #0xF300 + 80
        ld b, #20
3$:     ld (hl), #0
        inc hl
        ld (hl), #0xC8          ; colour 6
        inc hl
        djnz 3$
; Through the ALU: plane 1 set on lines 0-1, planes 0 and 2 on the low nibbles of lines 10-19.
        ld a, #0x02
        out (0x34), a
        ld a, #0x80
        out (0x35), a
        ld a, #0xC0
        out (0x32), a
        ld hl, #0xC000
        ld bc, #160
        ld e, #0xFF
        call fill
        ld a, #0x05
        out (0x34), a
        ld hl, #0xC000 + 800
        ld bc, #800
        ld e, #0x0F
        call fill
        ld a, #0x82             ; compare colour 2
        out (0x35), a
        ld a, (0xC000)
        ld (0x840A), a
        ld a, #0x85
        out (0x35), a
        ld a, (0xC000 + 800)
        ld (0x840B), a
        ld a, #0x80
        out (0x35), a
        ld a, (0xC000 + 2400)
        ld (0x840C), a
        ld a, #0x80
        out (0x32), a
; The beeper's tone.
        ld a, #0x20
        out (0x40), a
; The disk unit: one byte there, five back, shown as codes on row 1.
        ld a, #0x91             ; A in, B out, C's high half out and low half in
        out (0xFF), a
        ld a, #0x5A
        call send
        ld hl, #0x8420
        ld b, #5
4$:     push bc
        call receive
        pop bc
        ld (hl), a
        inc hl
        djnz 4$
        ld hl, #0x8420
        ld de, #0xF300 + 120
        ld bc, #5
        ldir
done:   jr done

; Writes E to BC bytes from HL.
fill:   ld (hl), e
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, fill
        ret

vblank: push af
        push hl
        ld hl, (0x8410)
        inc hl
        ld (0x8410), hl
        jr again
clock:  push af
        push hl
        ld hl, (0x8412)
        inc hl
        ld (0x8412), hl
again:  ld a, #0x03
        out (0xE4), a
        pop hl
        pop af
        ei
        reti

        .include "link.s"

crtc:   .db 0xCE, 0x98, 0x07, 0xDE, 0x53
