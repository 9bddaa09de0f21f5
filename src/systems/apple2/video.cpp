// The Apple II's screen: 40- and 80-column text, low resolution, high resolution with its artifact colours and
// double high resolution, each also mixed with four lines of text below. Every line is drawn from RAM as it is
// when its part of the screen is updated, through tables of the pens that each byte gives.
#include "systems/apple2/apple2.h"

#include "base/rect.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/timer.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace apple2 {
namespace {

constexpr int WIDTH = 560, HEIGHT = 192, MIXED_TEXT_LINE = 160;
constexpr int COLUMNS = 40, GLYPH_BITS = 7, CELL_LINES = 8;

constexpr Rgb COLORS[16] = {
    make_rgb(0, 0, 0),     make_rgb(227, 30, 96),   make_rgb(96, 78, 189),   make_rgb(255, 68, 253),
    make_rgb(0, 163, 96),  make_rgb(156, 156, 156), make_rgb(20, 207, 253),  make_rgb(208, 195, 255),
    make_rgb(96, 114, 3),  make_rgb(255, 106, 60),  make_rgb(156, 156, 156), make_rgb(255, 160, 208),
    make_rgb(20, 245, 60), make_rgb(208, 221, 141), make_rgb(114, 255, 208), make_rgb(255, 255, 255),
};
constexpr u8 BLACK = 0, WHITE = 15;
/// The two colour codes of text: the pens of an unlit and a lit dot of the ROM.
constexpr u8 TEXT_PENS[2][2] = {{WHITE, BLACK}, {BLACK, WHITE}};
constexpr u8 DHIRES_COLORS[16] = {0, 1, 8, 9, 4, 5, 12, 13, 2, 3, 10, 11, 6, 7, 14, 15};

/// The row of memory that holds a line of characters: the Apple's interleave.
constexpr u32 text_offset(int column, int row) { return (row % 8) * 128 + (row / 8 % 4) * 40 + column; }

/// The colour of each high-resolution dot, from its three-dot window and the parity of its column; the second half
/// is for bytes with the palette bit set.
std::array<u8, 32> hires_colors(int colors) {
    constexpr u8 BASE[8] = {0, 3, 12, 15, 0, 6, 9, 15};
    std::array<u8, 32> table{};
    for (int i = 0; i < 8; ++i) {
        const bool left = i & 1, pixel = i & 2, right = i & 4;
        const int even = pixel ? (left || right ? 3 : 1) : (left && right ? 2 : 0);
        const int odd = pixel ? (left || right ? 3 : 2) : (left && right ? 1 : 0);
        table[i] = BASE[even % colors];
        table[16 + i] = BASE[(even + 4) % colors];
        table[8 + i] = BASE[odd % colors];
        table[24 + i] = BASE[(odd + 4) % colors];
    }
    return table;
}

struct Screen {
    u32 hidden = 0;            // the switches that this model's video does not have
    bool apple2_layout = true; // characters of 256 with their first dot in bit 6, or of 1,024 with it in bit 0
    int characters = 256;
    // The pens that a byte of the character ROM gives, for each colour code, wide and narrow.
    std::vector<u16> text40, text80;
    // High resolution: by byte, the neighbouring dots and the column's parity. Double: by seven dots, the
    // neighbouring dots and the column modulo 4.
    std::vector<u16> hires, dhires;
    std::array<u16, 16> pens{};
};

Screen screen;

void build_tables(u32 hidden, int hires_color_count, bool apple2_layout) {
    screen = {.hidden = hidden, .apple2_layout = apple2_layout, .characters = apple2_layout ? 256 : 1024};
    for (int i = 0; i < 16; ++i) screen.pens[i] = u16(Machine->pens[i]);
    const auto pen = [&](int color) { return screen.pens[color]; };

    screen.text40.resize(2 * 256 * 14);
    screen.text80.resize(2 * 256 * 7);
    for (int code = 0; code < 2; ++code)
        for (int dots = 0; dots < 256; ++dots)
            for (int k = 0; k < GLYPH_BITS; ++k) {
                const bool lit = apple2_layout ? (dots >> (6 - k)) & 1 : (dots >> k) & 1;
                const u16 p = pen(TEXT_PENS[code][lit]);
                const std::size_t cell = code * 256 + dots;
                screen.text40[cell * 14 + 2 * k] = screen.text40[cell * 14 + 2 * k + 1] = p;
                screen.text80[cell * 7 + k] = p;
            }

    const std::array<u8, 32> colors = hires_colors(hires_color_count);
    screen.hires.resize(2048 * 14);
    for (int index = 0; index < 2048; ++index) {
        const int parity = index & 1, right = index >> 1 & 1, left = index >> 2 & 1, q = index >> 3;
        const u32 w = u32(left) << 6 | u32(q & 0x7F) << 7 | u32(right) << 14;
        for (int k = 0; k < GLYPH_BITS; ++k) {
            const int window = int(w >> (6 + k)) & 7;
            const u16 p = pen(colors[(q & 0x80 ? 16 : 0) + window + 8 * ((parity + k) & 1)]);
            screen.hires[index * 14 + 2 * k] = screen.hires[index * 14 + 2 * k + 1] = p;
        }
    }
    screen.dhires.resize(4096 * 7);
    for (int index = 0; index < 4096; ++index) {
        const int q = index & 0x7F, left = index >> 7 & 1, right = index >> 8 & 3, column = index >> 10;
        const u32 w = u32(left) << 6 | u32(q) << 7 | u32(right) << 14;
        for (int k = 0; k < GLYPH_BITS; ++k) {
            const int nibble = int(w >> (6 + k)) & 15;
            const int turn = ((2 - 7 * column - k) % 4 + 4) % 4;
            const int rotated = (nibble >> turn | nibble << (4 - turn)) & 15;
            screen.dhires[index * 7 + k] = pen(DHIRES_COLORS[rotated]);
        }
    }
}

struct Mode {
    const u8* ram; // both halves, which every offset that the video forms stays within
    u32 switches;
    bool page2;
    bool flash;
    std::span<const u8> font;
};

/// The ROM byte and colour code of a character's dots on one of its lines.
const u16* glyph(const Mode& mode, u8 ch, int line, const std::vector<u16>& table, int width) {
    int code = ch, color = 0;
    if (mode.switches & ALTCHARSET)
        code = ch + 512;
    else if (mode.flash && ch >= 0x40 && ch <= 0x7F)
        color = 1;
    const std::size_t at = std::size_t(code % screen.characters) * CELL_LINES + line;
    const u8 dots = at < mode.font.size() ? mode.font[at] : 0;
    return &table[(std::size_t(color) * 256 + dots) * width];
}

void draw_text(u16* out, const Mode& mode, int y) {
    const u32 page = mode.page2 ? 0x0800 : 0x0400;
    const int row = y / CELL_LINES, line = y % CELL_LINES;
    if (mode.switches & COL80) {
        for (int c = 0; c < 2 * COLUMNS; ++c) {
            const u8 ch = mode.ram[page + text_offset(c / 2, row) + (c % 2 == 0 ? AUX : 0)];
            std::memcpy(out + 7 * c, glyph(mode, ch, line, screen.text80, 7), 7 * sizeof(u16));
        }
    } else {
        for (int c = 0; c < COLUMNS; ++c)
            std::memcpy(out + 14 * c, glyph(mode, mode.ram[page + text_offset(c, row)], line, screen.text40, 14),
                        14 * sizeof(u16));
    }
}

/// A block's upper half has the colour of the low four bits, its lower half that of the high four.
void draw_lores(u16* out, const Mode& mode, int y) {
    const u32 page = mode.page2 ? 0x0800 : 0x0400;
    const int row = y / CELL_LINES;
    for (int c = 0; c < COLUMNS; ++c) {
        const u8 blocks = mode.ram[page + text_offset(c, row)];
        std::fill_n(out + 14 * c, 14, screen.pens[y % CELL_LINES < 4 ? blocks & 15 : blocks >> 4]);
    }
}

void draw_hires(u16* out, const Mode& mode, int y) {
    const u32 page = (mode.page2 ? 0x4000 : 0x2000) + text_offset(0, y / CELL_LINES) + (y % CELL_LINES) * 1024;
    std::array<u8, 2 * COLUMNS + 2> bytes{}; // a zero byte at each end
    const bool double_width = (mode.switches & DHIRES) && (mode.switches & COL80);
    if (double_width) {
        for (int c = 0; c < COLUMNS; ++c) {
            bytes[1 + 2 * c] = mode.ram[AUX + page + c];
            bytes[2 + 2 * c] = mode.ram[page + c];
        }
        for (int j = 0; j < 2 * COLUMNS; ++j) {
            const int index =
                (bytes[j + 1] & 0x7F) | (bytes[j] >> 6 & 1) << 7 | (bytes[j + 2] & 3) << 8 | (j & 3) << 10;
            std::memcpy(out + 7 * j, &screen.dhires[std::size_t(index) * 7], 7 * sizeof(u16));
        }
    } else {
        for (int c = 0; c < COLUMNS; ++c) bytes[1 + c] = mode.ram[page + c];
        for (int j = 0; j < COLUMNS; ++j) {
            const int index = bytes[j + 1] << 3 | (bytes[j] >> 6 & 1) << 2 | (bytes[j + 2] & 1) << 1 | (j & 1);
            std::memcpy(out + 14 * j, &screen.hires[std::size_t(index) * 14], 14 * sizeof(u16));
        }
    }
}

bool start(u32 hidden, int hires_color_count, bool apple2_layout) {
    build_tables(hidden, hires_color_count, apple2_layout);
    return true;
}

} // namespace

