; Firmware for the Microbee, in place of BASIC at 0x8000, where the processor arrives over the empty RAM. It sets up
; the 6545 for 64 x 16 cells of 16 lines at the screen's corner, shows an A and a programmable character in white on
; red, and for ever: keeps the light-pen address of a held key at 0x7000 and toggles the speaker every
; 69 + 13 x 200 cycles.
        .area ROM (ABS)
        .org 0x8000
        .include "firmware_body.s"
