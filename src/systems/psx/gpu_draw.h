// What the GPU's command side and its rasterisers share: the primitives, the 16.16 arithmetic, the pixel write
// rules and the one outline walker of every polygon.
#pragma once

#include "systems/psx/gpu.h"

#include <algorithm>

namespace psx {

// ---- The command side (gpu_commands.cpp).

/// The words that a GP0 command gathers before it acts (polylines and uploads go on taking more); 1 for the
/// single-word settings and for codes that are not commands.
u32 gp0_packet_words(u8 code);
/// Takes one GP0 word.
void gp0_word(u32 word);
/// Takes the GP0 words that `bytes` holds, each little-endian, as a transfer from RAM brings them.
void gp0_words(std::span<const u8> bytes);

// ---- The primitives. Each reads its packet from `m_packet`.

void psx_monochrome_polygon(int points); // gpu_draw.cpp
void psx_gouraud_polygon(int points);
void psx_monochrome_line();
void psx_gouraud_line();
void psx_monochrome_rectangle();
void psx_textured_polygon(int points); // gpu_texture.cpp
void psx_gouraud_textured_polygon(int points);
void psx_sprite();
void psx_sprite_8x8();
void psx_sprite_16x16();

// ---- Packet words.

constexpr s16 word_x(u32 word) { return s16(word & 0xFFFF); }
constexpr s16 word_y(u32 word) { return s16(word >> 16); }
constexpr u32 word_red(u32 word) { return word & 0xFF; }
constexpr u32 word_green(u32 word) { return word >> 8 & 0xFF; }
constexpr u32 word_blue(u32 word) { return word >> 16 & 0xFF; }
constexpr u32 COMMAND_SEMI_TRANSPARENT = 0x02000000, COMMAND_RAW_TEXTURE = 0x01000000;

// ---- 16.16 fixed point. Far-apart points overflow it, and then it wraps as the GPU's own arithmetic does.

constexpr s32 wrapping_add(s32 a, s32 b) { return s32(u32(a) + u32(b)); }
constexpr s32 wrapping_sub(s32 a, s32 b) { return s32(u32(a) - u32(b)); }
constexpr s32 wrapping_mul(s32 a, s32 b) { return s32(u32(a) * u32(b)); }
constexpr s32 to_fixed(s32 integer) { return s32(u32(integer) << 16); }
constexpr s32 integer_part(s32 fixed) { return fixed >> 16; }
/// The step that goes from `from` to `to` in `count` (at least 1) steps, truncated toward zero.
constexpr s32 fixed_step(s32 from, s32 to, s32 count) { return wrapping_sub(to, from) / count; }

// ---- Pixels.

/// The tables of one semi-transparency mode.
struct BlendTables {
    const u16* foreground;
    const u16 *destination_r, *destination_g, *destination_b;
    const u16 *combine_r, *combine_g, *combine_b;
};

/// Mode 0 to 3 of the draw mode's semi-transparency field.
BlendTables blend_tables(u32 mode); // gpu_draw.cpp

/// The semi-transparency field of the draw mode word, for the untextured primitives.
inline u32 drawmode_semi_mode() {
    return psx_gpu.m_n_gputype == 1 ? psx_gpu.m_n_drawmode >> 7 & 3 : psx_gpu.m_n_drawmode >> 5 & 3;
}

/// An 8-bit colour channel c under intensity row t, which is a 5-bit channel shifted left 8 (16 << 8 leaves c as
/// it is, but for its low three bits).
struct Shade {
    u32 r, g, b; ///< each (t << 8) | c
};
constexpr u32 FLAT_INTENSITY = 16 << 8;
constexpr Shade flat_shade(u32 red, u32 green, u32 blue) {
    return {FLAT_INTENSITY | red, FLAT_INTENSITY | green, FLAT_INTENSITY | blue};
}

inline u16 opaque_pixel(const PsxGpuTables& t, const Shade& s) {
    return u16(t.m_p_n_shade_r[s.r] | t.m_p_n_shade_g[s.g] | t.m_p_n_shade_b[s.b]);
}
inline u16 blended_pixel(const BlendTables& b, const Shade& s, u16 destination) {
    return u16(b.combine_r[b.foreground[s.r] | b.destination_r[destination]] |
               b.combine_g[b.foreground[s.g] | b.destination_g[destination]] |
               b.combine_b[b.foreground[s.b] | b.destination_b[destination]]);
}

// ---- Polygons.

/// A corner of a polygon, offset already, and the values that run along its edges and spans: colours, texture.
template <int N> struct Corner {
    s32 x = 0, y = 0; ///< signed 16-bit
    std::array<s32, N> values{};
};

/// A span cut to the drawing area: `count` pixels from `row[x]` on, with each value at the first pixel in 16.16
/// and its step per pixel.
template <int N> struct Span {
    u16* row;
    int x, count;
    std::array<s32, N> start, step;
};

/// Walks a polygon of 3 or 4 corners from its top corner down both sides of the outline (0-1-2, or 0-1-3-2 for four
/// corners), calling `draw_span` for each span that the drawing area leaves. The left end of a span is drawn, the
/// right end not, nor the row of the lowest corner; the walk ends where either side would go up again.
template <int N, typename DrawSpan>
void walk_polygon(const std::array<Corner<N>, 4>& corners, int points, DrawSpan&& draw_span) {
    static constexpr std::array<u8, 4> next_a4 = {2, 0, 3, 1}, next_b4 = {1, 3, 0, 2};
    static constexpr std::array<u8, 4> next_a3 = {2, 0, 1, 0}, next_b3 = {1, 2, 0, 0};
    const std::array<u8, 4>& next_a = points == 4 ? next_a4 : next_a3;
    const std::array<u8, 4>& next_b = points == 4 ? next_b4 : next_b3;

    int top = 0;
    for (int i = 1; i < points; ++i)
        if (corners[i].y < corners[top].y || (corners[i].y == corners[top].y && corners[i].x < corners[top].x)) top = i;

    struct Chain {
        int corner;
        s32 x = 0, dx = 0;
        std::array<s32, N> values{}, steps{};
    };
    Chain a{top}, b{top};
    s32 y = corners[top].y;

    // Takes the edge that leaves the chain's corner downward, past level edges; false when there is none.
    const auto next_edge = [&](Chain& chain, const Chain& other, const std::array<u8, 4>& next) {
        while (corners[next[chain.corner]].y == y) {
            chain.corner = next[chain.corner];
            if (chain.corner == other.corner) break;
        }
        const Corner<N>& from = corners[chain.corner];
        chain.corner = next[chain.corner];
        const Corner<N>& to = corners[chain.corner];
        const s32 rows = to.y - y;
        if (rows <= 0) return false;
        chain.x = to_fixed(from.x);
        chain.dx = fixed_step(chain.x, to_fixed(to.x), rows);
        for (int k = 0; k < N; ++k) {
            chain.values[k] = to_fixed(from.values[k]);
            chain.steps[k] = fixed_step(chain.values[k], to_fixed(to.values[k]), rows);
        }
        return true;
    };

    // Moves a chain down `rows` rows at once, as that many single steps would in wrapping arithmetic.
    const auto step_down = [](Chain& chain, s32 rows) {
        chain.x = wrapping_add(chain.x, wrapping_mul(chain.dx, rows));
        for (int k = 0; k < N; ++k) chain.values[k] = wrapping_add(chain.values[k], wrapping_mul(chain.steps[k], rows));
    };

    const PsxGpuState& gpu = psx_gpu;
    const s32 x1 = s32(gpu.m_n_drawarea_x1), x2 = s32(gpu.m_n_drawarea_x2);
    const s32 y1 = s32(gpu.m_n_drawarea_y1), y2 = s32(gpu.m_n_drawarea_y2);
    for (;; ++y) {
        if (y == corners[a.corner].y && !next_edge(a, b, next_a)) return;
        if (y == corners[b.corner].y && !next_edge(b, a, next_b)) return;
        // Rows below the drawing area draw nothing, and rows above it are passed over together up to the area or
        // to the next corner of either side, whichever comes first: the same spans are drawn with the same values.
        if (y > y2) return;
        if (y < y1) {
            const s32 rows = std::min({y1, corners[a.corner].y, corners[b.corner].y}) - y;
            step_down(a, rows);
            step_down(b, rows);
            y += rows - 1;
            continue;
        }
        const s32 xa = integer_part(a.x), xb = integer_part(b.x);
        if (xa != xb) {
            const Chain& left = xa < xb ? a : b;
            const Chain& right = xa < xb ? b : a;
            Span<N> span{gpu.m_p_p_vram[y], std::min(xa, xb), std::abs(xa - xb), left.values, {}};
            for (int k = 0; k < N; ++k) span.step[k] = fixed_step(left.values[k], right.values[k], span.count);
            if (span.x < x1) {
                const s32 cut = x1 - span.x;
                span.count -= cut;
                span.x = x1;
                for (int k = 0; k < N; ++k)
                    span.start[k] = wrapping_add(span.start[k], wrapping_mul(span.step[k], cut));
            }
            span.count = std::min(span.count, x2 - span.x + 1);
            if (span.count > 0) draw_span(span);
        }
        step_down(a, 1);
        step_down(b, 1);
    }
}

/// The corners of a polygon packet, given where its first vertex word is and how many words each corner takes,
/// after the drawing offset has been added to the vertex words in place.
template <int N> std::array<Corner<N>, 4> offset_corners(int points, int first_vertex, int stride) {
    PsxGpuState& gpu = psx_gpu;
    std::array<Corner<N>, 4> corners{};
    for (int i = 0; i < points; ++i) {
        u32& word = gpu.m_packet[first_vertex + i * stride];
        const u16 x = u16(word + u32(gpu.m_n_drawoffset_x)), y = u16((word >> 16) + u32(gpu.m_n_drawoffset_y));
        word = u32(y) << 16 | x;
        corners[i].x = s16(x);
        corners[i].y = s16(y);
    }
    return corners;
}

} // namespace psx
