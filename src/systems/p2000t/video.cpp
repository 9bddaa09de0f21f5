// The P2000M's screen: character codes at 0x5000, their attributes 2 KiB on, 80 to a row.
#include "core/machine.h"
#include "core/regions.h"
#include "systems/p2000t/p2000t.h"
#include "video/generic.h"
#include "video/palette.h"

#include <algorithm>
#include <array>

namespace p2000t {
namespace {

constexpr int COLUMNS = 80, ROWS = 24, CELLS = COLUMNS * ROWS;
constexpr std::size_t ATTRIBUTES = 0x800;
constexpr int CELL_WIDTH = 6, CELL_HEIGHT = 10;
/// The flash counter runs from 0 to 49; flashing cells hide above this.
constexpr int FLASH_PERIOD = 50, FLASH_HIDES_ABOVE = 25;
constexpr u8 SPACE = 32;

enum Attribute : u8 { GRAPHICS = 0x01, INVERSE = 0x08, FLASH = 0x40 };

constexpr GfxDecodeLayout p2000m_charlayout = {
    .width = CELL_WIDTH,
    .height = CELL_HEIGHT,
    .element_count = 256,
    .planes = 1,
    .x_offsets = gfx_steps(1, 2),
    .y_offsets = gfx_steps(8),
    .element_increment = CELL_HEIGHT * 8,
};

constexpr GfxDecodeEntry decode_list[] = {{REGION_GFX1, 0, &p2000m_charlayout, 0, 2}};

struct State {
    int flash_counter = 0;
    /// The six pens of each row of dots, for colour codes 0 and 1.
    std::array<std::array<std::array<u16, CELL_WIDTH>, 64>, 2> rows{};
};

State state;

u8 attribute_of(int cell) {
    const std::size_t at = ATTRIBUTES + std::size_t(cell);
    return at < videoram.size() ? videoram[at] : 0;
}

/// In graphics, codes with bit 5 set take the block shapes at 0x80 to 0xBF.
u8 glyph_of(u8 character, u8 attribute) {
    u8 code = character & 0x7F;
    if (attribute & GRAPHICS && character & 0x20) code = u8(character & 0x40 ? character + 64 : character + 96);
    return code < SPACE ? SPACE : code;
}

} // namespace

const std::span<const GfxDecodeEntry> p2000m_gfxdecodeinfo = decode_list;

/// Code 0 is black on white, code 1 white on black.
void palette_init_p2000m(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0, 0, 0);
    palette_set_color(1, 255, 255, 255);
    constexpr u16 TABLE[] = {1, 0, 0, 1};
    for (std::size_t i = 0; i < std::size(TABLE) && i < color_table.size(); ++i) color_table[i] = TABLE[i];
}

bool video_start_p2000m() {
    state = {};
    // Colour code 1 is white on black, code 0 black on white.
    for (int code = 0; code < 2; ++code)
        for (int dots = 0; dots < 64; ++dots)
            for (int dot = 0; dot < CELL_WIDTH; ++dot)
                state.rows[code][dots][dot] = u16(Machine->pens[(dots >> (CELL_WIDTH - 1 - dot) & 1) == code]);
    return video_start_generic();
}

/// Every cell is drawn every frame, straight from the character region as the decode list describes it: a byte a
/// row, the leftmost dot in bit 5.
void video_update_p2000m(Bitmap& bitmap, const Rect& clip) {
    const std::span<const u8> glyphs = memory_region(REGION_GFX1);
    if (glyphs.size() < 256 * CELL_HEIGHT) return;
    const Rect area = clip & Rect::sized(0, 0, CELL_WIDTH * COLUMNS, CELL_HEIGHT * ROWS);
    if (area.empty()) return;
    const u16 white = u16(Machine->pens[1]);
    struct Shown {
        const u8* dots;
        const std::array<std::array<u16, CELL_WIDTH>, 64>* rows;
        bool underline;
    };
    std::array<Shown, COLUMNS> shown{};
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            const int cell = row * COLUMNS + column;
            const u8 character = std::size_t(cell) < videoram.size() ? videoram[std::size_t(cell)] : SPACE;
            const u8 attribute = attribute_of(cell);
            const bool hidden = attribute & FLASH && state.flash_counter > FLASH_HIDES_ABOVE;
            const std::size_t glyph = hidden ? SPACE : glyph_of(character, attribute);
            shown[std::size_t(column)] = {&glyphs[glyph * CELL_HEIGHT], &state.rows[attribute & INVERSE ? 0 : 1],
                                          (character & 0x80) != 0};
        }
        for (int line = 0; line < CELL_HEIGHT; ++line) {
            const int y = row * CELL_HEIGHT + line;
            if (y < area.min_y || y > area.max_y) continue;
            std::array<u16, CELL_WIDTH * COLUMNS> line_pens;
            u16* dot = line_pens.data();
            const bool last_line = line == CELL_HEIGHT - 1;
            for (const Shown& cell : shown) {
                if (last_line && cell.underline)
                    std::fill_n(dot, CELL_WIDTH, white);
                else
                    std::copy_n((*cell.rows)[cell.dots[line] & 0x3F].begin(), CELL_WIDTH, dot);
                dot += CELL_WIDTH;
            }
            std::copy(&line_pens[std::size_t(area.min_x)], &line_pens[std::size_t(area.max_x)] + 1,
                      bitmap.row(y) + area.min_x);
        }
    }
}

/// At the two edges of the flash every flashing cell is drawn again.
void p2000m_vh_callback() {
    state.flash_counter = (state.flash_counter + 1) % FLASH_PERIOD;
    if (state.flash_counter != 0 && state.flash_counter != 24) return;
    for (int cell = 0; cell < CELLS; ++cell)
        if (attribute_of(cell) & FLASH) videoram_mark_dirty(Offset(cell));
}

} // namespace p2000t
