// The Z88's LCD: eight rows of 107 cells that the blink chip fetches from its screen map, each a glyph of 6 x 8 dots
// from one of two fonts or of 8 x 8 dots from one of two sets, white or grey, reversed or underlined.
#include "systems/z88/z88.h"

#include "chips/video/pattern.h"
#include "core/machine.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <vector>

namespace z88 {
namespace {

constexpr int ROWS = 8, COLUMNS = 107, ROW_BYTES = 256, CELL = 8, FETCH = 1 + CELL;

// Attribute bits.
constexpr u8 CODE_BIT_8 = 0x01, UNDERLINE = 0x02, GREY = 0x04, REVERSE = 0x10, HIGH_RESOLUTION = 0x20;

constexpr u8 BLACK = 0, WHITE = 1, GREY_PEN = 2;

/// Where the cell's eight rows of dots stand, and whether they are 8 dots wide rather than 6.
struct Glyph {
    u32 address;
    bool wide;
};

Glyph glyph_of(u8 character, u8 attribute) {
    const u32 code = character | u32(attribute & CODE_BIT_8) << 8;
    if (attribute & HIGH_RESOLUTION)
        return {((code & 0x100) ? z88_state.hires1 : z88_state.hires0) + (code & 0xFF) * 8, true};
    if ((code & 0x1C0) == 0x1C0) return {z88_state.lores0 + (character & 0x3F) * 8u, false};
    return {z88_state.lores1 + code * 8, false};
}

/// Each cell's attribute and its eight rows of dots, as fetched this frame and as last drawn.
struct Fetched {
    std::vector<u8> cells, shown;
    u32 blackenings = 0;
};

Fetched fetched;

} // namespace

void palette_init_z88(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(BLACK, 0, 0, 0);
    palette_set_color(WHITE, 255, 255, 255);
    palette_set_color(GREY_PEN, 128, 128, 128);
    for (std::size_t i = 0; i < std::min<std::size_t>(color_table.size(), 3); ++i) color_table[i] = u16(i);
}

/// Forgets what the last run showed.
bool video_start_z88() {
    fetched = {};
    return true;
}

/// The whole LCD, fetched every frame and drawn when it differs from the last; the screen below its 64 lines is
/// left alone.
void video_update_z88(Bitmap& bitmap, const Rect&) {
    const int rows = std::min(ROWS, bitmap.height() / CELL), columns = std::min(COLUMNS, bitmap.width() / CELL);
    std::vector<u8>& cells = fetched.cells;
    cells.resize(std::size_t(rows) * columns * FETCH);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            u8* cell = &cells[(std::size_t(r) * columns + c) * FETCH];
            const u32 address = z88_state.sbr + u32(r) * ROW_BYTES + u32(c) * 2;
            const u8 character = z88_linear_r(address), attribute = z88_linear_r(address + 1);
            const Glyph glyph = glyph_of(character, attribute);
            cell[0] = attribute;
            for (u32 y = 0; y < CELL; ++y) {
                const u8 dots = z88_linear_r(glyph.address + y);
                // Six dots sit in the middle of the cell; the underline fills the last row.
                cell[1 + y] = glyph.wide ? dots : (y == 7 && (attribute & UNDERLINE)) ? 0xFF : u8((dots & 0x3F) << 1);
            }
        }
    if (cells == fetched.shown && fetched.blackenings == screen_blackenings()) return screen_unchanged();
    fetched.shown = cells;
    fetched.blackenings = screen_blackenings();

    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const u8* cell = &cells[(std::size_t(r) * columns + c) * FETCH];
                const u8 attribute = cell[0];
                const Pen bright = Machine->pens[(attribute & GREY) ? GREY_PEN : WHITE];
                const bool reverse = attribute & REVERSE;
                const Pixel ink = Pixel(reverse ? Machine->pens[BLACK] : bright);
                const Pixel paper = Pixel(reverse ? bright : Machine->pens[BLACK]);
                for (int y = 0; y < CELL; ++y)
                    draw_dots(bitmap.row<Pixel>(r * CELL + y) + c * CELL, cell[1 + y], ink, paper);
            }
    });
}

} // namespace z88
