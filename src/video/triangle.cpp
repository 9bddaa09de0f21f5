// Triangle set-up in fixed point. Coordinates beyond the documented range wrap around.
#include "video/triangle.h"

#include <utility>

namespace {

// Sorts the vertices by row, derives one gradient per parameter for the whole triangle, then walks
// the long edge beside each short one in turn, filling a span per row. Gradients and row limits go
// into the shared `setup` before any section is emitted, because the span code reads them there.
constexpr s64 ONE = 0x10000;
constexpr s64 FRACTION = ONE - 1;

TriangleSetup setup;

s64 difference(s32 to, s32 from) { return s32(s64(to) - from); }

/// base + step * times, wrapping around.
s64 advanced(s64 base, s64 step, s64 times) { return s64(u64(base) + u64(step) * u64(times)); }

// Dividing the lowest s64 by -1 would overflow, so that case negates by wrapping. The divisor must
// not be 0.
s64 quotient(s64 dividend, s64 divisor) { return divisor == -1 ? advanced(0, dividend, -1) : dividend / divisor; }

/// An edge walked down from its upper vertex, with `count` parameters. Its position has a bias that rounds it up.
template <int count> struct Edge {
    s32 x;
    s32 x_step;
    std::array<s64, count> value;
    std::array<s64, count> step;

    /// `row` is where the walk starts.
    Edge(const TriangleVertex& upper, const TriangleVertex& lower, s32 row) {
        const s64 height = s64(lower.y) - upper.y;
        // With the bias, `x >> 16` is a ceiling: an edge at 3.25 is held as 0x43FFF and gives 4,
        // one at 3.0 as 0x3FFFF and gives 3.
        x = s32(upper.x * ONE + FRACTION);
        x_step = s32(s32(difference(lower.x, upper.x) * ONE) / height);
        for (int i = 0; i < count; ++i) {
            value[i] = upper.param[i] * ONE + ONE / 2;
            step[i] = difference(lower.param[i], upper.param[i]) * ONE / height;
        }
        advance(s64(row) - upper.y);
    }

    void advance(s64 rows) {
        x = s32(advanced(x, x_step, rows));
        for (int i = 0; i < count; ++i) value[i] = advanced(value[i], step[i], rows);
    }
};

template <int count>
void emit_span(TriangleSpan& span, const Edge<count>& left, const Edge<0>& right, const Rect& clip) {
    const s32 start = left.x >> 16;
    span.start_x = std::max(start, clip.min_x);
    span.end_x = std::min((right.x >> 16) - 1, clip.max_x);
    // An empty span keeps the `param` values of an earlier call.
    if (span.end_x < span.start_x) return;
    // Takes the bias out again: 0x43FFF gives 0xC000, the 0.75 from the edge at 3.25 to pixel 4.
    const s64 to_first_pixel = FRACTION - (left.x & FRACTION);
    for (int i = 0; i < count; ++i) {
        const s64 at_start = advanced(left.value[i], advanced(0, setup.gradient[i], to_first_pixel) >> 16, 1);
        // Pixels clipped off at the left still count: a start of 4 clipped to 10 adds six
        // gradients.
        span.param[i] = advanced(at_start, setup.gradient[i], span.start_x - start);
    }
}

/// Emits the rows beside one of the two short edges, `upper` to `lower`.
template <int count>
void emit_section(const TriangleVertex& top, const TriangleVertex& bottom, const TriangleVertex& upper,
                  const TriangleVertex& lower, bool long_edge_left, const Rect& clip) {
    const s32 first = std::max(upper.y, setup.first_row);
    const s64 end = std::min(s64(lower.y), s64(setup.last_row) + 1);
    // Also stops a flat section, whose vertices share a row, before `Edge` divides by a height of
    // 0.
    if (first >= end) return;
    Edge<count> left = long_edge_left ? Edge<count>(top, bottom, first) : Edge<count>(upper, lower, first);
    Edge<0> right = long_edge_left ? Edge<0>(upper, lower, first) : Edge<0>(top, bottom, first);
    for (s32 y = first; y < end; ++y) {
        emit_span(setup.span[y - setup.first_row], left, right, clip);
        left.advance(1);
        right.advance(1);
    }
}

} // namespace

template <int count>
const TriangleSetup* setup_triangle(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                                    const Rect& clip) {
    TriangleVertex top = a;
    TriangleVertex middle = b;
    TriangleVertex bottom = c;
    if (middle.y < top.y) std::swap(top, middle);
    if (bottom.y < middle.y) std::swap(middle, bottom);
    if (middle.y < top.y) std::swap(top, middle);

    if (top.y > clip.max_y || bottom.y < clip.min_y || top.y == bottom.y) return nullptr;
    if (std::max({a.x, b.x, c.x}) < clip.min_x || std::min({a.x, b.x, c.x}) > clip.max_x) return nullptr;

    // The gradients come from the middle vertex's row, which is the widest.
    const s64 share = (s64(middle.y) - top.y) * ONE / (s64(bottom.y) - top.y);
    // The long edge's x on the middle row less the middle vertex's, so a negative width means that
    // the long edge is on the left. With x of 0, 10 and 0 and a share of one half, it is -10.0.
    const s32 width = s32(difference(top.x, middle.x) * ONE + difference(bottom.x, top.x) * share);
    if (width == 0) return nullptr;
    for (int i = 0; i < count; ++i) {
        const s64 change =
            difference(top.param[i], middle.param[i]) * ONE + difference(bottom.param[i], top.param[i]) * share;
        // The extra ONE keeps 16 fractional bits in the quotient: a change of 5.0 over a width of
        // 10.0 gives 0x8000.
        setup.gradient[i] = quotient(advanced(0, change, ONE), width);
    }

    setup.first_row = std::max(top.y, clip.min_y);
    // When `bottom.y` equals `clip.min_y` this is one less than `first_row`: the result has no
    // rows, yet is not null.
    setup.last_row = s32(std::min<s64>({bottom.y - 1, clip.max_y, s64(setup.first_row) + MAX_TRIANGLE_ROWS - 1}));
    emit_section<count>(top, bottom, top, middle, width < 0, clip);
    emit_section<count>(top, bottom, middle, bottom, width < 0, clip);
    return &setup;
}

using Vertex = const TriangleVertex&;
// The template's body is visible only here, so each count that callers use needs its own
// instantiation.
template const TriangleSetup* setup_triangle<1>(Vertex, Vertex, Vertex, const Rect&);
template const TriangleSetup* setup_triangle<2>(Vertex, Vertex, Vertex, const Rect&);
template const TriangleSetup* setup_triangle<3>(Vertex, Vertex, Vertex, const Rect&);
template const TriangleSetup* setup_triangle<4>(Vertex, Vertex, Vertex, const Rect&);
template const TriangleSetup* setup_triangle<5>(Vertex, Vertex, Vertex, const Rect&);
template const TriangleSetup* setup_triangle<6>(Vertex, Vertex, Vertex, const Rect&);
