// The screen's pixel for each of the core's pens.
#include "frontend/blit/host_palette.h"

#include <bit>
#include <utility>

namespace frontend {

u32 sysdep_palette_make_pen(const PixelMasks& masks, u32 color) {
    const auto place = [](u32 component_at_top, u32 mask) { return component_at_top >> std::countl_zero(mask) & mask; };
    return place(color << 8, masks.red) | place(color << 16, masks.green) | place(color << 24, masks.blue);
}

HostPalette sysdep_palette_create(int screen_depth, bool direct_15_bit) {
    HostPalette palette{pixel_masks(screen_depth), std::vector<u32>(HOST_PEN_COUNT)};
    // A host palette would preset pen r * 1024 + g * 32 + b to the colour (r * 8, g * 8, b * 8) whatever the
    // image, so that its brightest pen is (248, 248, 248). Here an image of 15-bit colours has each component's
    // top bits repeated below it, so that 31 reaches full brightness (255) and white is white, and for any other
    // image the presets stay nearly black, as its pens take their colours only from the core.
    const auto level = [&](u32 five_bits) { return direct_15_bit ? five_bits << 3 | five_bits >> 2 : five_bits; };
    for (u32 pen = 0; pen < 0x8000; ++pen) {
        const u32 color = level(pen >> 10) << 16 | level(pen >> 5 & 0x1F) << 8 | level(pen & 0x1F);
        palette.lookup[pen] = sysdep_palette_make_pen(palette.masks, color);
    }
    return palette;
}

bool sysdep_palette_update(HostPalette& palette, std::span<const u32> colors, std::span<u32> dirty) {
    const std::size_t pen_count = std::min(colors.size(), palette.lookup.size());
    bool changed = false;
    for (std::size_t word = 0; word < dirty.size(); ++word) {
        for (u32 bits = std::exchange(dirty[word], 0); bits != 0; bits &= bits - 1) {
            const std::size_t pen = word * 32 + std::countr_zero(bits);
            if (pen >= pen_count) continue;
            const u32 pixel = sysdep_palette_make_pen(palette.masks, colors[pen]);
            changed |= std::exchange(palette.lookup[pen], pixel) != pixel;
        }
    }
    return changed;
}

} // namespace frontend
