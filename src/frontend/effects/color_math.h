// Arithmetic on whole pixels: RGB565 in a u16, or a byte for each channel in a u32. Every result is rounded down.
#pragma once

#include "frontend/blit/surface.h"

#include <bit>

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

    /// The mean with the given weights, whose sum is a power of two up to 16. Without green between them, red and
    /// blue have room to be summed in one word.
    template <u32 weight_a, u32 weight_b, u32 weight_c = 0> static constexpr Pixel blend(Pixel a, Pixel b, Pixel c = 0) {
        constexpr u32 total = weight_a + weight_b + weight_c;
        static_assert(std::has_single_bit(total) && total <= 16);
        const auto mean = [&](u32 group) {
            return (weight_a * (a & group) + weight_b * (b & group) + weight_c * (c & group)) / total & group;
        };
        return mean(masks.green) | mean(masks.red | masks.blue);
    }
};

} // namespace frontend
