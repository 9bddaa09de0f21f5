// The step that all character and tile displays share: a byte of dots becomes a run of pixels in two pens.
#pragma once

#include "base/bits.h"
#include "base/tables.h"

/// For each pattern, all ones in the pixels that take the foreground.
template <int scale>
inline constexpr auto pattern_masks = tabulate<std::array<u16, 8 * scale>, 256>([](int pattern) {
    return tabulate<u16, 8 * scale>([=](int x) { return bit(pattern, 7 - x / scale) ? 0xFFFF : 0; });
});

/// Draws the first `dots` bits of `pattern`, bit 7 first, each `scale` pixels wide. Returns the next pixel.
template <int scale = 1, int dots = 8> u16* draw_pattern(u16* pixel, u8 pattern, u16 foreground, u16 background) {
    const auto& mask = pattern_masks<scale>[pattern];
    const u16 difference = foreground ^ background;
    std::array<u16, 8 * scale> pens;
    for (std::size_t x = 0; x < pens.size(); ++x) pens[x] = background ^ (mask[x] & difference);
    std::memcpy(pixel, pens.data(), dots * scale * sizeof(u16));
    return pixel + dots * scale;
}
