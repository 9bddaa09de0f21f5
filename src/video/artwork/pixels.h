// The pixels of artwork. A source pixel is 0xAARRGGBB, with A its opacity. A prepared pixel is 0xTTRRGGBB, with T its
// transparency and the colour already multiplied by the opacity.
#pragma once

#include "video/alpha.h"
#include "video/palette.h"

namespace artwork {

constexpr u32 RGB_MASK = 0x00FFFFFF;
constexpr u32 WHITE = 0x00FFFFFF;
constexpr u32 TRANSPARENT_PIXEL = 0xFF000000;

constexpr u32 top_byte(u32 pixel) { return pixel >> 24; }

constexpr u32 brightness_of(Rgb color) {
    return (222 * rgb_red(color) + 707 * rgb_green(color) + 71 * rgb_blue(color)) / 1000;
}

constexpr u32 premultiplied_pixel(u32 opacity, Rgb color) {
    const auto dim = [opacity](u8 channel) { return u8(channel * opacity / 255); };
    return (255 - opacity) << 24 | make_rgb(dim(rgb_red(color)), dim(rgb_green(color)), dim(rgb_blue(color)));
}

/// The colour of an overlay in full light.
constexpr u32 tint_pixel(u32 opacity, Rgb color) {
    return (brightness_of(color) * opacity >> 8) << 24 | (color & RGB_MASK);
}

/// Adds byte to byte, up to 255.
constexpr u32 saturating_add(u32 a, u32 b) {
    constexpr u32 TOP_BITS = 0x80808080;
    const u32 low_sums = (a & ~TOP_BITS) + (b & ~TOP_BITS);
    const u32 carries = ((a & b) | ((a | b) & low_sums)) & TOP_BITS;
    return low_sums | ((a | b) & TOP_BITS) | (carries >> 7) * 0xFF;
}

/// Lays a prepared pixel over another pixel.
constexpr u32 alpha_over(u32 below, u32 above) {
    const u32 transparency = top_byte(above);
    if (transparency == 0) return above;
    const u32 remaining = std::max(top_byte(below) + transparency, 255u) - 255;
    return remaining << 24 | ((above & RGB_MASK) + scale_rgb32(below, transparency));
}

/// The screen's light, measured by its green, takes an overlay from its unlit colour toward its full one.
constexpr u32 overlay_tint(Rgb light, u32 unlit, u32 full) {
    return unlit + scale_rgb32(full - unlit, rgb_green(light));
}

} // namespace artwork
