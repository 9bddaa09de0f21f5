// hq2x and lq2x. Both double the picture by mixing each corner of a pixel with the neighbours that touch it, as far as
// those are not distant in colour. For hq2x that means visibly different, for lq2x different at all.
#pragma once

#include "base/bits.h"
#include "frontend/effects/corner_rules.h"
#include "frontend/effects/line_effects.h"

#include <span>
#include <vector>

namespace frontend {

/// A line of colours, with a pixel more at both ends, and for hq2x each one's brightness and colour differences.
template <typename Pixel> struct ColorLine {
    std::vector<Pixel> colors;
    std::vector<typename ColorMath<Pixel>::Spread> spread;
    std::vector<s16> y, u, v;

    void spread_out() {
        spread.resize(colors.size());
        std::ranges::transform(colors, spread.begin(), [](Pixel color) { return ColorMath<Pixel>::spread(color); });
    }

    void measure() {
        for (auto* measures : {&y, &u, &v}) measures->resize(colors.size());
        measure(colors.data(), y.data(), u.data(), v.data(), static_cast<int>(colors.size()));
    }

    /// For colours that are U, Y and V already. The limits are four times those of a byte.
    void take_measures() {
        for (const Pixel color : colors) {
            u.push_back(4 * low_byte(color >> 16));
            y.push_back(4 * high_byte(color));
            v.push_back(4 * low_byte(color));
        }
    }

private:
    /// For RGB565 these are, exactly, four times the brightness Y and the difference U - 128 and eight times V - 128
    /// of a table of U, Y and V bytes by pixel value, with the channels widened by shifting alone; working them out
    /// line by line, as for 32-bit pixels, takes no table and lets the tests run a line at a time. So the limits of
    /// 48, 7 and 6 in those bytes are 192, 28 and 48 here.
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

    /// `patterns` has room for each pixel's. A corner that is the centre alone is a copy of it, with whatever its
    /// pixel holds beside the colour; every other corner holds only colour.
    void enlarge(BlockRows<Pixel> rows, std::span<u16> patterns) const {
        find_patterns(patterns);
        const CornerMixes& mixes = corner_mixes(exact);
        const Spread *above = spread(-1), *line = spread(0), *below = spread(1);
        Pixel *upper = rows[0], *lower = rows[1];

        for (const u16 pattern : patterns) {
            const Spread centre = *line;
            if (pattern == 0 && centre == *above && centre == *below && centre == line[-1] && centre == line[1]) {
                upper[0] = upper[1] = lower[0] = lower[1] = Math::gather(centre);
            } else {
                const auto mixed = [&](const Mix& mix, const Spread* next_line, int right) {
                    const Spread sum = mix.centre * centre + mix.diagonal * next_line[right] +
                                       mix.vertical * *next_line + mix.horizontal * line[right];
                    return Math::gather(sum / 16);
                };
                const auto& [upper_left, upper_right, lower_left, lower_right] = mixes[pattern];
                upper[0] = mixed(upper_left, above, -1);
                upper[1] = mixed(upper_right, above, 1);
                lower[0] = mixed(lower_left, below, -1);
                lower[1] = mixed(lower_right, below, 1);
            }
            ++above, ++line, ++below;
            upper += 2, lower += 2;
        }
        if constexpr (sizeof(Pixel) > sizeof(u16)) copy_beside_color(rows, patterns);
    }

private:
    using Math = ColorMath<Pixel>;
    using Spread = typename Math::Spread;

    static constexpr s16 Y_LIMIT = 192, U_LIMIT = 28, V_LIMIT = sizeof(Pixel) == 2 ? 48 : 24;

    const Spread* spread(int down) const { return lines[down + 1]->spread.data() + 1; }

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

    /// Pixels seldom hold anything beside their colour, so the copies get it back afterwards, on lines that have it.
    void copy_beside_color(BlockRows<Pixel> rows, std::span<const u16> patterns) const {
        const Pixel* pixels = lines[1]->colors.data() + 1;
        const int count = static_cast<int>(patterns.size());
        Pixel beside_any = 0;
        for (int x = 0; x < count; ++x) beside_any |= pixels[x];
        if ((beside_any & ~Math::ALL) == 0) return;

        const CornerMixes& mixes = corner_mixes(exact);
        for (int x = 0; x < count; ++x) {
            for (int corner = 0; corner < std::ssize(corners); ++corner) {
                if (mixes[patterns[x]][corner].centre == 16)
                    rows[corner / 2][2 * x + corner % 2] |= pixels[x] & ~Math::ALL;
            }
        }
    }

    /// A pair at a time for the whole line, which the compiler turns into vector instructions.
    void find_patterns(std::span<u16> patterns) const {
        std::ranges::fill(patterns, 0);
        const int count = static_cast<int>(patterns.size());
        for (u16 flag = 1; const PlacePair& pair : compared_pairs) {
            const auto distant = distance_test(pair.a, pair.b);
            for (int x = 0; x < count; ++x) patterns[x] |= distant(x) ? flag : 0;
            flag <<= 1;
        }
    }

    std::array<const Line*, 3> lines;
};

} // namespace frontend
