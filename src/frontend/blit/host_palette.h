// The screen's pixel for each of the core's pens.
#pragma once

#include "frontend/blit/surface.h"

#include <span>
#include <vector>

namespace frontend {

constexpr int HOST_PEN_COUNT = 0x10000;

struct HostPalette {
    PixelMasks masks{};
    std::vector<u32> lookup; ///< HOST_PEN_COUNT pixels
};

/// The pixel for the colour 0xRRGGBB. Each component keeps as many of its upper bits as its mask has room for.
u32 sysdep_palette_make_pen(const PixelMasks& masks, u32 color);

/// For an image of 15-bit colours each pen starts as the colour that it spells; otherwise all are nearly black.
///
/// A host palette would refuse, with a message, a depth above the screen's, and a change of display whose pixel
/// format differs from the one it was made for. Here a palette is made for the depth of the screen it is drawn on
/// each time the display opens, so that no depth or format can be wrong for it.
HostPalette sysdep_palette_create(int screen_depth, bool direct_15_bit);

/// Takes the colours whose bit in `dirty` is set, and clears those bits. True when a pen's pixel changed.
bool sysdep_palette_update(HostPalette& palette, std::span<const u32> colors, std::span<u32> dirty);

} // namespace frontend
