// hq2x and lq2x. Both double the picture by blending each corner of a pixel with the neighbours that meet there, by a
// rule that follows from which of its eight neighbours are distant from it. For hq2x that means visibly different,
// for lq2x different at all.
#pragma once

#include "base/bits.h"
#include "base/tables.h"
#include "frontend/effects/line_effects.h"

#include <span>
#include <vector>

namespace frontend {

/// The rule for the upper left corner. The pattern has a bit for each distant neighbour, in reading order: the four
/// that come before the centre choose the column, the four after it the row.
// clang-format off
inline constexpr u8 corner_rules[256] = {
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 12,  5,  1,  4, 11,  8,
     2,  2,  1,  9,  2,  2,  1,  9,  1,  4,  5,  5,  1,  4,  1,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 11,  8,  1,  4,  6,  7,
     2,  2,  1,  9,  2,  2,  1,  9,  1,  4,  6,  5,  1,  4,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1, 10,  5,  5,  1, 10,  6,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  6,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1, 10,  1,  5,  1, 10,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  9,  1,  4,  6,  5,  1, 10,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 12,  5,  1,  4, 11,  8,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  6,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 11,  8,  1,  4,  6,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  8,  1,  4,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  6,  8,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  1,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  1,  5,  1,  4,  1,  7,
};
// clang-format on

/// A line of colours, with a pixel more at both ends, and for hq2x each one's brightness and colour differences.
template <typename Pixel> struct ColorLine {
    std::vector<Pixel> colors;
    std::vector<s16> y, u, v;

    void measure() {
        for (auto* measures : {&y, &u, &v}) measures->resize(colors.size());
        measure(colors.data(), y.data(), u.data(), v.data(), static_cast<int>(colors.size()));
    }

private:
    static void measure(const Pixel* colors, s16* __restrict y, s16* __restrict u, s16* __restrict v, int count) {
        constexpr bool narrow = sizeof(Pixel) == 2;
        for (int x = 0; x < count; ++x) {
            const int red = narrow ? bits(colors[x], 11, 5) * 8 : low_byte(colors[x] >> 16);
            const int green = narrow ? bits(colors[x], 5, 6) * 4 : high_byte(colors[x]);
            const int blue = narrow ? bits(colors[x], 0, 5) * 8 : low_byte(colors[x]);
            y[x] = red + green + blue;
            u[x] = red - blue;
            v[x] = 2 * green - red - blue;
        }
    }
};

/// `exact` makes it lq2x.
template <typename Pixel, bool exact> class Interpolator {
public:
    using Line = ColorLine<Pixel>;

    Interpolator(const Line& above, const Line& line, const Line& below) : lines{&above, &line, &below} {}

    /// `patterns` is room for one byte a pixel.
    void enlarge(BlockRows<Pixel> rows, std::span<u8> patterns) const {
        find_patterns(patterns);
        const Pixel *above = colors(-1), *line = colors(0), *below = colors(1);
        for (int x = 0; x < std::ssize(patterns); ++x) {
            Pixel *upper = rows[0] + 2 * x, *lower = rows[1] + 2 * x;
            const Pixel centre = line[x];
            const u8 pattern = patterns[x];
            if (pattern == 0 && above[x] == centre && below[x] == centre && line[x - 1] == centre && line[x + 1] == centre) {
                upper[0] = upper[1] = lower[0] = lower[1] = exact ? centre : centre & Math::ALL;
                continue;
            }
            upper[0] = corner<-1, -1>(x, pattern);
            upper[1] = corner<+1, -1>(x, pattern);
            lower[0] = corner<-1, +1>(x, pattern);
            lower[1] = corner<+1, +1>(x, pattern);
        }
    }

private:
    using Math = ColorMath<Pixel>;

    /// Relative to the centre.
    struct Place {
        int right, down;
    };
    static constexpr Place neighbours[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

    static constexpr s16 Y_LIMIT = 192, U_LIMIT = 28, V_LIMIT = sizeof(Pixel) == 2 ? 48 : 24;

    const Pixel* colors(int down) const { return lines[down + 1]->colors.data() + 1; }

    /// A test, by column, of whether the pixels at two places are distant.
    auto distance_test(Place a, Place b) const {
        const auto differences = [&](auto Line::*member) {
            const auto* first = (lines[a.down + 1]->*member).data() + 1 + a.right;
            const auto* second = (lines[b.down + 1]->*member).data() + 1 + b.right;
            return [=](int x) { return first[x] - second[x]; };
        };
        if constexpr (exact) {
            return [colors = differences(&Line::colors)](int x) { return colors(x) != 0; };
        } else {
            const auto beyond = [](int difference, u16 limit) { return u16(difference + limit) > 2 * limit; };
            return [=, y = differences(&Line::y), u = differences(&Line::u), v = differences(&Line::v)](int x) -> bool {
                return int{beyond(y(x), Y_LIMIT)} | int{beyond(u(x), U_LIMIT)} | int{beyond(v(x), V_LIMIT)};
            };
        }
    }

    /// A neighbour at a time for the whole line, which the compiler turns into vector instructions.
    void find_patterns(std::span<u8> patterns) const {
        std::ranges::fill(patterns, 0);
        const int count = static_cast<int>(patterns.size());
        for (u8 flag = 1; const Place& neighbour : neighbours) {
            const auto distant = distance_test({0, 0}, neighbour);
            for (int x = 0; x < count; ++x) patterns[x] |= distant(x) ? flag : 0;
            flag <<= 1;
        }
    }

    /// The other corners follow the upper left one's rules in a mirror.
    template <int right, int down> static constexpr auto rules = tabulate<u8, 256>([](int pattern) {
        int mirrored = 0;
        for (int from = 0; from < 8; ++from)
            for (int to = 0; to < 8; ++to)
                if (neighbours[to].right == -right * neighbours[from].right && neighbours[to].down == -down * neighbours[from].down)
                    mirrored |= bit(pattern, from) << to;
        return corner_rules[mirrored];
    });

    template <int right, int down> [[gnu::always_inline]] Pixel corner(int x, u8 pattern) const {
        constexpr Place vertical{0, down}, horizontal{right, 0}, far_vertical{0, -down}, far_horizontal{-right, 0};
        const Pixel centre = colors(0)[x], diagonal = colors(down)[x + right];
        const Pixel end = colors(down)[x], side = colors(0)[x + right];

        const auto distant = [&](Place a, Place b) { return distance_test(a, b)(x); };
        const auto edge_is_broken = [&] { return distant(vertical, horizontal); };
        // Only neighbours that are not distant soften the centre, and for lq2x those are the centre itself.
        const auto softened = [&](Pixel near) { return exact ? centre : Math::template blend<3, 1>(centre, near); };

        switch (rules<right, down>[pattern]) {
        case 1: return softened(diagonal);
        case 2: return exact ? centre : Math::template blend<2, 1, 1>(centre, end, side);
        case 3: return softened(side);
        case 4: return softened(end);
        case 5: return edge_is_broken() ? centre : Math::template blend<2, 1, 1>(centre, end, side);
        case 6: return edge_is_broken() ? softened(diagonal) : Math::template blend<6, 1, 1>(centre, end, side);
        case 7: return edge_is_broken() ? centre : Math::template blend<14, 1, 1>(centre, end, side);
        case 8: return edge_is_broken() ? centre : Math::template blend<2, 3, 3>(centre, end, side);
        case 9: return distant(vertical, far_horizontal) ? softened(side) : Math::template blend<5, 2, 1>(centre, end, side);
        case 10: return distant(horizontal, far_vertical) ? softened(end) : Math::template blend<5, 2, 1>(centre, side, end);
        case 11: return edge_is_broken() ? softened(diagonal) : Math::template blend<2, 3, 3>(centre, end, side);
        default: return edge_is_broken() ? softened(diagonal) : Math::template blend<2, 1, 1>(centre, end, side);
        }
    }

    std::array<const Line*, 3> lines;
};

} // namespace frontend
