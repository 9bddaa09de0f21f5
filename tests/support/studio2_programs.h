// Firmware of our own for the Studio II and the VIP, and a cartridge with a picture. Debian has no assembler for
// the CDP1802, so the program is written as bytes.
//
// The program leaves R0 to the display at once and runs on R3. It stores 0xA5 at 0x0100 and keeps what 0x0100 then
// reads, before and after OUT 4, at 0x09F8 and 0x09F9; starts the display with INP 1; then latches key 5 with OUT 2
// and sets Q while EF3 finds it held. Its interrupt routine points R0 at the picture at 0x0400 and counts frames in
// RD, which the main loop stores at 0x09FA.
#pragma once

#include "base/spans.h"
#include "base/types.h"

#include <vector>

namespace studio2_programs {

constexpr u32 RESULTS = 0x09F8;

/// The program, for a ROM at `base`: 0 on the Studio II, 0x8000 on the VIP, where the monitor is also seen at 0.
inline std::vector<u8> firmware(u16 base) {
    const u8 page = u8(base >> 8), next = u8(page + 1);
    std::vector<u8> rom = {
        0x71, 0x00,       // 00: dis: X = 0, P = 0, interrupts off
        0xF8, page, 0xB3, // 02: ldi page; phi r3
        0xF8, 0x30, 0xA3, // 05: ldi 0x30; plo r3
        0xD3,             // 08: sep r3
    };
    rom.resize(0x30); // the VIP patches 0x22
    rom.insert(rom.end(), {
                              0xF8, next, 0xB1,       // 30: ldi next; phi r1
                              0xF8, 0x02, 0xA1,       // 33: ldi 2; plo r1: the interrupt routine
                              0xF8, 0x09, 0xB2, 0xBA, // 36: ldi 0x09; phi r2; phi ra
                              0xF8, 0xEF, 0xA2,       // 3A: ldi 0xEF; plo r2: the stack
                              0xF8, 0xF8, 0xAA,       // 3D: ldi 0xF8; plo ra: the results
                              0xF8, 0x01, 0xBB,       // 40: ldi 1; phi rb
                              0xF8, 0x00, 0xAB, 0xAD, // 43: ldi 0; plo rb; plo rd
                              0xF8, 0xA5, 0x5B,       // 47: ldi 0xA5; str rb
                              0x0B, 0x5A, 0x1A,       // 4A: ldn rb; str ra; inc ra
                              0xE3, 0x64, 0x00,       // 4D: sex r3; out 4
                              0x0B, 0x5A, 0x1A,       // 50: ldn rb; str ra; inc ra
                              0x70, 0x23,             // 53: ret: X = 2, P = 3, interrupts on
                              0x69,                   // 55: inp 1: a frame starts
                              0xE3, 0x62, 0x05,       // 56: sex r3; out 2: key 5
                              0xE2, 0x8D, 0x5A,       // 59: sex r2; glo rd; str ra
                              0x36, 0x61,             // 5C: b3 0x61
                              0x7A, 0x30, 0x56,       // 5E: req; br 0x56
                              0x7B, 0x30, 0x56,       // 61: seq; br 0x56
                          });
    rom.resize(0x100);
    rom.insert(rom.end(), {
                              0x8E,             // 00: glo re
                              0x70,             // 01: ret
                              0xAE,             // 02: plo re: the entry, keeping D
                              0xF8, 0x04, 0xB0, // 03: ldi 4; phi r0
                              0xF8, 0x00, 0xA0, // 06: ldi 0; plo r0
                              0x22, 0x78,       // 09: dec r2; sav
                              0x1D,             // 0B: inc rd
                              0x30, 0x00,       // 0C: br 0
                          });
    rom.resize(0x400);
    return rom;
}

/// 128 lines of 8 bytes, each line `pattern(line)`.
template <typename Pattern> std::vector<u8> picture(Pattern pattern) {
    std::vector<u8> bytes;
    for (int line = 0; line < 128; ++line) {
        const std::array<u8, 8> row = pattern(line);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

/// The Studio II's ROM: the program, and in its upper half, where a cartridge goes, a picture of 0x81 and the line.
inline std::vector<u8> studio2_rom() {
    std::vector<u8> rom = firmware(0);
    const std::vector<u8> lines = picture([](int line) { return std::array<u8, 8>{0x81, 0, 0, 0, 0, 0, 0, u8(line)}; });
    rom.insert(rom.end(), lines.begin(), lines.end());
    return rom;
}

/// A cartridge whose first kilobyte shows a bar and the line's complement.
inline std::vector<u8> cartridge() {
    return picture([](int line) { return std::array<u8, 8>{0, 0, 0, 0xF0, 0, 0, 0, u8(~line)}; });
}

} // namespace studio2_programs
