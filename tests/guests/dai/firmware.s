; Firmware for the DAI, in the 8080's instructions only, started at 0xC000. It builds a display list at the top of
; RAM with a band of each kind, plays 1000 Hz on oscillator 0 (2 MHz / 2000), maps ROM page 1 and keeps what 0xE000
; reads before and after a write, and counts the TMS5501's timer 1 (every 8 ms, RST 0) and the vertical blank on its
; input 7 (RST 7). For ever it reads keyboard rows 0 and 2 through the TMS5501 into 0x9000.
        .area ROM (ABS)
        .org 0xC000

keys            = 0x9000
page_before     = 0x9001
page_after      = 0x9002
discrete        = 0x9003
unemulated      = 0x9004
timer_count     = 0x9010
vblank_count    = 0x9012
ram_routine     = 0x0100

start:  di
        ld sp, #0xA000
        ld a, #0xC3             ; JMP at RST 0 and RST 7
        ld (0x0000), a
        ld (0x0038), a
        ld hl, #on_timer
        ld (0x0001), hl
        ld hl, #on_vblank
        ld (0x0039), hl
        ld a, #0xC9             ; a RET in RAM: calling it moves the program out of the ROM and back
        ld (ram_routine), a
        ld hl, #0
        ld (timer_count), hl
        ld (vblank_count), hl

        ld hl, #list            ; the fixed entries, the first byte at 0xBFFF
        ld de, #0xBFFF
        ld b, #list_end - list
copy:   ld a, (hl)
        ld (de), a
        inc hl
        dec de
        dec b
        jp nz, copy

        ld a, #0xBF             ; 16 lines of 66 blocks of sixteen-colour graphics, a pair per block
        ld (de), a
        dec de
        ld a, #0x40
        ld (de), a
        dec de
        ld c, #0
blocks: ld a, #0xFF             ; X: every dot takes Y's high nibble, the block's number
        ld (de), a
        dec de
        ld a, c
        and #0x0F
        ld b, a
        rlca
        rlca
        rlca
        rlca
        or b
        ld (de), a
        dec de
        inc c
        ld a, c
        cp #66
        jp nz, blocks

        ld c, #16               ; black to the bottom, 16 lines at a time
black:  ld a, #0xAF             ; 16 lines of 44 blocks, sixteen-colour graphics, one pair
        ld (de), a
        dec de
        xor a
        ld (de), a
        dec de
        ld (de), a
        dec de
        ld (de), a
        dec de
        dec c
        jp nz, black

        ld a, #0x36             ; counter 0: both bytes, square wave
        ld (0xFC03), a
        ld a, #0xD0             ; 2000
        ld (0xFC00), a
        ld a, #0x07
        ld (0xFC00), a
        ld a, #0x0F             ; oscillator 0 at full volume, oscillator 1 silent
        ld (0xFD04), a
        xor a                   ; oscillator 2 and the noise silent
        ld (0xFD05), a

        ld a, #0x40             ; ROM page 1
        ld (0xFD06), a
        ld a, (0xE000)
        ld (page_before), a
        ld a, #0x55
        ld (0xE000), a
        ld a, (0xE000)
        ld (page_after), a
        ld a, (0xFD01)
        ld (unemulated), a

        ld a, #0x81             ; timer 1 and interrupt 7
        ld (0xFF08), a
        ld a, #0x0C             ; to the processor; interrupt 7 from input 7
        ld (0xFF04), a
        ld a, #125              ; 125 steps of 64 us
        ld (0xFF09), a
        ld a, #0x05             ; keyboard rows 0 and 2
        ld (0xFF07), a
        ei

main:   call ram_routine
        ld a, (0xFF01)
        ld (keys), a
        ld a, (0xFD00)
        ld (discrete), a
        jp main

on_timer:
        push af
        push hl
        ld hl, (timer_count)
        inc hl
        ld (timer_count), hl
        pop hl
        pop af
        ei
        ret

on_vblank:
        push af
        push hl
        ld hl, (vblank_count)
        inc hl
        ld (vblank_count), hl
        pop hl
        pop af
        ei
        ret

; The fixed entries, in the order of falling addresses.
list:
        .db 0x00, 0x81, 0x00, 0x00, 0x00, 0x00  ; line 0: register 0 = 1, four-colour graphics of register 0
        .db 0x00, 0x93, 0x00, 0x00, 0x00, 0x00  ; line 1: register 1 = 3
        .db 0x00, 0xA5, 0x00, 0x00, 0x00, 0x00  ; line 2: register 2 = 5
        .db 0x0F, 0xBF, 0xF0, 0xCC, 0x00, 0x00  ; lines 3-18: register 3 = 15; dots of registers 3 3 2 2 1 1 0 0
        .db 0x47, 0x00, 0x41, 0x00, 0x00, 0x0F  ; lines 19-26: four-colour characters, code 0x41, Y three below
        .db 0x87, 0x00, 0x80, 0x1E, 0x00, 0x00  ; lines 27-34: sixteen-colour graphics, one dot of 1 and seven of 14
        .db 0xC7, 0x00, 0x41, 0x4A, 0x00, 0x00  ; lines 35-42: sixteen-colour characters, code 0x41 in 4 on 10
list_end:
