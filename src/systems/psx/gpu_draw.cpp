// The GPU's untextured primitives: flat and gouraud polygons, lines and polylines, and the monochrome rectangle.
#include "systems/psx/gpu_draw.h"

#include <cstdlib>

namespace psx {

BlendTables blend_tables(u32 mode) {
    const PsxGpuTables& t = *psx_gpu.tables;
    switch (mode & 3) {
    case 0:
        psx_gpu_log(2, "Transparency Mode: 0.5*B + 0.5*F\n");
        return {t.m_p_n_shade_half.data(),  t.m_p_n_dest_half_r.data(), t.m_p_n_dest_half_g.data(),
                t.m_p_n_dest_half_b.data(), t.m_p_n_add_r.data(),       t.m_p_n_add_g.data(),
                t.m_p_n_add_b.data()};
    case 1:
        psx_gpu_log(2, "Transparency Mode: 1.0*B + 1.0*F\n");
        return {t.m_p_n_shade_full.data(), t.m_p_n_dest_r.data(), t.m_p_n_dest_g.data(), t.m_p_n_dest_b.data(),
                t.m_p_n_add_r.data(),      t.m_p_n_add_g.data(),  t.m_p_n_add_b.data()};
    case 2:
        psx_gpu_log(2, "Transparency Mode: 1.0*B - 1.0*F\n");
        return {t.m_p_n_shade_full.data(), t.m_p_n_dest_r.data(), t.m_p_n_dest_g.data(), t.m_p_n_dest_b.data(),
                t.m_p_n_sub_r.data(),      t.m_p_n_sub_g.data(),  t.m_p_n_sub_b.data()};
    default:
        psx_gpu_log(2, "Transparency Mode: 1.0*B + 0.25*F\n");
        return {t.m_p_n_shade_quarter.data(), t.m_p_n_dest_r.data(), t.m_p_n_dest_g.data(), t.m_p_n_dest_b.data(),
                t.m_p_n_add_r.data(),         t.m_p_n_add_g.data(),  t.m_p_n_add_b.data()};
    }
}

namespace {

bool semi_transparent(u32 command_word) { return command_word & COMMAND_SEMI_TRANSPARENT; }

Shade shade_of(u32 color_word) {
    return flat_shade(word_red(color_word), word_green(color_word), word_blue(color_word));
}

/// `count` pixels of one colour from `row[x]` on.
template <bool blended> void flat_span(u16* row, int x, int count, const Shade& shade, const BlendTables& blend) {
    u16* const first = row + x;
    if constexpr (!blended) {
        std::fill_n(first, count, opaque_pixel(*psx_gpu.tables, shade));
    } else {
        for (u16* pixel = first; pixel != first + count; ++pixel) *pixel = blended_pixel(blend, shade, *pixel);
    }
}

template <bool blended> void flat_polygon(int points, const Shade& shade, const BlendTables& blend) {
    walk_polygon<0>(offset_corners<0>(points, 1, 1), points,
                    [&](const Span<0>& span) { flat_span<blended>(span.row, span.x, span.count, shade, blend); });
}

template <bool blended>
void gouraud_polygon(const std::array<Corner<3>, 4>& corners, int points, const BlendTables& blend) {
    walk_polygon<3>(corners, points, [&](const Span<3>& span) {
        s32 red = span.start[0], green = span.start[1], blue = span.start[2];
        u16* const first = span.row + span.x;
        for (u16* pixel = first; pixel != first + span.count; ++pixel) {
            if constexpr (blended)
                *pixel = blended_pixel(blend,
                                       flat_shade(u32(integer_part(red)) & 0xFF, u32(integer_part(green)) & 0xFF,
                                                  u32(integer_part(blue)) & 0xFF),
                                       *pixel);
            else // what the shade tables hold at intensity 16: each 8-bit channel without its low three bits
                *pixel = u16((u32(red) >> 19 & 31) | (u32(green) >> 19 & 31) << 5 | (u32(blue) >> 19 & 31) << 10);
            red = wrapping_add(red, span.step[0]);
            green = wrapping_add(green, span.step[1]);
            blue = wrapping_add(blue, span.step[2]);
        }
    });
}

/// The quotient rounded down, and up.
constexpr s64 floor_div(s64 a, s64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
constexpr s64 ceil_div(s64 a, s64 b) { return a / b + (a % b != 0 && (a < 0) == (b < 0)); }

/// The steps `first` to `last` of a segment; none when `first` is past `last`.
struct StepRange {
    s32 first, last;
};

/// Of the steps 0 to `count` - 1 of a 16.16 value that starts at `start` and moves by `step`, wrapping in 32 bits,
/// the first and the last whose integer part lies in [`low`, `high`]. A step is a 32-bit difference cut into
/// `count` parts, so the values run one way over less than 2^31 before they wrap and stay within 2^32 of 0: each
/// of the three places where the range lies in that span holds one run of steps, and as the range is far narrower
/// than 2^31, the steps between the first and the last are all in it.
StepRange steps_within(s32 start, s32 step, s32 count, s32 low, s32 high) {
    constexpr s64 WRAP = s64{1} << 32;
    const s64 lowest = std::max(s64{low} * 65536, s64{INT32_MIN});
    const s64 highest = std::min(s64{high} * 65536 + 0xFFFF, s64{INT32_MAX});
    StepRange found = {count, -1};
    for (const s64 turn : {-WRAP, s64{0}, WRAP}) {
        const s64 from = lowest + turn - start, to = highest + turn - start;
        s64 first = 0, last = count - 1;
        if (step > 0) {
            first = std::max(first, ceil_div(from, step));
            last = std::min(last, floor_div(to, step));
        } else if (step < 0) {
            first = std::max(first, ceil_div(to, step));
            last = std::min(last, floor_div(from, step));
        } else if (from > 0 || to < 0) {
            continue;
        }
        if (first > last) continue;
        found = {std::min(found.first, s32(first)), std::max(found.last, s32(last))};
    }
    return found;
}

/// A segment from `start` to `end` (vertex words), in one colour or shaded from one colour word to the other. The
/// start point is drawn and the end point not. Only the steps that fall in the drawing area are taken: a segment
/// can be 65,536 points long, and the area is at most a 1024-pixel square.
template <bool gouraud> void line(u32 start, u32 end, u32 start_color, u32 end_color) {
    const PsxGpuState& gpu = psx_gpu;
    const PsxGpuTables& t = *gpu.tables;
    const s32 x0 = word_x(start) + gpu.m_n_drawoffset_x, y0 = word_y(start) + gpu.m_n_drawoffset_y;
    const s32 x1 = word_x(end) + gpu.m_n_drawoffset_x, y1 = word_y(end) + gpu.m_n_drawoffset_y;
    const s32 points = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    s32 x = to_fixed(x0), y = to_fixed(y0);
    const s32 step_x = fixed_step(x, to_fixed(x1), points), step_y = fixed_step(y, to_fixed(y1), points);
    std::array<s32, 3> color = {to_fixed(s32(word_red(start_color))), to_fixed(s32(word_green(start_color))),
                                to_fixed(s32(word_blue(start_color)))};
    const std::array<s32, 3> step_color = {
        fixed_step(color[0], to_fixed(s32(word_red(end_color))), points),
        fixed_step(color[1], to_fixed(s32(word_green(end_color))), points),
        fixed_step(color[2], to_fixed(s32(word_blue(end_color))), points),
    };
    const u16 flat = opaque_pixel(t, shade_of(start_color));
    const Rect area = {s32(gpu.m_n_drawarea_x1), s32(gpu.m_n_drawarea_x2), s32(gpu.m_n_drawarea_y1),
                       s32(gpu.m_n_drawarea_y2)};
    const StepRange along_x = steps_within(x, step_x, points, area.min_x, area.max_x);
    const StepRange along_y = steps_within(y, step_y, points, area.min_y, area.max_y);
    const s32 first = std::max(along_x.first, along_y.first), last = std::min(along_x.last, along_y.last);
    if (first > last) return;
    x = wrapping_add(x, wrapping_mul(step_x, first));
    y = wrapping_add(y, wrapping_mul(step_y, first));
    if constexpr (gouraud)
        for (int k = 0; k < 3; ++k) color[k] = wrapping_add(color[k], wrapping_mul(step_color[k], first));
    for (s32 n = first; n <= last; ++n) {
        const s32 px = integer_part(x), py = integer_part(y);
        if (area.contains(px, py)) {
            if constexpr (gouraud)
                gpu.m_p_p_vram[py][px] =
                    opaque_pixel(t, flat_shade(u32(integer_part(color[0])) & 0xFF, u32(integer_part(color[1])) & 0xFF,
                                               u32(integer_part(color[2])) & 0xFF));
            else
                gpu.m_p_p_vram[py][px] = flat;
        }
        x = wrapping_add(x, step_x);
        y = wrapping_add(y, step_y);
        if constexpr (gouraud)
            for (int k = 0; k < 3; ++k) color[k] = wrapping_add(color[k], step_color[k]);
    }
}

} // namespace

void psx_monochrome_polygon(int points) {
    const u32 command = psx_gpu.m_packet[0];
    const Shade shade = shade_of(command);
    if (semi_transparent(command))
        flat_polygon<true>(points, shade, blend_tables(drawmode_semi_mode()));
    else
        flat_polygon<false>(points, shade, {});
}

void psx_gouraud_polygon(int points) {
    const std::array<u32, 16>& packet = psx_gpu.m_packet;
    const u32 command = packet[0];
    std::array<Corner<3>, 4> corners = offset_corners<3>(points, 1, 2);
    for (int i = 0; i < points; ++i) {
        const u32 color = packet[2 * i];
        corners[i].values = {s32(word_red(color)), s32(word_green(color)), s32(word_blue(color))};
    }
    if (semi_transparent(command))
        gouraud_polygon<true>(corners, points, blend_tables(drawmode_semi_mode()));
    else
        gouraud_polygon<false>(corners, points, {});
}

// Lines never blend: the command's semi-transparency bit is ignored.

void psx_monochrome_line() {
    const std::array<u32, 16>& packet = psx_gpu.m_packet;
    line<false>(packet[1], packet[2], packet[0], packet[0]);
}

void psx_gouraud_line() {
    const std::array<u32, 16>& packet = psx_gpu.m_packet;
    line<true>(packet[1], packet[3], packet[0], packet[2]);
}

void psx_monochrome_rectangle() {
    const PsxGpuState& gpu = psx_gpu;
    const std::array<u32, 16>& packet = gpu.m_packet;
    const u32 command = packet[0];
    const u32 width = packet[2] & 0xFFFF, height = packet[2] >> 16;
    const s32 top = s16(u32(word_y(packet[1])) + u32(gpu.m_n_drawoffset_y));
    const s32 left = s16(u32(word_x(packet[1])) + u32(gpu.m_n_drawoffset_x));
    // Every row has the same span.
    s32 x = left, count = s32(width);
    if (x < s32(gpu.m_n_drawarea_x1)) {
        count -= s32(gpu.m_n_drawarea_x1) - x;
        x = s32(gpu.m_n_drawarea_x1);
    }
    count = std::min(count, s32(gpu.m_n_drawarea_x2) - x + 1);
    if (count <= 0 || height == 0) return;
    const Shade shade = shade_of(command);
    const bool blended = semi_transparent(command);
    const BlendTables blend = blended ? blend_tables(drawmode_semi_mode()) : BlendTables{};
    // Rows count up from the top as 16-bit numbers; those of the drawing area are found straight away. Each row
    // has the same colour, so the order in which rows that share a line of VRAM are drawn does not matter.
    for (s32 y = s32(gpu.m_n_drawarea_y1); y <= s32(gpu.m_n_drawarea_y2); ++y) {
        if (u16(u32(y - top)) >= height) continue;
        if (blended)
            flat_span<true>(gpu.m_p_p_vram[y], x, count, shade, blend);
        else
            flat_span<false>(gpu.m_p_p_vram[y], x, count, shade, blend);
    }
}

} // namespace psx
