// The Z88's parts that its files share: the blink chip's memory and the addresses it gives the LCD.
#pragma once

#include "base/types.h"
#include "video/bitmap.h"

#include <span>
#include <vector>

namespace z88 {

struct Z88State {
    std::vector<u8> memory;  ///< 2 MB of RAM, banks 0x20-0x9F
    std::span<const u8> rom; ///< 128 KB, banks 0x00-0x1F
    // Linear addresses of the screen map and the fonts.
    u32 sbr = 0, lores0 = 0, lores1 = 0, hires0 = 0, hires1 = 0;
};

extern Z88State z88_state;

/// A byte of the 4 MB linear space as the LCD fetches it: RAM from 0x80000 up, ROM below.
inline u8 z88_linear_r(u32 address) {
    if (address >= 0x80000) return z88_state.memory[(address - 0x80000) & (z88_state.memory.size() - 1)];
    return z88_state.rom[address & (z88_state.rom.size() - 1)];
}

// The blink chip.
void machine_init_z88();
u8 blink_r(Offset port);
void blink_w(Offset port, u8 data);

// The LCD.
void palette_init_z88(std::span<u16> color_table, std::span<const u8>);
bool video_start_z88();
void video_update_z88(Bitmap& bitmap, const Rect& clip);

} // namespace z88
