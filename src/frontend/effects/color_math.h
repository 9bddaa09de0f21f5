// Arithmetic on whole pixels: RGB565 in a u16, or a byte for each channel in a u32. Every result is rounded down.
#pragma once

#include "frontend/blit/surface.h"

#include <type_traits>

namespace frontend {

template <typename Pixel> struct ColorMath {
    static constexpr PixelMasks masks = pixel_masks(8 * sizeof(Pixel));
    static constexpr u32 ALL = masks.red | masks.green | masks.blue;

    /// Each channel shifted right on its own.
    template <int shift> static constexpr Pixel dimmed(Pixel pixel) {
        constexpr auto kept = [](u32 mask) { return mask >> shift & mask; };
        return pixel >> shift & (kept(masks.red) | kept(masks.green) | kept(masks.blue));
    }

    static constexpr Pixel half(Pixel pixel) { return dimmed<1>(pixel); }
    static constexpr Pixel dark(Pixel pixel) { return dimmed<1>(pixel) + dimmed<2>(pixel); }

    /// Keeps one channel and halves the others.
    static constexpr Pixel tint(Pixel pixel, u32 channel) { return (pixel & channel) | (half(pixel) & ~channel); }

    /// With green moved out from between red and blue, each channel has room for the sum of 16.
    using Spread = std::conditional_t<sizeof(Pixel) == 2, u32, u64>;
    static constexpr int GREEN_SHIFT = 8 * sizeof(Pixel);

    static constexpr Spread spread(Pixel pixel) {
        return (pixel & (masks.red | masks.blue)) | Spread{pixel & masks.green} << GREEN_SHIFT;
    }

    /// Drops what a division has left between the channels.
    static constexpr Pixel gather(Spread channels) {
        channels &= spread(ALL);
        return static_cast<Pixel>(channels | channels >> GREEN_SHIFT);
    }

    static constexpr Pixel mean(Pixel a, Pixel b) { return gather((spread(a) + spread(b)) / 2); }
};

} // namespace frontend
