// Firmware of our own for the Sharp pocket computers. Debian has no assembler for the SC61860, so it is written as
// bytes.
#pragma once

#include "base/text.h"
#include "host/control_codes.h"
#include "support/scratch.h"

#include <vector>

namespace pocket_programs {

using Bytes = std::vector<u8>;

// The SC61860's instructions that the programs use.
inline Bytes lidp(u16 address) { return {0x10, u8(address >> 8), u8(address)}; } // DP = address
inline Bytes lia(u8 value) { return {0x02, value}; }                             // A = value
inline Bytes lip(u8 place) { return {0x12, place}; }                             // P = place in the chip's RAM
inline Bytes at_p(u8 value) { return {0x54, value}; }                            // (P) = value
inline Bytes jp(u16 address) { return {0x79, u8(address >> 8), u8(address)}; }
constexpr u8 LOAD = 0x57, STORE = 0x52, INA = 0x4C, OUTA = 0x5D, OUTB = 0xDD, OUTC = 0xDF;
inline Bytes add_a(u8 value) { return {0x74, value}; }

inline Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

/// Where a family's program finds its machine.
struct Model {
    const char* system;
    std::vector<std::pair<const char*, u32>> roms; ///< the first holds the program
    u16 counter;                                   ///< in the RAM that the battery keeps
    u16 lcd;
    u16 symbol;
    u8 symbol_bits;
    Bytes (*second_latch)(u8 strobes);
    u8 second_strobe;
    ControlCode first_key;  ///< under OUTA bit 0
    u8 first_line;          ///< its INA bit
    ControlCode second_key; ///< under the second latch
    u8 second_line;
    int column_x, column_y, dot_width, dot_height; ///< of the first LCD column
    int symbol_x, symbol_y;                        ///< of the symbol's first dot
};

// The second latch: OUTB, the PC-1350's LCD byte at 0x7E00, the PC-1403's chip register 3.
inline Bytes outb(u8 strobes) { return lip(0x5D) + at_p(strobes) + Bytes{OUTB}; }
inline Bytes lcd_strobe(u8 strobes) { return lidp(0x7E00) + lia(strobes) + Bytes{STORE}; }
inline Bytes asic_strobe(u8 strobes) { return lidp(0x3E00) + lia(strobes) + Bytes{STORE}; }

inline const Model MODELS[] = {
    {"pc1401",
     {{"sc61860.a08", 0x2000}, {"sc613256.d30", 0x8000}},
     0x4000,
     0x6000,
     0x603D,
     0x01,
     outb,
     0x01,
     KEYCODE_DOWN,
     4,
     KEYCODE_Q,
     5,
     114,
     57,
     2,
     3,
     114,
     47},
    // "DEF" is in the one free cell: OUTB bit 2, INA bit 4.
    {"pc1251",
     {{"cpu1251.rom", 0x2000}, {"bas1251.rom", 0x4000}},
     0xC000,
     0xF800,
     0xF83E,
     0x01,
     outb,
     0x04,
     KEYCODE_UP,
     4,
     KEYCODE_LALT,
     4,
     68,
     62,
     3,
     3,
     106,
     52},
    {"pc1350",
     {{"cpu.rom", 0x2000}, {"basic.rom", 0x8000}},
     0x6000,
     0x7000,
     0x783C,
     0x10,
     lcd_strobe,
     0x01,
     KEYCODE_DEL,
     3,
     KEYCODE_CLOSEBRACE,
     0,
     76,
     45,
     2,
     2,
     46,
     50},
    {"pc1403",
     {{"introm.bin", 0x2000},
      {"extrom08.bin", 0x4000},
      {"extrom09.bin", 0x4000},
      {"extrom0a.bin", 0x4000},
      {"extrom0b.bin", 0x4000}},
     0xE000,
     0x3000,
     0x303D,
     0x02,
     asic_strobe,
     0x02,
     KEYCODE_DOWN,
     4,
     KEYCODE_LALT,
     6,
     152,
     67,
     2,
     3,
     152 + 18,
     67 - 13},
};

/// Counts its starts, switches the display on, lights a symbol, then for ever reads the keys under OUTA bit 0 into
/// the first LCD column and those under the second latch alone into the second.
inline Bytes program(const Model& model) {
    const Bytes start = lidp(model.counter) + Bytes{LOAD} + add_a(1) + Bytes{STORE} + lip(0x5F) + at_p(0x01) +
                        Bytes{OUTC} + lidp(model.symbol) + lia(model.symbol_bits) + Bytes{STORE};
    const u16 loop = u16(start.size());
    return start + model.second_latch(0) + lip(0x5C) + at_p(0x01) + Bytes{OUTA, INA} + lidp(model.lcd) + Bytes{STORE} +
           lip(0x5C) + at_p(0x00) + Bytes{OUTA} + model.second_latch(model.second_strobe) + Bytes{INA} +
           lidp(u16(model.lcd + 1)) + Bytes{STORE} + jp(loop);
}

inline void install(const Model& model) {
    for (std::size_t i = 0; i < model.roms.size(); ++i) {
        Bytes rom = i == 0 ? program(model) : Bytes{};
        rom.resize(model.roms[i].second, u8(i)); // the extension pages hold their numbers
        write_file(strprintf("bios/%s/%s", model.system, model.roms[i].first), rom);
    }
}

} // namespace pocket_programs
