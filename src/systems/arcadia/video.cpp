// The Arcadia's video chip: rows of 16 characters from its own glyphs, block graphics or eight of the program's,
// drawn a row at a time, and four sprites drawn over the finished frame with their collisions.
#include "core/machine.h"
#include "core/memory.h"
#include "cpu/s2650/s2650.h"
#include "input/ports.h"
#include "systems/arcadia/machine.h"
#include "video/generic.h"
#include "video/palette.h"

#include <algorithm>

namespace arcadia {
namespace {

constexpr int LINES = 262, WIDTH = 192, MAP_BYTES = WIDTH / 8, VSYNC_LINE = 216, AXIS_DELAY = 10;

enum Register : Offset {
    SPRITE_POSITIONS = 0x0F0,
    FIRST_LINE = 0x0FC,
    PITCH = 0x0FD,
    SOUND_CONTROL = 0x0FE,
    ROW = 0x0FF,
    INPUTS = 0x100,
    SPRITE_SHAPES = 0x180,
    MODES = 0x1F8,
    COLORS = 0x1F9,
    SPRITE_COLORS_23 = 0x1FA,
    SPRITE_COLORS_01 = 0x1FB,
    BACKGROUND_COLLISIONS = 0x1FC,
    SPRITE_COLLISIONS = 0x1FD,
    PADDLE_1 = 0x1FE,
    PADDLE_2 = 0x1FF,
    LOWER_ROWS = 0x200,
};
constexpr u8 BLOCKS_AT_START = 0x80, ROWS_26 = 0x40, MULTICOLOUR = 0x80, SINGLE_HEIGHT = 0x80, AXIS = 0x40;
constexpr int USER_GLYPHS = 56;

using Glyph = std::array<u8, 8>;

/// Glyphs 16 to 55 are letters and figures with an empty top row.
constexpr Glyph lettered(std::array<u8, 7> rows) {
    Glyph glyph{};
    std::copy(rows.begin(), rows.end(), glyph.begin() + 1);
    return glyph;
}

// clang-format off
constexpr Glyph fixed_glyphs[USER_GLYPHS] = {
    {}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}, {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},
    {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},
    {0xFF, 0xFF, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03}, {0xFF, 0xFF, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},
    {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFF, 0xFF}, {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0xFF, 0xFF},
    {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF}, {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF},
    {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80}, {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01},
    lettered({0x1C, 0x22, 0x26, 0x2A, 0x32, 0x22, 0x1C}), // 0
    lettered({0x08, 0x18, 0x08, 0x08, 0x08, 0x08, 0x1C}),
    lettered({0x1C, 0x22, 0x02, 0x0C, 0x10, 0x20, 0x3E}),
    lettered({0x3E, 0x02, 0x04, 0x0C, 0x02, 0x22, 0x1C}),
    lettered({0x04, 0x0C, 0x14, 0x24, 0x3E, 0x04, 0x04}),
    lettered({0x3E, 0x20, 0x3C, 0x02, 0x02, 0x22, 0x1C}),
    lettered({0x0C, 0x10, 0x20, 0x3C, 0x22, 0x22, 0x1C}),
    lettered({0x7C, 0x02, 0x04, 0x08, 0x10, 0x10, 0x10}),
    lettered({0x1C, 0x22, 0x22, 0x1C, 0x22, 0x22, 0x1C}),
    lettered({0x1C, 0x22, 0x22, 0x3E, 0x02, 0x04, 0x18}), // 9
    lettered({0x08, 0x14, 0x22, 0x22, 0x3E, 0x22, 0x22}), // A
    lettered({0x3C, 0x22, 0x22, 0x3C, 0x22, 0x22, 0x3C}),
    lettered({0x1C, 0x22, 0x20, 0x20, 0x20, 0x22, 0x1C}),
    lettered({0x3C, 0x22, 0x22, 0x22, 0x22, 0x22, 0x3C}),
    lettered({0x3E, 0x20, 0x20, 0x3C, 0x20, 0x20, 0x3E}),
    lettered({0x3E, 0x20, 0x20, 0x3C, 0x20, 0x20, 0x20}),
    lettered({0x1E, 0x20, 0x20, 0x20, 0x26, 0x22, 0x1E}),
    lettered({0x22, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x22}),
    lettered({0x1C, 0x08, 0x08, 0x08, 0x08, 0x08, 0x1C}),
    lettered({0x02, 0x02, 0x02, 0x02, 0x02, 0x22, 0x1C}),
    lettered({0x22, 0x24, 0x28, 0x30, 0x28, 0x24, 0x22}), // K
    lettered({0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x3E}),
    lettered({0x22, 0x36, 0x2A, 0x2A, 0x22, 0x22, 0x22}),
    lettered({0x22, 0x22, 0x32, 0x2A, 0x26, 0x22, 0x22}),
    lettered({0x1C, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C}),
    lettered({0x3C, 0x22, 0x22, 0x3C, 0x20, 0x20, 0x20}),
    lettered({0x1C, 0x22, 0x22, 0x22, 0x2A, 0x24, 0x1A}),
    lettered({0x3C, 0x22, 0x22, 0x3C, 0x28, 0x24, 0x22}),
    lettered({0x1C, 0x22, 0x20, 0x1C, 0x02, 0x22, 0x1C}),
    lettered({0x3E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}),
    lettered({0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C}), // U
    lettered({0x22, 0x22, 0x22, 0x22, 0x22, 0x14, 0x08}),
    lettered({0x22, 0x22, 0x22, 0x2A, 0x2A, 0x36, 0x22}),
    lettered({0x22, 0x22, 0x14, 0x08, 0x14, 0x22, 0x22}),
    lettered({0x22, 0x22, 0x14, 0x08, 0x08, 0x08, 0x08}),
    lettered({0x3E, 0x02, 0x04, 0x08, 0x10, 0x20, 0x3E}), // Z
    lettered({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08}), // .
    lettered({0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x10}), // ,
    lettered({0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00}), // +
    lettered({0x08, 0x1E, 0x28, 0x1C, 0x0A, 0x3C, 0x08}), // $
};
// clang-format on

/// Code c: three columns of the upper half from bits 0-2, of the lower half from bits 3-5.
constexpr std::array<Glyph, 64> block_glyphs = [] {
    std::array<Glyph, 64> glyphs{};
    // The columns are 3, 3 and 2 pixels wide. Code 0x21 has 1 in its low three bits and 4 in the
    // next three, so its upper rows are 0x03 and its lower rows 0xE0.
    const auto half = [](int bits) {
        return u8((bits & 4 ? 0xE0 : 0) | (bits & 2 ? 0x1C : 0) | (bits & 1 ? 0x03 : 0));
    };
    for (int c = 0; c < 64; ++c) {
        for (int row = 0; row < 8; ++row) glyphs[c][row] = half(row < 4 ? c & 7 : c >> 3 & 7);
    }
    return glyphs;
}();

// Each bit of an entry number switches one component off: bit 0 blue, bit 1 red, bit 2 green.
// Entry 0 is white, 5 leaves red, 7 is black.
constexpr Rgb colors[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

struct Chip {
    std::array<u8, 0x300> reg{};
    int line = 0;
    int row = 0;
    int ypos = 255;
    int xpos = 0;
    bool double_height = true, rows_26 = false, blocks_at_start = false, multicolour = false;
    bool axis = false;
    int axis_delay = 0;
    // One bit a pixel, the leftmost in bit 7 of byte 0; sprites are not entered here.
    std::array<std::array<u8, MAP_BYTES + 1>, LINES> line_map{}; ///< the characters' lit pixels
} chip;

u16 pen(int entry) { return u16(Machine->pens[entry & 7]); }

void clear_line(int line, u16 background) {
    // Bitmap and map are cleared together; a map left from the last frame would report collisions
    // with characters no longer there.
    std::fill_n(tmpbitmap.row(line), WIDTH, background);
    chip.line_map[line].fill(0);
}

const u8* glyph_rows(bool blocks, int code) {
    const int glyph = code & 0x3F;
    if (blocks) return block_glyphs[glyph].data();
    // Codes 56 to 63 take eight bytes each from the program's memory at 0x180. The first four are
    // the same bytes as the shapes of sprites 0 to 3, so a change to one shows in the other.
    if (glyph >= USER_GLYPHS) return &chip.reg[SPRITE_SHAPES + 8 * (glyph - USER_GLYPHS)];
    return fixed_glyphs[glyph].data();
}

void draw_character_row(const u8* codes, u16 background) {
    // The rows are found once: each store into the line map may reach any byte, the bitmap's and the chip's too, and
    // would have them read anew for every row of every character.
    const bool double_height = chip.double_height;
    const int first = chip.line, lines = std::min(double_height ? 16 : 8, LINES - first);
    std::array<u16*, 16> pixel_rows{};
    for (int k = 0; k < lines; ++k) {
        clear_line(first + k, background);
        pixel_rows[k] = tmpbitmap.row(first + k);
    }
    std::array<u8, MAP_BYTES + 1>* const maps = &chip.line_map[first];
    bool blocks = chip.blocks_at_start;
    for (int i = 0; i < 16; ++i) {
        const u8 code = codes[i];
        // Code 0x40 selects the chip's own glyphs and 0xC0 the blocks, from this character to the
        // end of the row; the next row starts from blocks_at_start again. Glyph 0 is empty in both
        // sets, so the switch itself shows only background.
        if ((code & 0x3F) == 0 && (code & 0x40)) blocks = code & 0x80;
        const u8* rows = glyph_rows(blocks, code);
        u16 foreground = 0, back = background;
        if (chip.multicolour) {
            foreground = pen(chip.reg[code & 0x40 ? COLORS : MODES] >> 3 & 7);
            back = pen(chip.reg[code & 0x80 ? COLORS : MODES] & 7);
        } else {
            // Code bits 6 and 7 become bits 1 and 2 of the colour, and bit 3 of COLORS becomes bit
            // 0: code 0x81 with that bit clear gives entry 4.
            foreground = pen((chip.reg[COLORS] >> 3 & 1) | (code >> 5 & 6));
        }
        const int x = chip.xpos + 32 + 8 * i, column = x / 8, shift = x % 8;
        for (int k = 0; k < lines; ++k) {
            const u8 bits = rows[double_height ? k / 2 : k];
            u16* pixels = pixel_rows[k] + x;
            for (int b = 0; b < 8; ++b) pixels[b] = bits >> (7 - b) & 1 ? foreground : back;
            // A scrolled character straddles two map bytes: shift 3 splits 0xFF into 0x1F and
            // 0xE0. The bits are OR-ed in because neighbouring characters then share a byte.
            maps[k][column] |= u8(bits >> shift);
            maps[k][column + 1] |= u8(bits << (8 - shift));
        }
    }
}

struct Sprite {
    int x, y;
    bool single;
    int color;
};

Sprite sprite(int n) {
    const u8 colors_of_pair = chip.reg[n < 2 ? SPRITE_COLORS_01 : SPRITE_COLORS_23];
    const bool even = n % 2 == 0;
    // Two sprites share a colour byte: the even one has bits 3 to 5 and size bit 7, the odd one
    // bits 0 to 2 and size bit 6. A horizontal byte of 43 gives x 0, the left edge of unscrolled
    // characters; a larger vertical byte places the sprite higher.
    return {chip.reg[SPRITE_POSITIONS + 2 * n + 1] - 43, 256 - chip.reg[SPRITE_POSITIONS + 2 * n],
            bool(colors_of_pair & (even ? 0x80 : 0x40)), even ? colors_of_pair >> 3 & 7 : colors_of_pair & 7};
}

/// Rows beyond the last line are neither drawn nor tested.
void draw_sprites() {
    // A set bit means no collision. Bits are set here and cleared on a hit, in the array itself,
    // because the processor reads these two registers through a bank.
    chip.reg[BACKGROUND_COLLISIONS] |= 0x0F;
    chip.reg[SPRITE_COLLISIONS] |= 0x3F;
    for (int n = 0; n < 4; ++n) {
        const Sprite s = sprite(n);
        // These limits keep left between 1 and 183, so the eight pixels end at 190 at the latest,
        // within the 192 of a line, and both map bytes exist.
        if (s.y <= 0 || s.y >= 254 || s.x <= -32 || s.x > 151) continue;
        const u16 color = pen(s.color);
        const int left = s.x + 32, step = s.single ? 1 : 2;
        for (int j = 0; j < 8; ++j) {
            const u8 shape = chip.reg[SPRITE_SHAPES + 8 * n + j];
            const int first = s.y + step * j;
            if (first >= LINES) break;
            const std::array<u8, MAP_BYTES + 1>& map = chip.line_map[first];
            const int characters = map[left / 8] << 8 | map[left / 8 + 1];
            // Shape and characters are compared in a 16-bit window that starts on a byte boundary.
            // At left 35 it covers bytes 4 and 5, and shape 0x80 becomes 0x1000, which is pixel
            // 35. Sprites drawn earlier do not count, being absent from the map.
            if ((characters & (shape << 8 >> (left % 8))) != 0) chip.reg[BACKGROUND_COLLISIONS] &= u8(~(1 << n));
            for (int line = first; line < std::min(first + step, LINES); ++line) {
                u16* pixels = tmpbitmap.row(line) + left;
                for (int b = 0; b < 8; ++b) {
                    if (shape >> (7 - b) & 1) pixels[b] = color;
                }
            }
        }
    }
    constexpr std::array<std::array<int, 2>, 6> pairs = {{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
    for (int p = 0; p < 6; ++p) {
        const int a = pairs[p][0], b = pairs[p][1];
        const Sprite sa = sprite(a), sb = sprite(b);
        const int dx = sb.x - sa.x;
        if (dx <= -8 || dx >= 8) continue;
        for (int i = 0; i < 8; ++i) {
            const int row_b = sa.y + i - sb.y;
            if (row_b < 0 || row_b >= 8) continue;
            const u8 shape_a = chip.reg[SPRITE_SHAPES + 8 * a + i], shape_b = chip.reg[SPRITE_SHAPES + 8 * b + row_b];
            // The shape further right is shifted into the other's columns: with dx 3, the leftmost
            // pixel of b, bit 7, meets bit 4 of a.
            if ((dx >= 0 ? shape_a & shape_b >> dx : shape_a >> -dx & shape_b) != 0) {
                chip.reg[SPRITE_COLLISIONS] &= u8(~(1 << p));
                break;
            }
        }
    }
}

/// Each stick is a pair of switches on the selected axis: the first gives one end, the second the other and wins.
u8 stick(int middle, int first_bit, int first_value, int second_bit, int second_value) {
    const u16 directions = readinputport(9);
    int value = middle;
    if (directions >> first_bit & 1) value = first_value;
    if (directions >> second_bit & 1) value = second_value;
    return u8(value);
}

} // namespace

u8 arcadia_video_r(Offset offset) {
    offset %= 0x300;
    switch (offset) {
    case ROW: return u8(0xF0 | chip.row);
    case PADDLE_1: return chip.axis ? stick(128, 4, 0, 5, 255) : stick(128, 6, 255, 7, 0);
    case PADDLE_2: return chip.axis ? stick(111, 0, 0, 1, 255) : stick(111, 2, 255, 3, 0);
    default: break;
    }
    if (offset >= INPUTS && offset <= INPUTS + 8) {
        // Offsets 0x100 to 0x107 are ports 1 to 8, the keypads, with ones in the upper four bits;
        // 0x108 is port 0, the console keys, returned as they are.
        const int port = offset == INPUTS + 8 ? 0 : int(offset - INPUTS) + 1;
        return u8(readinputport(port) | (port != 0 ? 0xF0 : 0));
    }
    return chip.reg[offset];
}

void arcadia_video_w(Offset offset, u8 data) {
    offset %= 0x300;
    // The byte is kept whatever the register, since colours are looked up in reg when drawn; the
    // cases take out what is also needed in another form.
    chip.reg[offset] = data;
    switch (offset) {
    case FIRST_LINE: chip.ypos = 255 - data; return;
    case PITCH:
        arcadia_soundport_w(1, data);
        chip.multicolour = data & MULTICOLOUR;
        return;
    case SOUND_CONTROL:
        arcadia_soundport_w(2, data);
        chip.xpos = data >> 5;
        return;
    case MODES:
        chip.rows_26 = data & ROWS_26;
        chip.blocks_at_start = data & BLOCKS_AT_START;
        return;
    case COLORS:
        chip.double_height = !(data & SINGLE_HEIGHT);
        // The new axis bit is held back: ten lines count the delay down and the eleventh takes it
        // over. Until then the paddle registers answer for the old axis. Another write restarts
        // the count.
        chip.axis_delay = AXIS_DELAY;
        return;
    default: return;
    }
}

u8 arcadia_vsync_r(Offset) { return chip.line >= VSYNC_LINE ? 0x80 : 0; }

void arcadia_video_line() {
    if (chip.axis_delay > 0)
        --chip.axis_delay;
    else
        chip.axis = chip.reg[COLORS] & AXIS;
    chip.line = (chip.line + 1) % LINES;
    const u16 background = pen(chip.reg[COLORS] & 7);
    const int height = chip.double_height ? 16 : 8, d = chip.line - chip.ypos;
    if (d < 0) {
        clear_line(chip.line, background);
    } else if (const int row = d / height; row <= 12) {
        chip.row = row;
        // The row is drawn ahead in full on its first line, so codes changed after that show only
        // in the next frame.
        if (d % height == 0) draw_character_row(&chip.reg[16 * row], background);
    } else if (chip.rows_26 && row <= 25) {
        chip.row = row - 13;
        if (d % height == 0) draw_character_row(&chip.reg[LOWER_ROWS + 16 * (row - 13)], background);
    } else {
        chip.row = 13;
        clear_line(chip.line, background);
    }
    // Sprites come last because drawing a character row clears its lines and would wipe them out.
    if (chip.line == LINES - 1) draw_sprites();
}

void palette_init_arcadia(std::span<u16>, std::span<const u8>) { palette_set_colors(0, colors); }

/// The chip keeps its registers over a reset; only a new run starts them afresh.
bool video_start_arcadia() {
    chip = {};
    cpu_setbank(UPPER_ROWS_BANK, chip.reg);
    cpu_setbank(SHAPES_BANK, chip.reg, SHAPES_BANK_START);
    cpu_setbank(LOWER_ROWS_BANK, chip.reg, LOWER_ROWS);
    return video_start_generic_bitmapped();
}

} // namespace arcadia
