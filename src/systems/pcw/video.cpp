// The PCW's screen: 256 lines of 720 dots, each line found through the roller RAM, a table of 256 line addresses that
// the program scrolls by moving the first entry.
#include "systems/pcw/pcw.h"

#include "core/machine.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pcw {
namespace {

constexpr int BORDER = 8, LINES = 256, COLUMNS = 90;
constexpr u8 INVERSE = 0x80, SCREEN_ON = 0x40;

} // namespace

void palette_init_pcw(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x00, 0x00, 0x00);
    palette_set_color(1, 0xFF, 0xFF, 0xFF);
    for (std::size_t i = 0; i < std::min<std::size_t>(color_table.size(), 2); ++i) color_table[i] = u16(i);
}

bool video_start_pcw() { return true; }

/// A roller entry's bits 15-13 pick the block, 12-3 a group of 16 bytes and 2-0 the byte in its first half; the
/// line's bytes then follow 8 apart. Lines and the roller lie in the first 128 KB, which every model has.
void video_update_pcw(Bitmap& bitmap, const Rect&) {
    const bool inverse = pcw_state.video_control & INVERSE;
    const Pen ink = Machine->pens[inverse ? 0 : 1], paper = Machine->pens[inverse ? 1 : 0];
    const std::span<const u8> ram = pcw_state.ram;
    if (!(pcw_state.video_control & SCREEN_ON) || ram.size() < 0x20000 + 8 * COLUMNS) {
        fillbitmap(bitmap, paper);
        return;
    }
    fillbitmap(bitmap, paper, Rect::sized(0, 0, bitmap.width(), BORDER));
    fillbitmap(bitmap, paper, Rect::sized(0, BORDER + LINES, bitmap.width(), BORDER));
    fillbitmap(bitmap, paper, Rect::sized(0, BORDER, BORDER, LINES));
    fillbitmap(bitmap, paper, Rect::sized(BORDER + 8 * COLUMNS, BORDER, BORDER, LINES));
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        std::array<std::array<Pixel, 8>, 256> dots_of_byte;
        for (std::size_t byte = 0; byte < 256; ++byte)
            for (std::size_t b = 0; b < 8; ++b) dots_of_byte[byte][b] = Pixel(byte >> (7 - b) & 1 ? ink : paper);
        u32 entry = pcw_state.roller_ram_offset * 2u & 0x1FF;
        for (int line = 0; line < LINES; ++line) {
            const u32 at = pcw_state.roller_ram_addr + entry;
            const u32 word = ram[at] | ram[at + 1] << 8;
            const u8* bytes = &ram[(word & 0xFFF8) << 1 | (word & 7)];
            Pixel* dot = bitmap.row<Pixel>(line + BORDER) + BORDER;
            for (int column = 0; column < COLUMNS; ++column, dot += 8)
                std::memcpy(dot, dots_of_byte[bytes[8 * column]].data(), sizeof(dots_of_byte[0]));
            entry = (entry + 2) & 0x1FF;
        }
    });
}

} // namespace pcw
