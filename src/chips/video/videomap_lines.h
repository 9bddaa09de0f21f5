// The inner loops of the scanline video mapper: the bytes of one line become pixels.
#pragma once

#include "chips/video/videomap.h"

struct VideomapRenderParams {
    u16* destination = nullptr;
    std::span<const u8> bytes; ///< in the order shown
    int scale = 1;             ///< pixels for each dot
    const u16* pens = nullptr; ///< graphics: one for each pixel value, or 128 for artifact colour
    VideomapCharProc character_callback = nullptr;
    int glyph_line = 0;
    u8 edge_byte = 0;
};

using VideomapRenderer = void (*)(const VideomapRenderParams& params);

/// Null for a number of bits that such lines cannot have.
VideomapRenderer videomap_select_renderer(int bits_per_unit, int scale, bool text, bool artifact);
