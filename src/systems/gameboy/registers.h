// The Game Boy's addresses. Every register keeps its value at its own address in the memory image `gb_ram`.
#pragma once

#include "cpu/z80gb/io.h"

namespace gameboy {

constexpr u16 VIDEO_RAM = 0x8000;
constexpr u16 SPRITE_TABLE = 0xFE00;

// clang-format off
enum Register : u16 {
    P1 = 0xFF00, SB, SC,                                                // joypad and serial port
    DIV = 0xFF04, TIMA, TMA, TAC,                                       // divider and timer
    IF = 0xFF0F,
    NR10 = 0xFF10, NR11, NR12, NR13, NR14,                              // square wave with sweep
    NR21 = 0xFF16, NR22, NR23, NR24,                                    // square wave
    NR30 = 0xFF1A, NR31, NR32, NR33, NR34,                              // wave table
    NR41 = 0xFF20, NR42, NR43, NR44,                                    // noise
    NR50 = 0xFF24, NR51, NR52,                                          // volume, routing, power
    WAVE_RAM = 0xFF30,
    LCDC = 0xFF40, STAT, SCY, SCX, LY, LYC, DMA, BGP, OBP0, OBP1, WY, WX,
    KEY1 = 0xFF4D, VBK = 0xFF4F,                                        // from here on, the Color's
    HDMA1 = 0xFF51, HDMA2, HDMA3, HDMA4, HDMA5,
    BCPS = 0xFF68, BCPD, OCPS, OCPD,
    SVBK = 0xFF70,
    IE = 0xFFFF,
};
// clang-format on

/// One step of a start-up sequence.
struct Setting {
    u16 address;
    u8 value;
};

enum Bank { CARTRIDGE_ROM_BANK = 1, CARTRIDGE_RAM_BANK, WORK_RAM_BANK, VIDEO_RAM_BANK };

} // namespace gameboy
