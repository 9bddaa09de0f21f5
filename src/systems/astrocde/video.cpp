// The Astrocade's video chip: eight colour registers split at a byte column, a background below the vertical blank
// line, two resolutions, the magic write path with its collision register, and the line interrupt.
#include "base/bits.h"
#include "base/spans.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/regions.h"
#include "systems/astrocde/astrocde.h"
#include "video/generic.h"
#include "video/palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace astrocde {
namespace {

constexpr Offset SCREEN_RAM = 0x4000;
constexpr int SCREEN_RAM_SIZE = 0x1000;
constexpr int LINES = 256, VISIBLE_LINES = 204;

enum MagicControl : u8 {
    SHIFT = 0x03,
    ROTATE = 0x04,
    EXPAND = 0x08,
    OR_MODE = 0x10,
    XOR_MODE = 0x20,
    FLOP = 0x40,
};

enum InterruptEnable : u8 {
    NO_LINE_INTERRUPT = 0x04,
    INTERRUPTS_ON = 0x08,
};

/// For each side of the split and each nibble, the pens of its two pixels, `WIDTH` screen pixels each.
template <int WIDTH> using NibblePens = std::array<std::array<std::array<u16, 2 * WIDTH>, 16>, 2>;

/// Made again when the colour registers change.
struct PenTables {
    std::array<u8, 8> colors{};
    bool valid = false;
    NibblePens<1> high;
    NibblePens<2> low;
};

struct Video {
    std::span<u8> memory; ///< the CPU's, from the screen RAM on
    std::array<u8, 8> colors{};
    int split = 0;
    u8 background = 0;
    int vertical_blank = VISIBLE_LINES;
    bool high_resolution = false;
    int block_counter = 7;
    u8 magic_control = 0, expand_color = 0;
    bool expand_flipflop = false;
    u8 shift_carry = 0;
    u8 collision = 0;
    int current_scan = 0;
    u8 interrupt_line = 0, interrupt_enable = 0;
    PenTables pens;
} video;

u8 expand(u8 data) {
    const int nibble = video.expand_flipflop ? data & 0x0F : data >> 4;
    u8 pixels = 0;
    for (int i = 3; i >= 0; --i) {
        const int color = bit(nibble, i) ? video.expand_color >> 2 : video.expand_color;
        pixels = u8(pixels << 2 | (color & 3));
    }
    return pixels;
}

u8 flop(u8 data) { return u8((data & 0x03) << 6 | (data & 0x0C) << 2 | (data & 0x30) >> 2 | (data & 0xC0) >> 6); }

/// Every pixel position where both bytes hold a pixel: the rightmost sets 0x88, the leftmost 0x11.
u8 collisions(u8 data, u8 screen) {
    u8 found = 0;
    for (int k = 0; k < 4; ++k)
        if ((data >> 2 * k & 3) != 0 && (screen >> 2 * k & 3) != 0) found |= u8(0x88 >> k);
    return found;
}

template <int WIDTH> void fill_pens(NibblePens<WIDTH>& table) {
    for (int side = 0; side < 2; ++side)
        for (int n = 0; n < 16; ++n)
            for (int p = 0; p < 2 * WIDTH; ++p)
                table[side][n][p] = u16(Machine->pens[video.colors[4 * side + (n >> (p < WIDTH ? 2 : 0) & 3)]]);
}

template <int WIDTH> const NibblePens<WIDTH>& nibble_pens() {
    if (!video.pens.valid || video.pens.colors != video.colors) {
        video.pens.colors = video.colors;
        video.pens.valid = true;
        fill_pens<1>(video.pens.high);
        fill_pens<2>(video.pens.low);
    }
    if constexpr (WIDTH == 1)
        return video.pens.high;
    else
        return video.pens.low;
}

/// A line of `COLUMNS` bytes, four pixels each, each pixel shown `WIDTH` screen pixels wide.
template <int COLUMNS, int WIDTH> void copy_line(int line, std::size_t start) {
    const NibblePens<WIDTH>& pens = nibble_pens<WIDTH>();
    const bool blank = line >= video.vertical_blank;
    const std::span<const u8> bytes = slice(video.memory, start, COLUMNS);
    u16* pixels = tmpbitmap.row(line);
    constexpr std::size_t NIBBLE = sizeof(pens[0][0]);
    const auto draw_columns = [&](int first, int end, const auto& side) {
        for (int i = first; i < end; ++i, pixels += 4 * WIDTH) {
            const u8 byte = blank ? video.background : bytes[i];
            std::memcpy(pixels, side[byte >> 4].data(), NIBBLE);
            std::memcpy(pixels + 2 * WIDTH, side[byte & 15].data(), NIBBLE);
        }
    };
    const int split = std::clamp(video.split, 0, COLUMNS);
    draw_columns(0, split, pens[1]);
    draw_columns(split, COLUMNS, pens[0]);
}

void copy_line(int line) {
    if (video.high_resolution)
        copy_line<80, 1>(line, std::size_t(line) * 80);
    else
        copy_line<40, 2>(line, std::size_t(line / 2) * 40);
}

} // namespace

