// The rectangle of clips and visible areas, and the stretch of a row.
#pragma once

#include <algorithm>

/// Both edges belong to it. It is empty when a maximum lies below its minimum.
struct Rect {
    int min_x = 0, max_x = -1, min_y = 0, max_y = -1;

    static constexpr Rect sized(int x, int y, int width, int height) { return {x, x + width - 1, y, y + height - 1}; }

    constexpr int width() const { return max_x - min_x + 1; }
    constexpr int height() const { return max_y - min_y + 1; }
    constexpr bool empty() const { return max_x < min_x || max_y < min_y; }
    constexpr bool contains(int x, int y) const { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }

    /// What both cover.
    constexpr Rect operator&(const Rect& other) const {
        return {std::max(min_x, other.min_x), std::min(max_x, other.max_x), std::max(min_y, other.min_y),
                std::min(max_y, other.max_y)};
    }

    /// The smallest rectangle around both.
    constexpr Rect operator|(const Rect& other) const {
        if (empty() || other.empty()) return empty() ? other : *this;
        return {std::min(min_x, other.min_x), std::max(max_x, other.max_x), std::min(min_y, other.min_y),
                std::max(max_y, other.max_y)};
    }

    constexpr bool operator==(const Rect&) const = default;
};

/// A stretch of a row's pixels, from `first` up to but not including `end`.
struct ColumnSpan {
    int first = 0, end = 0;

    constexpr bool empty() const { return first >= end; }
    /// Takes in `other` as well, and whatever lies between the two.
    constexpr void take_in(const ColumnSpan& other) {
        if (other.empty()) return;
        *this = empty() ? other : ColumnSpan{std::min(first, other.first), std::max(end, other.end)};
    }
    constexpr bool operator==(const ColumnSpan&) const = default;
};
