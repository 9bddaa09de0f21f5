// Translucency on direct-colour screens: blends of 5-5-5 and of 8-8-8 colours.
#pragma once

#include <algorithm>
#include <array>

#include "base/types.h"

/// The shares of the two colours in a blend, in 256ths.
struct AlphaWeights {
    u32 source = 256;
    u32 destination = 0;
};

/// Set while a direct-colour machine runs. Without it the alpha modes of `drawgfx` draw without blending.
inline bool alpha_active = false;

/// The weights of the current level.
inline AlphaWeights alpha_cache;

/// The level of each pixel value in the `alpharange` mode; 255 is opaque.
inline std::array<u8, 256> gfx_alpharange_table{};

/// Level 0 keeps the destination as it is and level 255 copies the source.
inline void alpha_level_select(int level) {
    const u32 source = level <= 0 ? 0 : u32(std::min(level, 255)) + 1;
    alpha_cache = {source, 256 - source};
}

inline void alpha_init() { alpha_level_select(255); }

/// Each field times weight / 256, rounded down.
constexpr u32 scale_rgb15(u32 color, u32 weight) {
    // A field grows to 13 bits, so the three are spread out for one multiplication.
    const u64 spread = (color & 0x001F) | u64(color & 0x03E0) << 16 | u64(color & 0x7C00) << 32;
    const u64 scaled = spread * weight >> 8;
    return u32((scaled & 0x001F) | (scaled >> 16 & 0x03E0) | (scaled >> 32 & 0x7C00));
}

constexpr u32 scale_rgb32(u32 color, u32 weight) {
    return ((color & 0xFF00FF) * weight >> 8 & 0xFF00FF) | ((color & 0x00FF00) * weight >> 8 & 0x00FF00);
}

/// Blends at the current level.
inline u32 alpha_mix15(u32 destination, u32 source) {
    return scale_rgb15(source, alpha_cache.source) + scale_rgb15(destination, alpha_cache.destination);
}

inline u32 alpha_mix32(u32 destination, u32 source) {
    return scale_rgb32(source, alpha_cache.source) + scale_rgb32(destination, alpha_cache.destination);
}

/// Blends with the weights `level` and 255 - `level`.
constexpr u32 alpha_mix15_at(u32 destination, u32 source, u8 level) {
    return scale_rgb15(source, level) + scale_rgb15(destination, 255 - level);
}

constexpr u32 alpha_mix32_at(u32 destination, u32 source, u8 level) {
    return scale_rgb32(source, level) + scale_rgb32(destination, 255 - level);
}
