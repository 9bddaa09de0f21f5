// Triangle set-up for 3-D video hardware: the span of each pixel row, with parameters interpolated across it.
// Top and left edges belong to a triangle and the others do not, so neighbours neither overlap nor leave a gap.
#pragma once

#include <array>

#include "base/rect.h"
#include "base/types.h"

inline constexpr int MAX_TRIANGLE_PARAMS = 6;
inline constexpr int MAX_TRIANGLE_ROWS = 512;

/// Coordinates and their differences lie within -32768 to 32767.
struct TriangleVertex {
    s32 x = 0;
    s32 y = 0;
    std::array<s32, MAX_TRIANGLE_PARAMS> param{};
};

/// Covers `start_x` to `end_x`, or nothing when `end_x` is the lower.
struct TriangleSpan {
    s32 start_x = 0;
    s32 end_x = 0;
    std::array<s64, MAX_TRIANGLE_PARAMS> param{}; ///< at `start_x`, plus one half; 16 fractional bits
};

struct TriangleSetup {
    s32 first_row = 0;
    s32 last_row = 0;
    std::array<s64, MAX_TRIANGLE_PARAMS> gradient{}; ///< from one pixel to the next; 16 fractional bits
    /// From `first_row` on. A caller is to keep its clip within as many rows; the rows of a taller clip that do not fit
    /// are left out, with `last_row` held to the last that does, rather than written past the end of the record.
    std::array<TriangleSpan, MAX_TRIANGLE_ROWS> span{};
};

/// Interpolates the first `count` parameters. The result lasts until the next call; null means nothing to draw.
template <int count>
const TriangleSetup* setup_triangle(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                                    const Rect& clip);

inline constexpr auto setup_triangle_0 = setup_triangle<1>;
inline constexpr auto setup_triangle_1 = setup_triangle<2>;
inline constexpr auto setup_triangle_2 = setup_triangle<3>;
inline constexpr auto setup_triangle_3 = setup_triangle<4>;
inline constexpr auto setup_triangle_4 = setup_triangle<5>;
inline constexpr auto setup_triangle_5 = setup_triangle<6>;
inline constexpr auto setup_triangle_6 = setup_triangle<6>;
