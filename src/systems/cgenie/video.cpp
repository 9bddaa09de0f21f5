// The Colour Genie's picture: a window of the 16 KB of video RAM laid out by a CRT controller's registers, one colour
// nibble per character, 256 characters in ROM and 128 in font RAM, a mode of four two-bit pixels per byte, and a
// television's look: a second copy of the picture, one pixel to the right in other colours.
#include "base/bits.h"
#include "base/tables.h"
#include "chips/video/pattern.h"
#include "core/machine.h"
#include "core/regions.h"
#include "input/ports.h"
#include "systems/cgenie/cgenie.h"
#include "ui/draw.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace cgenie {
namespace {

constexpr Offset VIDEO_RAM = 0x4000;
constexpr int CURSOR_CHARACTER = 127;

enum Register { H_TOTAL = 0, COLUMNS = 1, H_SYNC = 2, V_TOTAL = 4, V_ADJUST = 5, ROWS = 6, V_SYNC = 7, LAST_LINE = 9 };
enum Cursor : u8 { CURSOR_LINE = 0x0F, CURSOR_MODE = 0x60, CURSOR_HIDDEN = 0x20, CURSOR_STEADY = 0x60 };

/// Colour indexes: a text colour c is c + 1, on the television c + 17 and, for the copy, c + 33.
constexpr int TV_TEXT = 16, TV_COPY_TEXT = 32;
constexpr std::array<std::array<u8, 4>, 3> GRAPHICS_COLOURS = {{{0, 9, 7, 6}, {0, 25, 23, 22}, {0, 41, 39, 38}}};

/// A line of a cell: eight pens, four in each half, and masks with lanes of 0xFFFF where they cover what is below.
struct Dots {
    std::array<u64, 2> pens, masks;
};

/// Eight pixels, for a line of a cell at a time.
using Eight [[gnu::vector_size(16)]] = u16;

/// What a line of a cell needs, worked out once for its character row.
struct Cell {
    int x;
    const u8* glyph; ///< in text mode
    u8 byte;         ///< in graphics mode
    u64 pen, copy_pen;
    Eight pens, copy_pens;  ///< the two pens in each of eight pixels
    bool whole, copy_whole; ///< inside the area, and so for the copy
    bool cursor;
};

struct Video {
    std::array<u8, 16> registers{};
    u8 index = 0;
    int column_offset = -15, line_offset = 0;
    u8 blink = 0;
    std::array<std::array<Dots, 256>, 2> graphics{}; ///< the lines of graphics bytes, in the picture and the copy
    std::vector<Cell> row_cells;                     ///< of the character row being drawn
};

Video video;

// ---- The graphics sets, for the graphics viewer: the picture is drawn from the memories themselves.

/// The 256 characters of the ROM and the 128 of font RAM, a byte a line, the leftmost dot from bit 7.
constexpr GfxDecodeLayout character_layout = gfx_byte_characters(8, 384);

/// The graphics bytes, a byte on each of eight lines: four pixels of two bits, two dots wide, from bits 7-6 on.
constexpr GfxDecodeLayout graphics_layout = {
    .width = 8,
    .height = 8,
    .element_count = 256,
    .planes = 2,
    .plane_offsets = {0, 1},
    .x_offsets = {0, 0, 2, 2, 4, 4, 6, 6},
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * 8,
};

/// Text colour codes 0-15, 16-31 on the television and 32-47 for its copy; the graphics colours from entry 96,
/// whose twelve codes declared reach past the table's three, as the machine's list has them.
constexpr GfxDecodeEntry decode_list[] = {
    {REGION_GFX1, 0, &character_layout, 0, 48},
    {REGION_GFX2, 0, &graphics_layout, 96, 12},
};

constexpr u32 PROGRAMMABLE = 256, FONT_RAM_BYTES = 128 * 8;

/// The programmable characters as font RAM holds them when the viewer looks, which is what the picture shows.
void decode_programmable(GfxSet& set) {
    const std::span<u8> characters = memory_region(REGION_GFX1);
    if (characters.size() < (PROGRAMMABLE * 8) + FONT_RAM_BYTES) return;
    std::copy_n(&memory_region(REGION_CPU1)[FONT_RAM], FONT_RAM_BYTES, &characters[PROGRAMMABLE * 8]);
    for (u32 code = PROGRAMMABLE; code < character_layout.element_count; ++code)
        decodechar(set, code, characters, character_layout);
}

void compute_offsets() {
    const auto& r = video.registers;
    video.column_offset = r[H_SYNC] ? r[H_TOTAL] - r[H_SYNC] - 14 : -15;
    video.line_offset = std::clamp(r[V_ADJUST] + (r[V_TOTAL] - r[V_SYNC]) * (r[LAST_LINE] + 1) - 32, 0, 128);
}

bool tv_mode() { return cgenie_state.tv_mode > 0; }

/// Four dots side by side, the leftmost in the lowest lane: a lane of 1 for each set bit of a nibble, leftmost from
/// bit 3.
constexpr auto DOTS = tabulate<u64, 16>([](int pattern) {
    u64 dots = 0;
    for (int x = 0; x < 4; ++x)
        if (pattern >> (3 - x) & 1) dots |= u64{1} << 16 * x;
    return dots;
});

/// All ones in the pixels of a pattern's set dots, the leftmost from bit 7.
Eight dot_masks(u8 pattern) {
    Eight masks;
    std::memcpy(&masks, pattern_masks<1>[pattern].data(), sizeof masks);
    return masks;
}

/// Eight dots of a line from `x` on, none outside `area`.
void put_dots(u16* row, const Rect& area, int x, const Dots& dots) {
    if (x >= area.min_x && x + 7 <= area.max_x) {
        for (std::size_t half = 0; half < 2; ++half) {
            u64 mixed = dots.pens[half];
            if (dots.masks[half] != ~u64{0}) {
                u64 old;
                std::memcpy(&old, row + x + 4 * half, 8);
                mixed = (old & ~dots.masks[half]) | (mixed & dots.masks[half]);
            }
            std::memcpy(row + x + 4 * half, &mixed, 8);
        }
        return;
    }
    for (int dot = std::max(0, area.min_x - x); dot < 8 && x + dot <= area.max_x; ++dot) {
        const int lane = 16 * (dot % 4);
        if (dots.masks[std::size_t(dot / 4)] >> lane & 0xFFFF)
            row[x + dot] = u16(dots.pens[std::size_t(dot / 4)] >> lane);
    }
}

/// The graphics lines of each byte in a set of colours: four pixels two dots wide, from bits 7-6 on.
void make_graphics_dots(std::array<Dots, 256>& table, std::size_t set, bool see_through) {
    for (std::size_t pixels = 0; pixels < table.size(); ++pixels) {
        Dots& dots = table[pixels];
        dots = {};
        for (int x = 0; x < 8; ++x) {
            const int value = int(pixels) >> (6 - x / 2 * 2) & 3;
            const std::size_t half = std::size_t(x / 4);
            dots.pens[half] |= u64(u16(Machine->pens[GRAPHICS_COLOURS[set][std::size_t(value)]])) << 16 * (x % 4);
            if (value || !see_through) dots.masks[half] |= u64{0xFFFF} << 16 * (x % 4);
        }
    }
}

/// A line of a character in a pen; for the television's copy its dots alone cover what is below.
Dots text_dots(u8 pattern, u64 pen, bool copy) {
    const u64 left = DOTS[pattern >> 4], right = DOTS[pattern & 15];
    return {{left * pen, right * pen}, {copy ? left * 0xFFFF : ~u64{0}, copy ? right * 0xFFFF : ~u64{0}}};
}

void put_whole(u16* row, const Dots& dots) {
    for (std::size_t half = 0; half < 2; ++half) {
        u64 mixed = dots.pens[half];
        if (dots.masks[half] != ~u64{0}) {
            u64 old;
            std::memcpy(&old, row + 4 * half, 8);
            mixed = (old & ~dots.masks[half]) | (mixed & dots.masks[half]);
        }
        std::memcpy(row + 4 * half, &mixed, 8);
    }
}

/// The window, and on the television its copy a dot to the right over each line of it. The cursor takes the place
/// of its cell's lines, in the cell's text colour, from its first line to its last, which may lie beyond the cell's
/// row: there the rows below draw over it, and only below the window's last row does it show. Of a cell only what
/// lies on the screen has a copy, so a cell that ends left of it puts no dot into the first column.
void draw_window(Bitmap& bitmap, const Rect& area) {
    const auto& r = video.registers;
    const u8* memory = memory_region(REGION_CPU1).data();
    const u8* font = memory_region(REGION_GFX1).data();
    const bool tv = tv_mode(), graphics = cgenie_state.graphics;
    const std::array<int, 4> font_offset = cgenie_state.font_offset;
    const int columns = r[COLUMNS], rows = r[ROWS], height = r[LAST_LINE] + 1;
    const int start = r[12] << 8 | r[13], cells = rows * columns;
    if (graphics) {
        make_graphics_dots(video.graphics[0], tv ? 1 : 0, false);
        if (tv) make_graphics_dots(video.graphics[1], 2, true);
    }
    std::array<std::array<u64, 16>, 2> pens; // of the picture and of the copy
    for (std::size_t c = 0; c < 16; ++c) {
        pens[0][c] = u16(Machine->pens[c + 1 + (tv ? TV_TEXT : 0)]);
        pens[1][c] = u16(Machine->pens[c + 1 + TV_COPY_TEXT]);
    }

    // The cells of the cursor: a window longer than the memory meets its address again every 16,384 cells, and a
    // blinking cursor counts each time it is met. Its lines in the cell, as many as its character has.
    const int first_cursor = ((r[14] << 8 | r[15]) - start) & 0x3FFF;
    std::array<bool, 4> cursor_shown{}; // at each pass of the window through the memory
    if ((r[10] & CURSOR_MODE) != CURSOR_HIDDEN) {
        const bool steady = (r[10] & CURSOR_MODE) == CURSOR_STEADY;
        for (int k = first_cursor; k < cells; k += 0x4000)
            cursor_shown[std::size_t(k >> 14)] = steady || bit(++video.blink, 3);
    }
    const int cursor_top = r[10] & CURSOR_LINE, cursor_bottom = std::min(r[11] & CURSOR_LINE, cursor_top + 7);
    const u8* cursor_glyph = &font[CURSOR_CHARACTER * 8];
    const int window_lines = rows * height;
    const Rect copy_area = {area.min_x + 1, area.max_x, area.min_y, area.max_y};

    std::vector<Cell>& row_cells = video.row_cells;
    for (int row = 0; row < rows; ++row) {
        const int top = row * height + video.line_offset;
        if (top > area.max_y) break;
        row_cells.clear();
        bool has_cursor = false;
        for (int column = 0; column < columns; ++column) {
            const int x = (column + video.column_offset) * 8;
            if (x > area.max_x) break;
            if (x + 7 < area.min_x) continue;
            const int k = start + row * columns + column;
            const u8 byte = memory[VIDEO_RAM + Offset(k & 0x3FFF)];
            const int code = byte + font_offset[byte >> 6];
            const std::size_t colour = memory[COLOUR_RAM + Offset(k & 0x3FF)] & 0x0F;
            const int cell = row * columns + column;
            const bool is_cursor = ((cell - first_cursor) & 0x3FFF) == 0 && cursor_shown[std::size_t(cell >> 14)];
            has_cursor |= is_cursor;
            row_cells.push_back({
                .x = x,
                .glyph = code < 256 ? &font[code * 8] : &memory[FONT_RAM + Offset(code - 256) * 8],
                .byte = byte,
                .pen = pens[0][colour],
                .copy_pen = pens[1][colour],
                .pens = Eight{} + u16(pens[0][colour]),
                .copy_pens = Eight{} + u16(pens[1][colour]),
                .whole = x >= area.min_x && x + 7 <= area.max_x,
                .copy_whole = x >= area.min_x && x + 8 <= area.max_x,
                .cursor = is_cursor,
            });
        }
        const int lines = std::max(std::min(height, 8), has_cursor ? cursor_bottom + 1 : 0);
        for (int line = 0; line < lines; ++line) {
            const int y = top + line;
            if (y < area.min_y) continue;
            if (y > area.max_y) break;
            // Below the cell only the cursor runs on, and only where no row of the window comes to cover it.
            const bool in_cell = line < height;
            if (!in_cell && row * height + line < window_lines) continue;
            u16* pixels = bitmap.row(y);
            const bool cursor_line = has_cursor && line >= cursor_top && line <= cursor_bottom;
            const auto dots_of = [&](const Cell& cell, bool copy) -> std::optional<Dots> {
                if (cursor_line && cell.cursor)
                    return text_dots(cursor_glyph[line - cursor_top], copy ? cell.copy_pen : cell.pen, copy);
                if (line >= 8 || !in_cell) return std::nullopt;
                if (graphics) return video.graphics[copy][cell.byte];
                return text_dots(cell.glyph[line], copy ? cell.copy_pen : cell.pen, copy);
            };
            // A line of plain text, the most of any picture, takes a short way: a mask of its dots for all eight.
            const bool plain_text = line < 8 && in_cell && !graphics && !cursor_line;
            for (const Cell& cell : row_cells) {
                if (plain_text && cell.whole) {
                    const Eight shown = dot_masks(cell.glyph[line]) & cell.pens;
                    std::memcpy(pixels + cell.x, &shown, sizeof shown);
                    continue;
                }
                if (const std::optional<Dots> dots = dots_of(cell, false)) {
                    if (cell.whole)
                        put_whole(pixels + cell.x, *dots);
                    else
                        put_dots(pixels, area, cell.x, *dots);
                }
            }
            if (!tv) continue;
            for (const Cell& cell : row_cells) {
                if (plain_text && cell.copy_whole) {
                    const Eight dots = dot_masks(cell.glyph[line]);
                    Eight shown;
                    std::memcpy(&shown, pixels + cell.x + 1, sizeof shown);
                    shown = (shown & ~dots) | (cell.copy_pens & dots);
                    std::memcpy(pixels + cell.x + 1, &shown, sizeof shown);
                    continue;
                }
                if (const std::optional<Dots> dots = dots_of(cell, true)) {
                    if (cell.copy_whole)
                        put_whole(pixels + cell.x + 1, *dots);
                    else
                        put_dots(pixels, copy_area, cell.x + 1, *dots);
                }
            }
        }
    }
}

} // namespace