void apple2_palette_init(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, COLORS);
    constexpr u16 TABLE[4] = {WHITE, BLACK, BLACK, WHITE};
    std::copy_n(TABLE, std::min<std::size_t>(4, color_table.size()), color_table.begin());
}

bool video_start_apple2() { return start(COL80 | ALTCHARSET | DHIRES, 4, true); }
bool video_start_apple2p() { return start(COL80 | ALTCHARSET | DHIRES, 8, true); }
bool video_start_apple2e() { return start(0, 8, false); }

void video_update_apple2(Bitmap& bitmap, const Rect& clip) {
    u32 switches = apple2_state.a2 & ~screen.hidden;
    if (switches & STORE80) switches &= ~PAGE2;
    if (apple2_state.ram.size() < 2 * AUX) return;
    const Mode mode = {.ram = apple2_state.ram.data(),
                       .switches = switches,
                       .page2 = (switches & PAGE2) != 0,
                       .flash = (static_cast<s64>(2 * timer_get_time()) & 1) != 0,
                       .font = memory_region(REGION_GFX1)};
    const int first_x = std::max(clip.min_x, 0), last_x = std::min(clip.max_x, WIDTH - 1);
    if (first_x > last_x) return;
    // A line that is not drawn whole goes through a buffer first.
    const bool whole = first_x == 0 && last_x == WIDTH - 1;
    std::array<u16, WIDTH> line{};
    for (int y = std::max(clip.min_y, 0); y <= std::min(clip.max_y, HEIGHT - 1); ++y) {
        u16* const out = whole ? bitmap.row(y) : line.data();
        if ((switches & TEXT) || ((switches & MIXED) && y >= MIXED_TEXT_LINE))
            draw_text(out, mode, y);
        else if (switches & HIRES)
            draw_hires(out, mode, y);
        else
            draw_lores(out, mode, y);
        if (!whole) std::copy(line.begin() + first_x, line.begin() + last_x + 1, bitmap.row(y) + first_x);
    }
}

} // namespace apple2
