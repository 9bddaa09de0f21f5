// Makes bytes into a cartridge that a Game Boy accepts.
#pragma once

#include "base/bits.h"

#include <numeric>
#include <span>

/// Writes the type, the sizes and, last of all, the checksum. The ROM is 32K times a power of two.
inline void seal_gameboy_cartridge(std::span<u8> rom, u8 type = 0, u8 ram_code = 0) {
    rom[0x147] = type;
    rom[0x148] = std::countr_zero(rom.size() / 32_KiB);
    rom[0x149] = ram_code;
    rom[0x14E] = rom[0x14F] = 0;
    store_be<u16>(&rom[0x14E], std::accumulate(rom.begin(), rom.end(), 0u));
}