const std::span<const GfxDecodeEntry> graphics_sets = decode_list;

void palette_init_cgenie(std::span<u16> color_table, std::span<const u8>) {
    // clang-format off
    constexpr u8 colours[49 * 3] = {
        0x00, 0x00, 0x00,  0x3C, 0x3C, 0x3C,  0x00, 0xC0, 0xC0,  0xF0, 0x00, 0x00,  0xBC, 0xBC, 0xBC,
        0xDC, 0xDC, 0x00,  0x00, 0xE0, 0x00,  0xA8, 0x80, 0x00,  0xFC, 0xFC, 0x00,  0x00, 0x00, 0xC0,
        0x00, 0x60, 0xFC,  0xF0, 0x00, 0x98,  0x98, 0x00, 0xF0,  0x7C, 0x7C, 0x7C,  0x00, 0xFC, 0xFC,
        0xE8, 0x00, 0xE8,  0xFC, 0xFC, 0xFC,  0x6E, 0x6E, 0x6E,  0x50, 0xB0, 0xB0,  0xC8, 0x50, 0x50,
        0xAE, 0xAE, 0xAE,  0xBE, 0xBE, 0x50,  0x50, 0xC0, 0x50,  0xA4, 0x90, 0x50,  0xCE, 0xCE, 0x50,
        0x50, 0x50, 0xB0,  0x50, 0x80, 0xCE,  0xC8, 0x50, 0x9C,  0x9C, 0x50, 0xC8,  0x8E, 0x8E, 0x8E,
        0x50, 0xCE, 0xCE,  0xC4, 0x50, 0xC4,  0xCE, 0xCE, 0xCE,  0x7E, 0x7E, 0x7E,  0x60, 0xC0, 0xC0,
        0xD8, 0x60, 0x60,  0xBE, 0xBE, 0xBE,  0xCE, 0xCE, 0x60,  0x60, 0xD0, 0x60,  0xB4, 0xA0, 0x60,
        0xDE, 0xDE, 0x60,  0x60, 0x60, 0xC0,  0x60, 0x90, 0xDE,  0xD8, 0x60, 0xAC,  0xAC, 0x60, 0xD8,
        0x9E, 0x9E, 0x9E,  0x60, 0xDE, 0xDE,  0xD4, 0x60, 0xD4,  0xDE, 0xDE, 0xDE,
    };
    // clang-format on
    palette_set_colors(0, colours);
    for (std::size_t k = 0; k < 48 && 2 * k + 1 < color_table.size(); ++k) {
        color_table[2 * k] = 0;
        color_table[2 * k + 1] = u16(k + 1);
    }
    constexpr u16 graphics[12] = {0, 9, 7, 6, 0, 25, 23, 22, 0, 41, 39, 38};
    for (std::size_t i = 0; i < 12 && 96 + i < color_table.size(); ++i) color_table[96 + i] = graphics[i];
}

