// The pixels that the host shows.
#pragma once

#include "base/types.h"

namespace frontend {

struct Size {
    int width = 0, height = 0;
    constexpr bool operator==(const Size&) const = default;
};

/// The red, green and blue masks of a pixel.
struct PixelMasks {
    u32 red, green, blue;
};

constexpr PixelMasks pixel_masks(int depth) {
    return depth == 16 ? PixelMasks{0xF800, 0x07E0, 0x001F} : PixelMasks{0xFF0000, 0x00FF00, 0x0000FF};
}

/// Memory that the platform owns, with pixels laid out by `pixel_masks`.
struct Surface {
    u8* pixels = nullptr;
    int pitch = 0; ///< bytes from one row to the next
    int width = 0, height = 0;
    int depth = 32; ///< 16, 24 or 32

    template <typename Pixel> Pixel* row(int y) const {
        return reinterpret_cast<Pixel*>(pixels + std::ptrdiff_t{y} * pitch);
    }

    constexpr bool operator==(const Surface&) const = default;
};

/// The rows of a surface from `top` up to, not including, `end`.
struct RowBand {
    int top = 0, end = 0;

    constexpr bool empty() const { return top >= end; }
    constexpr bool operator==(const RowBand&) const = default;
};

/// A pixel of a 24-bit surface.
struct PackedPixel {
    explicit PackedPixel(u32 color) : blue(color), green(color >> 8), red(color >> 16) {}
    u8 blue, green, red;
};

} // namespace frontend
