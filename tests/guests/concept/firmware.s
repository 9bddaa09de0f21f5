| A boot ROM for the Concept, at 0x10000, whose first eight bytes are also the reset vectors at 0. It sets two dots
| of the frame buffer, reads the floppy card's name from slot 1's ROM space, the serial status, the VIA's port A and
| the clock through its latch, reads sector 1 of track 0 and writes sector 2, then keeps the key codes of the level 6
| interrupts. Results from 0x90000: the name and the byte after it, serial status, port A, the day of the week,
| the inhibited clock; key codes from 0x90010; the sector from 0x90100.
        .equ    RESULTS, 0x90000
        .equ    KEYS, 0x90010
        .equ    KEY_POINTER, 0x900FC
        .equ    SECTOR, 0x90100
        .equ    CARD_STATUS, 0x30021        | also the card's control
        .equ    FDC_COMMAND, 0x30031        | and status
        .equ    FDC_TRACK, 0x30033
        .equ    FDC_SECTOR, 0x30035
        .equ    FDC_DATA, 0x30037

        .text
        .globl  _start
        .long   0x00000F00                  | the stack, in the low RAM
        .long   _start
_start:
        move.w  #0x2700, %sr
        lea     0x60, %a0                   | the spurious interrupt and the seven autovectors
        moveq   #7, %d0
1:      move.l  #ignore, (%a0)+
        dbra    %d0, 1b
        move.l  #key_interrupt, 0x78
        move.l  #KEYS, KEY_POINTER

        move.w  #0x8000, 0x80006            | line 0, dot 0 of the shown ones
        move.w  #0x0800, 0x80000 + 489 * 2  | line 10, dot 100

        lea     0x30201, %a0                | slot 1's ROM, offsets 0-8
        lea     RESULTS, %a1
        moveq   #8, %d0
2:      move.b  (%a0), (%a1)+
        addq.l  #2, %a0
        dbra    %d0, 2b
        move.b  0x30E23, RESULTS + 9        | serial port 1, register 1
        move.b  0x30E63, RESULTS + 10       | the VIA's port A

        move.b  #0x10, 0x30E81              | inhibit, then address 14: the day of the week
        move.b  #0x0E, 0x30E81
        move.b  0x30C01, RESULTS + 11
        move.b  #0x13, 0x30E81
        move.b  #0x12, 0x30E81              | still inhibited: reads 0
        move.b  0x30C01, RESULTS + 12

        move.b  #0x80, CARD_STATUS          | single density, drive 0, side 0
        move.b  #0, FDC_TRACK
        move.b  #1, FDC_SECTOR
        move.b  #0x80, FDC_COMMAND          | read a sector
        lea     SECTOR, %a1
        move.w  #127, %d0
3:      btst    #0, CARD_STATUS
        beq.s   3b
        move.b  FDC_DATA, (%a1)+
        dbra    %d0, 3b
4:      btst    #0, FDC_COMMAND
        bne.s   4b

        move.b  #2, FDC_SECTOR
        move.b  #0xA0, FDC_COMMAND          | write a sector: 0, 1, 2 ...
        moveq   #0, %d1
        move.w  #127, %d0
5:      btst    #0, CARD_STATUS
        beq.s   5b
        move.b  %d1, FDC_DATA
        addq.b  #1, %d1
        dbra    %d0, 5b
6:      btst    #0, FDC_COMMAND
        bne.s   6b

        move.w  #0x2000, %sr
7:      bra.s   7b

key_interrupt:
        move.l  %a0, -(%sp)
        move.l  KEY_POINTER, %a0
        move.b  0x30E01, (%a0)+
        move.l  %a0, KEY_POINTER
        move.l  (%sp)+, %a0
ignore:
        rte

        .section .note.GNU-stack, "", @progbits
