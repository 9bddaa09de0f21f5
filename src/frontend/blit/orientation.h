// How the emulated screen is turned on its way to the display.
#pragma once

#include "base/rect.h"
#include "frontend/blit/surface.h"

namespace frontend {

/// The swap comes first; the flips are those of the display.
struct Orientation {
    bool flip_x = false, flip_y = false, swap_xy = false;

    constexpr bool operator==(const Orientation&) const = default;

    constexpr bool upright() const { return !flip_x && !flip_y && !swap_xy; }

    constexpr Size turn(Size size) const { return swap_xy ? Size{size.height, size.width} : size; }

    /// Where an area of a bitmap of the size `bitmap` lies once that is turned.
    constexpr Rect turn(Rect area, Size bitmap) const {
        const auto [width, height] = turn(bitmap);
        if (swap_xy) area = {area.min_y, area.max_y, area.min_x, area.max_x};
        if (flip_x) area = {width - 1 - area.max_x, width - 1 - area.min_x, area.min_y, area.max_y};
        if (flip_y) area = {area.min_x, area.max_x, height - 1 - area.max_y, height - 1 - area.min_y};
        return area;
    }
};

} // namespace frontend