void cgenie_set_background(u8 port_ff) {
    if (port_ff & BACKGROUND_MAGENTA) return palette_set_color(0, 0x70, 0x00, 0x70);
    if (tv_mode()) return palette_set_color(0, 0x0F, 0x0F, 0x0F);
    constexpr std::array<std::array<u8, 3>, 4> backgrounds = {
        {{0x00, 0x00, 0x00}, {0x70, 0x28, 0x20}, {0x28, 0x70, 0x20}, {0x48, 0x48, 0x48}}};
    const auto& [red, green, blue] = backgrounds[port_ff >> 6];
    palette_set_color(0, red, green, blue);
}

u8 cgenie_index_r(Offset) { return video.index; }
void cgenie_index_w(Offset, u8 data) { video.index = data & 0x0F; }
u8 cgenie_register_r(Offset) { return video.registers[video.index]; }

void cgenie_register_w(Offset, u8 data) {
    constexpr std::array<u8, 16> MASKS = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0x0F, 0xFF, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF};
    video.registers[video.index] = data & MASKS[video.index];
    compute_offsets();
}

u8 cgenie_colorram_r(Offset offset) { return memory_region(REGION_CPU1)[COLOUR_RAM + offset] | 0xF0; }
void cgenie_colorram_w(Offset offset, u8 data) { memory_region(REGION_CPU1)[COLOUR_RAM + offset] = data & 0x0F; }

