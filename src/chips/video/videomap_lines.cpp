// The mapper's line renderers. The usual scales have loops of their own.
#include "chips/video/videomap_lines.h"

#include "chips/video/pattern.h"

namespace {

constexpr int ANY_SCALE = 0;

template <int fixed_scale> class LineWriter {
public:
    explicit LineWriter(const VideomapRenderParams& params) : pixel_(params.destination), scale_(params.scale) {}

    void dot(u16 pen) { pixel_ = std::fill_n(pixel_, fixed_scale == ANY_SCALE ? scale_ : fixed_scale, pen); }

    void pattern(u8 dots, u16 foreground, u16 background) {
        if constexpr (fixed_scale == ANY_SCALE)
            for (int position = 7; position >= 0; --position) dot(bit(dots, position) ? foreground : background);
        else
            pixel_ = draw_pattern<fixed_scale>(pixel_, dots, widen(foreground), widen(background));
    }

private:
    u16* pixel_;
    int scale_;
};

template <int scale> void render_two_colors(const VideomapRenderParams& params) {
    LineWriter<scale> line(params);
    const u16 background = params.pens[0], foreground = params.pens[1];
    for (const u8 byte : params.bytes) line.pattern(byte, foreground, background);
}

template <int depth, int scale> void render_graphics(const VideomapRenderParams& params) {
    LineWriter<scale> line(params);
    const u16* pens = params.pens;
    for (const u8 byte : params.bytes) {
#pragma GCC unroll 4
        for (int position = 8 - depth; position >= 0; position -= depth) line.dot(pens[bits(byte, position, depth)]);
    }
}

template <typename Cell, int scale> void render_text(const VideomapRenderParams& params) {
    LineWriter<scale> line(params);
    VideomapCellColors colors;
    const u8* const end = params.bytes.data() + params.bytes.size() / sizeof(Cell) * sizeof(Cell);
    for (const u8* cell = params.bytes.data(); cell != end; cell += sizeof(Cell)) {
        const u8 dots = params.character_callback(load_le<Cell>(cell), colors, params.glyph_line);
        line.pattern(dots, colors.foreground, colors.background);
    }
}

template <int scale> void render_artifact(const VideomapRenderParams& params) {
    LineWriter<scale> line(params);
    const u16* pens = params.pens;
    const std::span<const u8> bytes = params.bytes;
    if (bytes.empty()) return;

    u32 dots = make_word(params.edge_byte, bytes[0]);
    for (std::size_t next = 1; next <= bytes.size(); ++next) {
        dots = dots << 8 | (next < bytes.size() ? bytes[next] : params.edge_byte); // the one drawn is in bits 8-15
#pragma GCC unroll 4
        for (int position = 12; position >= 6; position -= 2) {
            const u16* pair = pens + 2 * std::size_t(bits(dots, position, 6));
            line.dot(pair[0]);
            line.dot(pair[1]);
        }
    }
}

/// Artifact colour is a matter of 1-bit lines. The mapper's table would send an artifact line of 2, 4 or 8 bits to the
/// plain 1-bit loop, drawing each of its bytes as 8 pixels of two colours rather than the 4, 2 or 1 of its depth, so
/// that the line came out at twice to eight times its width; such a line takes its own depth's loop instead. No
/// display here sets the flag on a mode of another depth, so only a new one would meet the difference.
/// A line of a depth that no loop is for, which no display here has either, gets none and is left undrawn, where the
/// table would draw it as a 1-bit line: one of 16 bits would want more pens than the 256 that an update looks up.
template <int scale> VideomapRenderer select_at_scale(int bits_per_unit, bool text, bool artifact) {
    if (text && bits_per_unit == 8) return render_text<u8, scale>;
    if (text) return bits_per_unit == 16 ? render_text<u16, scale> : nullptr;
    switch (bits_per_unit) {
    case 1: return artifact ? render_artifact<scale> : render_two_colors<scale>;
    case 2: return render_graphics<2, scale>;
    case 4: return render_graphics<4, scale>;
    case 8: return render_graphics<8, scale>;
    default: return nullptr;
    }
}

} // namespace

// Scales 3 and 8 take the loop for any scale, which draws the same pixels: no display here is three dots to a pixel,
// and only the Color Computer 3's coarsest modes are eight, where a loop of their own would save little and cost its
// tables. Swapped bytes are put in order when a line is fetched, so one loop serves both orders.
VideomapRenderer videomap_select_renderer(int bits_per_unit, int scale, bool text, bool artifact) {
    switch (scale) {
    case 1: return select_at_scale<1>(bits_per_unit, text, artifact);
    case 2: return select_at_scale<2>(bits_per_unit, text, artifact);
    case 4: return select_at_scale<4>(bits_per_unit, text, artifact);
    default: return select_at_scale<ANY_SCALE>(bits_per_unit, text, artifact);
    }
}
