// The effects that work on a line at a time. Each fills the rows of the blocks of `count` pixels, and may read the
// pixel before and the pixel after a line.
#pragma once

#include "frontend/effects/color_math.h"

#include <algorithm>
#include <array>

namespace frontend {

/// From the top; blocks that are two high leave the third alone.
template <typename Pixel> using BlockRows = std::array<Pixel*, 3>;

/// A corner takes the value of the two neighbours that meet there, where they form an edge.
template <typename Source, typename Pixel>
void scale2x(BlockRows<Pixel> rows, const Source* above, const Source* line, const Source* below, int count,
             auto color_of) {
    for (int x = 0; x < count; ++x) {
        const Source up = above[x], left = line[x - 1], centre = line[x], right = line[x + 1], down = below[x];
        const bool on_edge = up != down && left != right;
        const auto corner = [&](Source side, Source end) { return color_of(on_edge && side == end ? side : centre); };
        rows[0][2 * x] = corner(left, up);
        rows[0][2 * x + 1] = corner(right, up);
        rows[1][2 * x] = corner(left, down);
        rows[1][2 * x + 1] = corner(right, down);
    }
}

template <typename Pixel> void doubled_row(Pixel* row, const Pixel* line, int count, auto shade) {
    for (int x = 0; x < count; ++x) row[2 * x] = row[2 * x + 1] = shade(line[x]);
}

template <typename Pixel> void scan2(BlockRows<Pixel> rows, const Pixel* line, int count) {
    doubled_row(rows[0], line, count, [](Pixel pixel) { return pixel; });
    doubled_row(rows[1], line, count, [](Pixel pixel) { return ColorMath<Pixel>::dark(pixel); });
}

/// A dark, a full and a half-bright row, whose third column leads over to the next pixel.
template <typename Pixel> void scan3(BlockRows<Pixel> rows, const Pixel* line, int count) {
    using Math = ColorMath<Pixel>;
    for (int x = 0; x < count; ++x) {
        const Pixel columns[] = {line[x], line[x], Math::mean(line[x], line[x + 1])};
        for (int column = 0; column < 3; ++column) {
            rows[0][3 * x + column] = Math::dark(columns[column]);
            rows[1][3 * x + column] = columns[column];
            rows[2][3 * x + column] = Math::half(columns[column]);
        }
    }
}

template <typename Pixel>
constexpr u32 phosphors[] = {ColorMath<Pixel>::masks.red, ColorMath<Pixel>::masks.green, ColorMath<Pixel>::masks.blue};

template <typename Pixel> void rgbstripe(BlockRows<Pixel> rows, const Pixel* line, int count) {
    for (int x = 0; x < count; ++x)
        for (int stripe = 0; stripe < 3; ++stripe)
            rows[0][3 * x + stripe] = ColorMath<Pixel>::tint(line[x], phosphors<Pixel>[stripe]);
    std::copy_n(rows[0], 3 * count, rows[1]);
}

template <typename Pixel> void rgbscan(BlockRows<Pixel> rows, const Pixel* line, int count) {
    for (int row = 0; row < 3; ++row)
        doubled_row(rows[row], line, count,
                    [=](Pixel pixel) { return ColorMath<Pixel>::tint(pixel, phosphors<Pixel>[row]); });
}

} // namespace frontend
