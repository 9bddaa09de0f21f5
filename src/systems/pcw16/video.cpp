// The PCW16's screen: 480 lines of 80 bytes from DRAM, each found through its descriptor in a table at 0xFC00 and
// drawn at one, two or four bits a dot, inside a border of 8, in 16 of 32 hardware colours.
#include "systems/pcw16/pcw16.h"

#include "core/machine.h"
#include "media/ram.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace pcw16 {
namespace {

constexpr int BORDER = 8, LINES = 480, BYTES_PER_LINE = 80, WIDTH = 656, HEIGHT = 496;
constexpr u32 LINE_TABLE = 0xFC00;
constexpr u8 SCREEN_ON = 0x40, BORDER_FROM_PALETTE = 0x80;

// clang-format off
constexpr Rgb HARDWARE_COLOURS[32] = {
    make_rgb(0x80, 0x80, 0x80), make_rgb(0x80, 0x80, 0x80), make_rgb(0x00, 0x80, 0x80), make_rgb(0x00, 0x80, 0x80),
    make_rgb(0x80, 0x80, 0x80), make_rgb(0x80, 0x80, 0x80), make_rgb(0xFF, 0x80, 0x80), make_rgb(0xFF, 0x80, 0x80),
    make_rgb(0x00, 0x00, 0x80), make_rgb(0x00, 0x00, 0x00), make_rgb(0x00, 0x80, 0xFF), make_rgb(0x00, 0x00, 0xFF),
    make_rgb(0x00, 0x80, 0x00), make_rgb(0x00, 0xFF, 0x00), make_rgb(0x00, 0xFF, 0x80), make_rgb(0x00, 0xFF, 0xFF),
    make_rgb(0xFF, 0x00, 0x80), make_rgb(0xFF, 0x00, 0xFF), make_rgb(0xFF, 0x80, 0xFF), make_rgb(0xFF, 0x00, 0xFF),
    make_rgb(0xFF, 0x80, 0x00), make_rgb(0xFF, 0xFF, 0x00), make_rgb(0xFF, 0xFF, 0x80), make_rgb(0xFF, 0xFF, 0xFF),
    make_rgb(0x80, 0x00, 0x80), make_rgb(0x80, 0x00, 0x00), make_rgb(0x80, 0x80, 0xFF), make_rgb(0x80, 0x00, 0xFF),
    make_rgb(0x80, 0x80, 0x00), make_rgb(0x80, 0xFF, 0x00), make_rgb(0x80, 0xFF, 0x80), make_rgb(0x80, 0xFF, 0xFF),
};
// clang-format on

/// The value of dot `k` (0-7, leftmost first) of a byte in a mode: eight dots of a bit, four of two bits (bits 7-6
/// first) or two of four (the high nibble first).
constexpr u8 dot_value(u8 byte, int mode, int k) {
    switch (mode) {
    case 0: return byte >> (7 - k) & 1;
    case 1: return byte >> (6 - 2 * (k / 2)) & 3;
    default: return k < 4 ? byte >> 4 : byte & 0x0F;
    }
}

/// Eight dots of each byte in each depth, for the palette as it last stood.
template <typename Pixel> using DotTable = std::array<std::array<std::array<Pixel, 8>, 256>, 3>;

template <typename Pixel> void build_dots(DotTable<Pixel>& dots, const std::array<Pen, 16>& pens) {
    for (int mode = 0; mode < 3; ++mode)
        for (int byte = 0; byte < 256; ++byte)
            for (int k = 0; k < 8; ++k) dots[mode][byte][k] = Pixel(pens[dot_value(u8(byte), mode, k)]);
}

struct Dots {
    std::array<Pen, 16> pens{};
    bool built = false;
    DotTable<u16> table;
};

Dots dots_16;

} // namespace

void palette_init_pcw16(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, HARDWARE_COLOURS);
    for (std::size_t i = 0; i < std::min<std::size_t>(color_table.size(), 32); ++i) color_table[i] = u16(i);
}

bool video_start_pcw16() { return true; }

void video_update_pcw16(Bitmap& bitmap, const Rect&) {
    const u8 control = pcw16_state.video_control;
    const auto pen_of_entry = [](int entry) { return Machine->pens[pcw16_state.colour_palette[std::size_t(entry)]]; };
    const Pen border = control & BORDER_FROM_PALETTE ? pen_of_entry(1) : Machine->pens[control & 0x1F];
    const std::span<const u8> ram = dorv_ram;
    if (!(control & SCREEN_ON) || ram.size() < 0x40000) {
        fillbitmap(bitmap, border);
        return;
    }
    fillbitmap(bitmap, border, Rect::sized(0, 0, WIDTH, BORDER));
    fillbitmap(bitmap, border, Rect::sized(0, BORDER + LINES, WIDTH, HEIGHT - BORDER - LINES));
    fillbitmap(bitmap, border, Rect::sized(0, BORDER, BORDER, LINES));
    fillbitmap(bitmap, border, Rect::sized(WIDTH - BORDER, BORDER, BORDER, LINES));
    std::array<Pen, 16> pens;
    for (int entry = 0; entry < 16; ++entry) pens[std::size_t(entry)] = pen_of_entry(entry);
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        DotTable<Pixel> own;
        DotTable<Pixel>* table = &own;
        if constexpr (std::is_same_v<Pixel, u16>) {
            if (!dots_16.built || dots_16.pens != pens) build_dots(dots_16.table, pens);
            dots_16.pens = pens;
            dots_16.built = true;
            table = &dots_16.table;
        } else {
            build_dots(own, pens);
        }
        const DotTable<Pixel>& dots = *table;
        for (int line = 0; line < LINES; ++line) {
            const u32 descriptor = ram[LINE_TABLE + 2 * line] | ram[LINE_TABLE + 2 * line + 1] << 8;
            const auto& dots_of_byte = dots[std::min<u32>(descriptor >> 14, 2)];
            // A line wraps within its 64 KB.
            const u32 start = (descriptor & 0x3FFF) << 4;
            const u8* area = &ram[start & 0x30000];
            const u32 address = start & 0xFFFF;
            const u32 before_wrap = std::min<u32>(BYTES_PER_LINE, 0x10000 - address);
            Pixel* dot = bitmap.row<Pixel>(line + BORDER) + BORDER;
            const auto draw = [&](const u8* bytes, u32 count) {
                for (u32 b = 0; b < count; ++b, dot += 8)
                    std::memcpy(dot, dots_of_byte[bytes[b]].data(), sizeof(dots_of_byte[0]));
            };
            draw(area + address, before_wrap);
            draw(area, BYTES_PER_LINE - before_wrap);
        }
    });
}

} // namespace pcw16
