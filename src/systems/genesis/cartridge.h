// Mega Drive cartridge files, in the three layouts that copiers wrote.
#pragma once

#include "base/spans.h"
#include "core/regions.h"

struct ImageSlot;

namespace genesis {

constexpr u32 MAIN_REGION_SIZE = 0x415000;
constexpr u32 CARTRIDGE_SPACE = 4_MiB;

/// As the video processor and the Z80 reach it. The 68000's own map ends after the first 2 MB and 64 KB.
inline std::span<u16> cartridge() { return words_of<u16>(slice(memory_region(REGION_CPU1), 0, CARTRIDGE_SPACE)); }

/// Also makes the Z80's region.
bool device_load_genesis_cart(ImageSlot& image, std::span<const u8> file);

/// That of the raw layout, whichever the file has; 0 for a file that is too short or is no cartridge.
u32 genesis_partialcrc(std::span<const u8> file);

} // namespace genesis