void palette_init_astrocade(std::span<u16>, std::span<const u8>) {
    const auto component = [](double value) { return u8(std::lround(std::clamp(value, 0.0, 255.0))); };
    for (int hue = 0; hue < 32; ++hue) {
        const double angle = hue * 2 * 0.0981746875;
        const float r_y = float(std::sin(angle) * 0.75);
        const float b_y = hue == 0 ? 0.0F : float(std::cos(angle) * 0.75);
        for (int intensity = 0; intensity < 8; ++intensity) {
            const float y = float(0.14285714285714285 * intensity);
            const double red = (double(y) + r_y) * 255, blue = (double(y) + b_y) * 255;
            const double green = (y - 0.299 * (double(y) + r_y) - 0.114 * (double(y) + b_y)) * 434.412265758092;
            palette_set_color(u32(hue << 3 | intensity), component(red), component(green), component(blue));
        }
    }
}

bool video_start_astrocade() {
    video = {};
    video.memory = slice(memory_region(REGION_CPU1), SCREEN_RAM);
    return video.memory.size() >= std::size_t(VISIBLE_LINES) * 80 && video_start_generic_bitmapped();
}

void astrocade_interrupt() {
    if (++video.current_scan == LINES) video.current_scan = 0;
    if (video.current_scan < VISIBLE_LINES) copy_line(video.current_scan);
    if ((video.interrupt_enable & (INTERRUPTS_ON | NO_LINE_INTERRUPT)) == INTERRUPTS_ON &&
        video.current_scan == video.interrupt_line)
        cpu_set_irq_line(0, 0, PULSE_LINE);
}

void astrocade_magicram_w(Offset offset, u8 data) {
    offset &= SCREEN_RAM_SIZE - 1;
    const u8 control = video.magic_control;
    if (control & EXPAND) data = expand(data);
    if (const int shift = control & SHIFT; shift != 0 && !(control & ROTATE)) {
        const u8 shifted_out = u8(data << (8 - 2 * shift));
        data = u8(data >> 2 * shift | video.shift_carry);
        video.shift_carry = shifted_out;
    }
    if (control & FLOP) data = flop(data);
    const u8 screen = video.memory[offset];
    if (control & (OR_MODE | XOR_MODE)) video.collision = u8((video.collision & 0x0F) | collisions(data, screen));
    if (control & XOR_MODE)
        data ^= screen;
    else if (control & OR_MODE)
        data |= screen;
    astrocade_videoram_w(offset, data);
    video.expand_flipflop = !video.expand_flipflop;
}

void astrocade_videoram_w(Offset offset, u8 data) {
    if (offset < SCREEN_RAM_SIZE) video.memory[offset] = data;
}

void astrocade_colour_register_w(Offset offset, u8 data) { video.colors[offset & 7] = data; }

void astrocade_colour_block_w(Offset, u8 data) {
    video.colors[video.block_counter] = data;
    video.block_counter = (video.block_counter + 7) & 7;
}

void astrocade_colour_split_w(Offset, u8 data) {
    video.split = (data & 0x3F) * (video.high_resolution ? 2 : 1);
    video.background = u8((data >> 6) * 0x55);
}

void astrocade_mode_w(Offset, u8 data) { video.high_resolution = bit(data, 0); }
void astrocade_vertical_blank_w(Offset, u8 data) { video.vertical_blank = data; }

void astrocade_magic_control_w(Offset, u8 data) {
    video.magic_control = data;
    video.expand_flipflop = false;
    video.shift_carry = 0;
}

void astrocade_magic_expand_color_w(Offset, u8 data) { video.expand_color = data; }
u8 astrocade_intercept_r(Offset) { return std::exchange(video.collision, 0); }
u8 astrocade_video_retrace_r(Offset) { return u8(video.current_scan); }
void astrocade_interrupt_enable_w(Offset, u8 data) {
    video.interrupt_enable = data & (INTERRUPTS_ON | NO_LINE_INTERRUPT);
}
void astrocade_interrupt_w(Offset, u8 data) { video.interrupt_line = data; }

} // namespace astrocde
