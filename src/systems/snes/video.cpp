// Puts a line together: the layers go through their windows onto the main and the sub screen, which are then mixed.
// The loops over pixels have no branches and a fixed length, so that the compiler takes many pixels at a time.
#include "systems/snes/layers.h"
#include "video/generic.h"
#include "video/palette.h"

namespace snes {
namespace {

constexpr u8 FORCED_BLANK = 0x80;           // INIDISP
constexpr u8 MIX_WITH_SUB_SCREEN = 0x02;    // CGWSEL
constexpr u8 SUBTRACT = 0x80, HALVE = 0x40; // CGADSUB

constexpr u8 mask_if(bool condition) { return condition ? 0xFF : 0; }

// ---- Windows.

using Mask = std::array<u8, HIRES_WIDTH>;
constexpr Mask EVERYWHERE = tabulate<u8, HIRES_WIDTH>([](int) { return 0xFF; });

/// The masks end in a closed tile. In high resolution, all that lies beyond it is open.
constexpr Mask INITIAL_MASK = tabulate<u8, HIRES_WIDTH>([](int x) { return mask_if(x >= LORES_WIDTH + 8); });

/// Where each layer shows; and last, what is inside the colour window.
constexpr int COLOR_WINDOW = OBJ + 1;
std::array<Mask, COLOR_WINDOW + 1> window_masks = tabulate<Mask, COLOR_WINDOW + 1>([](int) { return INITIAL_MASK; });

/// A layer's mask at a place that is inside or outside each of the two windows.
u8 window_rule(int layer, bool in_first, bool in_second) {
    const u8 selection = stored(W12SEL + layer / 2) >> layer % 2 * 4;
    const bool uses_first = bit(selection, 1), uses_second = bit(selection, 3);
    if (!uses_first && !uses_second) return 0xFF;

    const bool first = in_first != bit(selection, 0), second = in_second != bit(selection, 2);
    const bool by_logic[] = {first || second, first && second, first != second, first == second};
    const bool inside = !uses_second ? first : !uses_first ? second : by_logic[bits(stored_word(WBGLOG), 2 * layer, 2)];
    return mask_if(inside == (layer == COLOR_WINDOW));
}

/// The masks change only at the windows' edges.
void snes_update_windows() {
    snes_ppu.windows_changed = false;
    std::array<int, 5> edges = {stored(WH0), stored(WH1) + 1, stored(WH2), stored(WH3) + 1, LORES_WIDTH};
    std::ranges::sort(edges);

    for (int x = 0; const int edge : edges) {
        const bool in_first = is_between(x, stored(WH0), stored(WH1));
        const bool in_second = is_between(x, stored(WH2), stored(WH3));
        for (int layer = 0; layer <= COLOR_WINDOW && x < edge; ++layer)
            std::fill_n(&window_masks[layer][x], edge - x, window_rule(layer, in_first, in_second));
        x = edge;
    }
}

// ---- The two screens.

template <int width> using ColorRow = std::array<u16, width>;
template <int width> using ColorSpan = std::span<u16, width>;

constexpr u16 direct_color(u8 pixel) { return (pixel & 0x07) << 2 | (pixel & 0x38) << 4 | (pixel & 0xC0) << 7; }

bool has_direct_colors() { return snes_ppu.mode == 7 && bit(stored(CGWSEL), 0); }

template <int width> struct SnesScanline {
    const Register designation, windowing;
    std::array<u8, width> pixels{}, tags{};

    void colors(ColorSpan<width> row, u16 backdrop) const;

    bool shows(int layer) const { return bit(stored(designation), layer); }

    const Mask& window(int layer) const {
        const bool windowed = bit(stored(windowing), layer) || (snes_ppu.mode == 7 && layer == BG1);
        return windowed ? window_masks[layer] : EVERYWHERE;
    }

    /// Where `mask` is set, a pixel of a layer covers this screen's if its priority is as high.
    void cover(int x, u8 pixel, u8 tag, u8 mask) {
        const u8 covers = mask & mask_if(u8(tag | TAG_FLAGS) >= tags[x]);
        pixels[x] = (pixel & covers) | (pixels[x] & ~covers);
        tags[x] = (tag & covers) | (tags[x] & ~covers);
    }
};

/// A layer that both screens show goes onto both in one pass.
template <bool both, int width>
void add_layer(const LayerLine& from, int layer, SnesScanline<width>& first, SnesScanline<width>& second) {
    const Mask &first_window = first.window(layer), &second_window = second.window(layer);
    const u8 *new_pixels = &from.pixels[from.left], *new_tags = &from.tags[from.left];
    for (int x = 0; x < width; ++x) {
        const u8 pixel = new_pixels[x], tag = new_tags[x], opaque = mask_if(pixel != 0);
        first.cover(x, pixel, tag, opaque & first_window[x]);
        if constexpr (both) second.cover(x, pixel, tag, opaque & second_window[x]);
    }
}

template <int width> void SnesScanline<width>::colors(ColorSpan<width> row, u16 backdrop) const {
    const auto look_up = [&](const auto& table) {
#pragma GCC unroll 8
        for (int x = 0; x < width; ++x) row[x] = table[pixels[x]];
    };
    // The backdrop takes the place of colour 0, which it is on the main screen.
    if (backdrop == snes_ppu.colors[0]) {
        look_up(snes_ppu.colors);
    } else {
        auto table = snes_ppu.colors;
        table[0] = backdrop;
        look_up(table);
    }
    if (has_direct_colors())
        for (int x = 0; x < width; ++x) row[x] = tags[x] & DIRECT_COLOR ? direct_color(pixels[x]) : row[x];
}

// ---- Colour math. The three components of a colour of 15 bits are added or subtracted side by side, in one word:
// each keeps its carry or borrow to itself and saturates on its own, and the loop over pixels has no branch.

/// Of each component.
constexpr u16 TOP_BITS = 0x4210, LOW_BITS = 0x3DEF, ALL_BUT_LOWEST = 0x7BDE, LOWEST_BITS = 0x0421;

/// All five bits of each component whose top bit is given.
constexpr u16 whole_components(u16 tops) { return (tops << 1) - (tops >> 4); }

constexpr u16 halved(u16 color) { return (color & ALL_BUT_LOWEST) >> 1; }

/// Never more than the brightest, so it needs no saturation.
constexpr u16 add_halved(u16 a, u16 b) { return (a & b) + halved(a ^ b); }

/// Made from the halved sum, which a line that halves some of its pixels has anyway: a component whose half has its
/// top bit set has overflowed, and any other is twice its half and the lowest bit that halving lost.
constexpr u16 add_saturated(u16 a, u16 b) {
    const u16 half = add_halved(a, b);
    return (half & LOW_BITS) << 1 | ((a ^ b) & LOWEST_BITS) | whole_components(half & TOP_BITS);
}

constexpr u16 subtract_clamped(u16 a, u16 b) {
    const u16 differences = ((a | TOP_BITS) - (b & LOW_BITS)) ^ (~(a ^ b) & TOP_BITS);
    const u16 borrows = ((~a & b) | ((~a | b) & differences)) & TOP_BITS;
    return differences & ~whole_components(borrows);
}

/// A mask of 8 bits made one of 16, by extending its sign.
constexpr u16 widened(u8 mask) { return static_cast<s8>(mask); }

constexpr u16 either(u16 mask, u16 chosen, u16 other) { return (chosen & mask) | (other & ~mask); }

/// Adds or subtracts the sub screen or the fixed colour. Where the sub screen is empty, the result is not halved.
template <bool subtract, int width>
void snes_colour_math(ColorSpan<width> colors, const SnesScanline<width>& main, const SnesScanline<width>& sub) {
    constexpr int INSIDE_ONLY = 1, OUTSIDE_ONLY = 2;
    const int region = bits(stored(CGWSEL), 4, 2);
    const Mask& window = region == INSIDE_ONLY || region == OUTSIDE_ONLY ? window_masks[COLOR_WINDOW] : EVERYWHERE;
    const u8 inversion = mask_if(region == OUTSIDE_ONLY);
    const bool with_sub_screen = stored(CGWSEL) & MIX_WITH_SUB_SCREEN;
    const u8 halving = mask_if(stored(CGADSUB) & HALVE), anywhere = mask_if(!with_sub_screen);

    ColorRow<width> others;
    if (with_sub_screen)
        sub.colors(others, snes_ppu.colors[FIXED_COLOR]);
    else
        others.fill(snes_ppu.colors[FIXED_COLOR]);

    for (int x = 0; x < width; ++x) {
        const u16 color = colors[x], other = others[x];
        const u16 halves = widened(halving & (anywhere | mask_if(sub.tags[x] > TAG_FLAGS)));
        const u16 mixed = subtract
                              ? either(halves, halved(subtract_clamped(color, other)), subtract_clamped(color, other))
                              : either(halves, add_halved(color, other), add_saturated(color, other));
        const u16 applies = widened(mask_if(main.tags[x] & TAKES_MATH) & (window[x] ^ inversion));
        colors[x] = either(applies, mixed, color);
    }
}

// ---- The line.

/// In 16 bits, where each pen is its own colour, the colours are made in the bitmap's row itself.
bool makes_colors_in_place() { return tmpbitmap.depth() == 16; }

/// The row is as wide as any mode, which may be the mode in which the frame is shown. A line of low resolution ends in
/// the backdrop, from column 256 to 511. The machine is documented to copy there the first 512 columns of its line,
/// which beyond column 256 hold what the layers drew past the right edge, the tiles that the edge cuts: in a frame
/// shown in high resolution, each such line would have a strip of cut tiles beside it.
template <int width> void show(ColorSpan<width> colors, int line) {
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
        Pixel* row = tmpbitmap.row<Pixel>(line);
        if (!makes_colors_in_place()) std::ranges::transform(colors, row, palette_get_pen);
        const Pixel backdrop = palette_get_pen(snes_ppu.colors[0]);
        // Unrolled, the vectorised loop spends on stores rather than on its count.
#pragma GCC unroll 4
        for (int x = width; x < HIRES_WIDTH; ++x) row[x] = backdrop;
    });
}

