// A ROM of our own for the Comquest, written as bytes: its 6805 stores 0x5A at 0x8000, the first byte of RAM, tries
// to store it over the ROM at 0x0100 too, and then counts at 0x8001 for ever.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <vector>

namespace comquest_programs {

constexpr u8 MARKER = 0x5A, ROM_BYTE = 0xC3;

inline std::vector<u8> rom() {
    std::vector<u8> rom(512_KiB);
    const std::vector<u8> code = {
        0xA6, MARKER,       // 1000: lda #MARKER
        0xC7, 0x80,   0x00, // 1002: sta $8000
        0xC7, 0x01,   0x00, // 1005: sta $0100
        0x5C,               // 1008: incx
        0xCF, 0x80,   0x01, // 1009: stx $8001
        0x20, 0xFA,         // 100C: bra $1008
    };
    std::ranges::copy(code, rom.begin() + 0x1000);
    rom[0x0100] = ROM_BYTE;
    rom[0xFFFE] = 0x10; // the reset vector
    rom[0xFFFF] = 0x00;
    return rom;
}

} // namespace comquest_programs
