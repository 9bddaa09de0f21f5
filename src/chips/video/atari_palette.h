// The colours of Atari's 8-bit video chips, which the 7800 shares: 16 hues of 16 luminances, entry hue × 16 +
// luminance.
#pragma once

#include "video/palette.h"

#include <array>

extern const std::array<Rgb, 256> atari_palette;

/// Sets the 256 colours from entry 0.
void palette_init_atari(std::span<u16> color_table, std::span<const u8> color_prom);
