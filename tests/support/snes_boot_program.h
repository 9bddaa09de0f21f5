// A boot program of our own for the sound processor of the Super NES.
#pragma once

#include "support/scratch.h"

/// It runs timer 0 at 1 kHz and adds up its ticks in the word at address 0.
inline std::vector<u8> snes_boot_program() {
    std::vector<u8> program = {
        0x8F, 0x08, 0xFA, //        mov $FA, #8
        0x8F, 0x81, 0xF1, //        mov $F1, #$81
        0x8D, 0x00,       // again: mov y, #0
        0xE4, 0xFD,       //        mov a, $FD
        0x7A, 0x00,       //        addw ya, $00
        0xDA, 0x00,       //        movw $00, ya
        0x2F, 0xF6,       //        bra again
    };
    // The reset vector, at the end of its 64 bytes.
    program.resize(64);
    program[62] = 0xC0;
    program[63] = 0xFF;
    return program;
}

/// Where a run started in the current folder finds it.
inline void write_snes_boot_program() { write_file("bios/snes/spc700.rom", snes_boot_program()); }
