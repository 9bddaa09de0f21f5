// One line of a single layer, before the layers are put together.
#pragma once

#include "systems/snes/ppu.h"
#include "video/bit_planes.h"

namespace snes {

/// A pixel's tag has its priority in the high half, where the higher one wins, and these in the low half.
enum TagFlag : u8 {
    TAKES_MATH = 0x01,
    DIRECT_COLOR = 0x02, ///< the pixel is a colour itself
    TAG_FLAGS = 0x0F,
};

constexpr u8 make_tag(int priority, bool takes_math) { return priority << 4 | (takes_math ? TAKES_MATH : 0); }

inline bool takes_math(int layer) { return bit(stored(CGADSUB), layer); }

struct LayerLine {
    static constexpr int SLACK = 32; ///< for the tiles that the edges cut

    std::array<u8, HIRES_WIDTH + SLACK> pixels; ///< colour numbers, or 0 for none
    std::array<u8, HIRES_WIDTH + SLACK> tags;
    int left = 0;          ///< where the screen begins
    bool is_clear = false; ///< known to have no pixel that shows, so that it changes neither screen
};

/// The planes of a tile come in pairs, 16 bytes apart.
template <int depth> PixelRow tile_row(const u8* planes) {
    if constexpr (depth == 2)
        return merge_planes(planes[0], planes[1]);
    else
        return tile_row<depth / 2>(planes) | tile_row<depth / 2>(planes + 4 * depth) << depth / 2;
}

/// 0xFF for each pixel that is not 0, in a row of up to seven planes.
constexpr PixelRow opaque_pixels(PixelRow row) {
    return ((row + in_every_pixel(0x7F)) >> 7 & in_every_pixel(1)) * 0xFF;
}

/// How many backgrounds the current mode has.
int background_count();

void snes_bg_line(LayerLine& out, int layer, int line);

/// Also reports in STAT77 when the line has more sprites than the hardware could draw. All are drawn.
void snes_sprite_line(LayerLine& out, int line);

} // namespace snes
