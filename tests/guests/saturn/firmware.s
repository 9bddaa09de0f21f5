! A firmware for the Saturn. It shows two backgrounds and a sprite, and counts the starts and the ends of the vertical
! blank in the first two longs of the high work RAM. Both SH-2s run it; only the first is interrupted.
        .equ    WORK_RAM, 0x06000000
        .equ    VDP1_RAM, 0x25C00000
        .equ    VDP2_RAM, 0x25E00000
        .equ    COLOR_RAM, 0x25F00000
        .equ    VDP2, 0x25F80000

        .text
        .long   start, WORK_RAM + 0x1000
        .org    4 * 0x40
        .long   blank_starts, blank_ends

start:  mova    fills, r0
next:   mov.l   @r0+, r1
        mov.l   @r0+, r2
        mov.l   @r0+, r3
        tst     r2, r2
        bt      done
1:      mov.l   r3, @r1
        dt      r2
        bf/s    1b
        add     #4, r1
        bra     next
        nop

done:   mov.l   counters, r8
        ldc     r2, sr
1:      sleep
        bra     1b
        nop

blank_starts:
        mov.l   @r8, r0
        add     #1, r0
        rte
        mov.l   r0, @r8

blank_ends:
        mov.l   @(4, r8), r0
        add     #1, r0
        rte
        mov.l   r0, @(4, r8)

        .align  2
counters:
        .long   WORK_RAM

! An address, a count of longs, and their value.
fills:  .long   COLOR_RAM + 0x600, 1, 0x7C0003E0        ! NBG3's colours 0 and 1 are blue and green
        .long   COLOR_RAM + 0x400, 1, 0x7FFF03FF        ! NBG2's are white and yellow
        .long   VDP2_RAM + 64, 16, 0x01000000           ! cell 2 has colour 1 in columns 0 and 4
        .long   VDP2_RAM + 0x4000, 128, 2               ! it fills NBG3's first two rows
        .long   VDP2_RAM + 0x8100, 128, 2               ! and NBG2's second and third
        .long   VDP2 + 0x48, 1, 0x00020000              ! NBG2's plane
        .long   VDP2 + 0x4C, 1, 0x00010000              ! NBG3's

        .long   VDP1_RAM + 0x1000, 1024, 0x801F0000     ! red and transparent columns
        .long   VDP1_RAM + 0x00, 1, 0x000A0000          ! local coordinates
        .long   VDP1_RAM + 0x0C, 1, 110 << 16 | 50
        .long   VDP1_RAM + 0x24, 1, 5 << 19             ! an RGB sprite
        .long   VDP1_RAM + 0x28, 1, 0x02000820          ! of 64 by 32 pixels from 0x1000
        .long   VDP1_RAM + 0x2C, 1, 0xFFF6000A          ! at (-10, 10)
        .long   VDP1_RAM + 0x40, 1, 0x80000000          ! the end of the list
        .long   VDP2, 1, 0x80000000                     ! the display is on

        .long   0xFFFFFEE0, 1, 0x00010000               ! the SH-2 takes its vectors from outside
        .long   0x25FE00A0, 1, 0xFFFFFFFC               ! the SCU lets the two interrupts through
        .long   0, 0, 0
