// The blitter: draws the visible area of the emulated screen on a host surface, turned and enlarged.
#pragma once

#include "base/rect.h"
#include "frontend/blit/source_lines.h"

#include <optional>
#include <span>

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

    constexpr bool operator==(const BlitSettings&) const = default;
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

/// The visible lines as a surface shows them, in the display's orientation, and what they were drawn with. Most lines
/// of most frames are what the surface already shows, and comparing a line is far cheaper than drawing its rows.
struct ShownLines {
    struct Means {
        Surface surface;
        BlitSettings settings;
        int image_depth = 0;
        const u32* lookup = nullptr;
        bool operator==(const Means&) const = default;
    };
    std::optional<Means> drawn_with; ///< none while the surface's lines are not known
    std::vector<u8> pixels;          ///< the image's pixels of each visible line, one line after the other
    bool pixels_kept = false;        ///< whether `pixels` hold what the surface shows
    /// The pixels of the image whose record of changes started when the surface showed it last, if any.
    const void* recorded_image = nullptr;

    /// To be called when the pixels that the lookup table holds change, or the surface is written by anyone else.
    void forget() { drawn_with.reset(); }
};

/// Like `blit`, but draws only the lines that differ from those in `shown`, unless `shown` was drawn with other
/// means, and keeps the lines drawn there. The surface then holds exactly what `blit` would have left on it. Returns
/// the rows that it may have changed.
RowBand blit_changed_lines(const Surface& surface, const SourceImage& image, const BlitSettings& settings,
                           const u32* lookup, ShownLines& shown);

/// Like `blit_changed_lines`, for an upright image whose bitmap records the pixels its writers change: `changes` has
/// a span for each of the image's rows, or is none when the record does not hold. When it holds, and the surface shows
/// the image as it was when the record started, with the same means, only the recorded pixels are drawn; otherwise
/// the lines are compared as `blit_changed_lines` does. The caller then starts a new record.
RowBand blit_recorded_lines(const Surface& surface, const SourceImage& image, const BlitSettings& settings,
                            const u32* lookup, ShownLines& shown, std::optional<std::span<const ColumnSpan>> changes);

} // namespace frontend