LayerLine layer_line;

template <int width> void draw_line(int line) {
    SnesScanline<width> main{TM, TMW}, sub{TS, TSW};
    std::fill_n(main.tags.begin(), LORES_WIDTH, make_tag(0, takes_math(BACKDROP)));
    const bool has_math = stored(CGADSUB) & ~(SUBTRACT | HALVE);
    const bool sub_screen_counts = has_math && (stored(CGWSEL) & MIX_WITH_SUB_SCREEN);
    const auto add = [&](int layer) {
        if (layer_line.is_clear) return;
        const bool on_main = main.shows(layer), on_sub = sub_screen_counts && sub.shows(layer);
        if (on_main && on_sub)
            add_layer<true>(layer_line, layer, main, sub);
        else if (on_main || on_sub)
            add_layer<false>(layer_line, layer, on_main ? main : sub, sub);
    };

    if (bit(stored(TM) | stored(TS), OBJ)) {
        snes_sprite_line(layer_line, line);
        add(OBJ);
    }
    const u8 backgrounds = (stored(TM) | (sub_screen_counts ? stored(TS) : 0)) & low_mask(background_count());
    for (int layer = BG1; layer <= BG4; ++layer) {
        if (!bit(backgrounds, layer)) continue;
        snes_bg_line(layer_line, layer, line);
        add(layer);
    }

    ColorRow<width> made;
    const ColorSpan<width> colors(makes_colors_in_place() ? tmpbitmap.row<u16>(line) : made.data(), width);
    main.colors(colors, snes_ppu.colors[0]);
    if (has_math)
        stored(CGADSUB) & SUBTRACT ? snes_colour_math<true, width>(colors, main, sub)
                                   : snes_colour_math<false, width>(colors, main, sub);
    show<width>(colors, line);
}

} // namespace

void palette_init_snes(std::span<u16> color_table, std::span<const u8>) {
    for (int color = 0; color < COLOR_COUNT; ++color)
        palette_set_color(color, bits(color, 0, 5) << 3, bits(color, 5, 5) << 3, bits(color, 10, 5) << 3);
    std::ranges::fill(color_table.first(FIXED_COLOR), u16{0});
}

void snes_refresh_scanline(int line) {
    if (stored(INIDISP) & FORCED_BLANK)
        return fillbitmap(tmpbitmap, palette_get_pen(0), {0, HIRES_WIDTH - 1, line, line});
    if (snes_ppu.windows_changed) snes_update_windows();
    if (snes_ppu.brightness_changed) snes_update_palette();
    snes_ppu.is_hires() ? draw_line<HIRES_WIDTH>(line) : draw_line<LORES_WIDTH>(line);
}

} // namespace snes