bool video_start_cgenie() {
    video = {};
    compute_offsets();
    if (GfxSet* characters = Machine->gfx_sets[0]) characters->prepare = decode_programmable;
    return true;
}

void video_reset_cgenie() { cgenie_state.tv_mode = -1; }

/// A change of the display switch takes effect here, and gives the background its colour on the new display.
void cgenie_frame_interrupt() {
    const int tv = readinputport(SWITCH_PORT) & TV_SET;
    if (tv == cgenie_state.tv_mode) return;
    cgenie_state.tv_mode = tv;
    const u8 latch = cgenie_state.port_ff;
    cgenie_state.port_ff ^= BACKGROUND_MAGENTA;
    cgenie_port_ff_w(0, latch);
}

void video_update_cgenie(Bitmap& bitmap, const Rect& clip) {
    const Rect area = clip & Rect::sized(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    fillbitmap(bitmap, Machine->pens[0], area);
    if (video.registers[ROWS] && video.registers[COLUMNS]) {
        draw_window(bitmap, area);
    }

    CgenieState& state = cgenie_state;
    if (state.frame_time > 0) {
        ui_text(bitmap, state.frame_message, 2, SCREEN_HEIGHT - 1 - 9);
        --state.frame_time;
    }
}

} // namespace cgenie
