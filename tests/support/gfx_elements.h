// The pixels of a decoded graphics set's elements, as the graphics viewer shows them, for tests to compare.
#pragma once

#include "video/gfx.h"

#include <vector>

/// The value of the pixel at column `x` of row `y` of an element of a decoded set.
inline u8 element_pixel(const GfxSet& set, u32 element, int x, int y) {
    return set.pixels(element)[y * set.row_stride + x];
}

/// Each row of an element of a decoded set as one number, `bits` bits a pixel, the leftmost pixel highest.
inline std::vector<u32> element_rows(const GfxSet& set, u32 element, int bits = 1) {
    std::vector<u32> rows;
    for (int y = 0; y < set.height; ++y) {
        u32 row = 0;
        for (int x = 0; x < set.width; ++x) row = row << bits | element_pixel(set, element, x, y);
        rows.push_back(row);
    }
    return rows;
}
