| The Lisa's boot ROM. The 68000 starts in set-up mode, where the low half of every segment shows this ROM and the
| segment registers; nothing can be stored until some segments lead to RAM, so they are set up here before any call.
        .section .vectors, "a"
        .long   0x00040000              | the stack, at the top of segment 1
        .long   _start
        .rept   23
        .long   unexpected
        .endr
        .long   level1_interrupt        | 0x64: vertical retrace and the floppy processor
        .long   level2_interrupt        | 0x68: VIA 0, the keyboard processor's bytes
        .rept   4
        .long   unexpected
        .endr
        .long   memory_error            | 0x7C: the parity NMI
        .long   back_to_supervisor      | 0x80: TRAP #0
        .rept   31
        .long   unexpected
        .endr

| Segment register addresses in set-up mode: bit 15 set, bit 3 chooses the origin (set) or the limit (clear).
        .macro  segment number, limit, origin
        move.w  #\limit, (\number << 17) + 0x8000
        move.w  #\origin, (\number << 17) + 0x8008
        .endm

        .set    SPECIAL_IO, 0x0F00
        .set    READ_WRITE, 0x0700
        .set    READ_ONLY, 0x0500
        .set    IO_SPACE, 0x0800
        .set    UNUSED, 0x0000

        .text
        .globl  _start
_start:
        move.w  #0x2700, %sr
        segment 0, SPECIAL_IO, 0        | this ROM at 0, and the video state above it
        segment 1, READ_WRITE, 0x000    | RAM from 0: variables and the stack
        segment 2, READ_WRITE, 0x100    | RAM from 0x20000
        segment 3, READ_WRITE, 0x1C0    | RAM from 0x38000, for the supervisor
        segment 4, READ_ONLY, 0x000     | segment 1's RAM again, read-only
        segment 5, UNUSED, 0x000
        segment 7, READ_WRITE, 0xF80    | RAM from 0x1F0000, past its end to the start
        segment 0x10, READ_WRITE, 0xF80 | the screen, at 0x1F0000
        segment 0x7E, IO_SPACE, 0x000   | the I/O space at 0xFC0000
        | Context 1, for the user: the same ROM and variables, and other RAM behind segment 3.
        tst.b   0xFCE00A                | context bit 0 = 1
        segment 0, SPECIAL_IO, 0
        segment 1, READ_WRITE, 0x000
        segment 3, READ_WRITE, 0x180    | RAM from 0x30000
        tst.b   0xFCE008                | context 0 again
        tst.b   0xFCE012                | set-up mode off
        move.l  #0x00040000, %sp
        jsr     main
1:      bra.s   1b

| Writes the marker through segment 3 in context 1, as the user.
        .globl  user_mode_write
user_mode_write:
        tst.b   0xFCE00A                | context 1 for the user
        move.l  #0x0003E000, %a0
        move.l  %a0, %usp
        move.w  #0x0000, %sr            | the user, interrupts on
        move.w  #0x5553, 0x060000
        trap    #0
        tst.b   0xFCE008
        rts

| Copied to RAM and run there.
        .globl  ram_routine, ram_routine_end
ram_routine:
        move.l  #0x52414D21, %d0
        rts
ram_routine_end:

back_to_supervisor:
        ori.w   #0x2700, (%sp)
        rte

        .macro  handler name, routine
        .globl  \name
\name:
        movem.l %d0-%d1/%a0-%a1, -(%sp)
        jsr     \routine
        movem.l (%sp)+, %d0-%d1/%a0-%a1
        rte
        .endm

        handler level1_interrupt, level1
        handler level2_interrupt, level2
        handler memory_error, parity_error

unexpected:
        move.w  #0x2700, %sr
        move.l  #0xDEAD, 0x020000
2:      bra.s   2b

        .section .note.GNU-stack, "", @progbits
