// The blitter: draws the visible area of the emulated screen on a host surface, turned and enlarged.
#pragma once

#include "frontend/blit/source_lines.h"

namespace frontend {

struct BlitSettings {
    Rect visual; ///< the visible area, in the display's orientation
    Orientation orientation;
    int widthscale = 1, heightscale = 1;
    int arbheight = 0;      ///< when not 0, the height of the picture, in place of heightscale and scanlines
    bool scanlines = false; ///< leave the last row of each enlarged line alone

    Size picture_size() const {
        return {visual.width() * widthscale, arbheight ? arbheight : visual.height() * heightscale};
    }
};

/// Pens can be drawn at 16, 24 and 32 bits, colours only at 32.
constexpr bool can_blit(int image_depth, int surface_depth) {
    if (image_depth == 32) return surface_depth == 32;
    return image_depth == 16 && (surface_depth == 16 || surface_depth == 24 || surface_depth == 32);
}

/// Calls `draw` with the pixel types of image and surface as its template arguments, if they can be blitted.
void with_pixel_types(int image_depth, int surface_depth, auto draw) {
    if (!can_blit(image_depth, surface_depth)) return;
    if (image_depth == 32) return draw.template operator()<u32, u32>();
    if (surface_depth == 16) return draw.template operator()<u16, u16>();
    if (surface_depth == 24) return draw.template operator()<u16, PackedPixel>();
    draw.template operator()<u16, u32>();
}

/// Draws from the surface's top left corner and leaves out what does not fit. `lookup` holds the surface's pixel for
/// each of the 65536 pens; an image of colours does not use it.
void blit(const Surface& surface, const SourceImage& image, const BlitSettings& settings, const u32* lookup);

} // namespace frontend
