// The Odyssey 2's video chip: a register file from which the whole picture is composed once a frame (a grid, twelve
// characters, four quads of four and four sprites) with the collisions between the kinds of object, and the line
// counter that raises the frame's interrupt.
#include "base/bits.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/timer.h"
#include "systems/odyssey2/odyssey2.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace odyssey2 {
namespace {

constexpr int WIDTH = 320, HEIGHT = 300;
constexpr int INTERRUPT_LINE = 252, FIRST_BLANK_LINE = 241, LAST_BLANK_LINE = 259;
constexpr int LATE_IN_LINE = 15; ///< CPU cycles into the line

enum Register : Offset {
    SPRITES = 0x00,
    CHARACTERS = 0x10,
    QUADS = 0x40,
    SPRITE_SHAPES = 0x80,
    CONTROL = 0xA0,
    STATUS = 0xA1,
    COLLISIONS = 0xA2,
    COLORS = 0xA3,
    LINE_COUNTER = 0xA4,
    HORIZONTAL_POSITION = 0xA5,
    SOUND_FIRST = 0xA7,
    SOUND_CONTROL = 0xAA,
    HORIZONTAL_GRID = 0xC0,
    HORIZONTAL_GRID_ROW_8 = 0xD0,
    VERTICAL_GRID = 0xE0,
};

// Bits of the control register, the status and the colours
constexpr u8 GRID_ON = 0x08, FOREGROUND_ON = 0x20, WIDE_SEGMENTS = 0x80;
constexpr u8 STATUS_LATE = 0x01, STATUS_BLANK = 0x08;
constexpr u8 GRID_BRIGHT = 0x40;

// Each kind of object's bit in the collision map. Nothing sets 0x40.
constexpr u8 VERTICAL_GRID_BIT = 0x10, HORIZONTAL_GRID_BIT = 0x20, CHARACTER_BIT = 0x80;

constexpr int OBJECT_PENS = 16;
constexpr u8 SPRITE_DOUBLE = 0x04;

/// The built-in glyphs, one byte a row with bit 7 leftmost; each eighth row is empty.
// clang-format off
constexpr u8 o2_shape[512] = {
    0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00,  0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00, // 00 01
    0x3C, 0x66, 0x0C, 0x18, 0x30, 0x60, 0x7E, 0x00,  0x7C, 0xC6, 0x06, 0x3C, 0x06, 0xC6, 0x7C, 0x00, // 02 03
    0xCC, 0xCC, 0xCC, 0xFE, 0x0C, 0x0C, 0x0C, 0x00,  0xFE, 0xC0, 0xC0, 0x7C, 0x06, 0xC6, 0x7C, 0x00, // 04 05
    0x7C, 0xC6, 0xC0, 0xFC, 0xC6, 0xC6, 0x7C, 0x00,  0xFE, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x00, // 06 07
    0x7C, 0xC6, 0xC6, 0x7C, 0xC6, 0xC6, 0x7C, 0x00,  0x7C, 0xC6, 0xC6, 0x7E, 0x06, 0xC6, 0x7C, 0x00, // 08 09
    0x00, 0x18, 0x18, 0x00, 0x18, 0x18, 0x00, 0x00,  0x18, 0x7E, 0x58, 0x7E, 0x58, 0x7E, 0x18, 0x00, // 0A 0B
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  0x3C, 0x66, 0x0C, 0x18, 0x18, 0x00, 0x18, 0x00, // 0C 0D
    0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFE, 0x00,  0xFC, 0xC6, 0xC6, 0xFC, 0xC0, 0xC0, 0xC0, 0x00, // 0E 0F
    0x00, 0x18, 0x18, 0x7E, 0x18, 0x18, 0x00, 0x00,  0xC6, 0xC6, 0xC6, 0xD6, 0xFE, 0xEE, 0xC6, 0x00, // 10 11
    0xFE, 0xC0, 0xC0, 0xF8, 0xC0, 0xC0, 0xFE, 0x00,  0xFC, 0xC6, 0xC6, 0xFC, 0xD8, 0xCC, 0xC6, 0x00, // 12 13
    0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00,  0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00, // 14 15
    0x3C, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00,  0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00, // 16 17
    0x7C, 0xC6, 0xC6, 0xC6, 0xDE, 0xCC, 0x76, 0x00,  0x7C, 0xC6, 0xC0, 0x7C, 0x06, 0xC6, 0x7C, 0x00, // 18 19
    0xFC, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xFC, 0x00,  0xFE, 0xC0, 0xC0, 0xF8, 0xC0, 0xC0, 0xC0, 0x00, // 1A 1B
    0x7C, 0xC6, 0xC0, 0xC0, 0xCE, 0xC6, 0x7E, 0x00,  0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, // 1C 1D
    0x06, 0x06, 0x06, 0x06, 0x06, 0xC6, 0x7C, 0x00,  0xC6, 0xCC, 0xD8, 0xF0, 0xD8, 0xCC, 0xC6, 0x00, // 1E 1F
    0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00,  0x7E, 0x06, 0x0C, 0x18, 0x30, 0x60, 0x7E, 0x00, // 20 21
    0xC6, 0xC6, 0x6C, 0x38, 0x6C, 0xC6, 0xC6, 0x00,  0x7C, 0xC6, 0xC0, 0xC0, 0xC0, 0xC6, 0x7C, 0x00, // 22 23
    0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x00,  0xFC, 0xC6, 0xC6, 0xFC, 0xC6, 0xC6, 0xFC, 0x00, // 24 25
    0xC6, 0xEE, 0xFE, 0xD6, 0xC6, 0xC6, 0xC6, 0x00,  0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00, // 26 27
    0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00,  0x00, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0x00, 0x00, // 28 29
    0x00, 0x18, 0x00, 0x7E, 0x00, 0x18, 0x00, 0x00,  0x00, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00, 0x00, // 2A 2B
    0x66, 0x66, 0x66, 0x3C, 0x18, 0x18, 0x18, 0x00,  0xC6, 0xE6, 0xF6, 0xFE, 0xDE, 0xCE, 0xC6, 0x00, // 2C 2D
    0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x00,  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, // 2E 2F
    0xCE, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xCE, 0x00,  0x00, 0x00, 0x3C, 0x7E, 0x7E, 0x7E, 0x3C, 0x00, // 30 31
    0x1C, 0x1C, 0x18, 0x1E, 0x18, 0x18, 0x1C, 0x00,  0x1C, 0x1C, 0x18, 0x1E, 0x18, 0x34, 0x26, 0x00, // 32 33
    0x38, 0x38, 0x18, 0x78, 0x18, 0x2C, 0x64, 0x00,  0x38, 0x38, 0x18, 0x78, 0x18, 0x18, 0x38, 0x00, // 34 35
    0x00, 0x18, 0x0C, 0xFE, 0x0C, 0x18, 0x00, 0x00,  0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x18, 0x18, 0x00, // 36 37
    0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0x00,  0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0x00, // 38 39
    0x38, 0x38, 0x12, 0xFE, 0xB8, 0x28, 0x6C, 0x00,  0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x00, // 3A 3B
    0x00, 0x00, 0x0C, 0x08, 0x08, 0x7F, 0x3E, 0x00,  0x00, 0x03, 0x63, 0xFF, 0xFF, 0x18, 0x08, 0x00, // 3C 3D
    0x00, 0x00, 0x00, 0x10, 0x38, 0xFF, 0x7E, 0x00,  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 3E 3F
};

/// 0-7 the background, 0-15 the grid (8-15 bright), 16-23 the objects.
constexpr Rgb odyssey2_colors[24] = {
    0x000000, 0x0000FF, 0x008000, 0xFF9B60, 0xCC0000, 0xA980FF, 0x82FDDB, 0xFFFFFF,
    0x808080, 0x50AEFF, 0x00FF00, 0x82FBDB, 0xEC0260, 0xA980FF, 0xFF9B60, 0xFFFFFF,
    0x717171, 0xFF8080, 0x00C000, 0xFF9B60, 0x50AEFF, 0xA980FF, 0x82FBDB, 0xFFFFFF,
};
// clang-format on

struct Chip {
    std::array<u8, 256> reg{};
    int line = 0;
    double line_start = 0; ///< seconds
    u8 collisions = 0;     ///< found in the frame drawn last
    /// The frame's collision bits, one byte a pixel, and the lines where any were set.
    std::array<u8, WIDTH * HEIGHT> collision_map{};
    std::array<bool, HEIGHT> line_used{};
} chip;

/// Each pixel of the picture: its pen, and its bit in the collision map. Every caller stays inside the bitmap.
struct Painter {
    Bitmap& bitmap;

    void box(int x, int y, int width, int height, u16 pen, u8 collision) const {
        const int right = std::min(x + width, WIDTH), bottom = std::min(y + height, HEIGHT);
        for (int line = y; line < bottom; ++line) {
            std::fill(bitmap.row(line) + x, bitmap.row(line) + right, pen);
            chip.line_used[line] = true;
            u8* map = &chip.collision_map[line * WIDTH];
            for (int column = x; column < right; ++column) map[column] |= collision;
        }
    }

    /// The set bits of a pattern, bit 7 leftmost, as boxes `1 << wide` pixels wide and `height` lines high.
    void dots(int x, int y, int wide, int height, u8 pattern, u16 pen, u8 collision) const {
        if (pattern == 0) return;
        const int right = std::min(x + (8 << wide), WIDTH), bottom = std::min(y + height, HEIGHT);
        for (int line = y; line < bottom; ++line) {
            u16* const pixels = bitmap.row(line);
            u8* const map = &chip.collision_map[line * WIDTH];
            chip.line_used[line] = true;
            for (int column = x; column < right; ++column) {
                if (!(pattern & 0x80 >> ((column - x) >> wide))) continue;
                pixels[column] = pen;
                map[column] |= collision;
            }
        }
    }
};

u16 pen(int entry) { return u16(Machine->pens[entry]); }

int cycles_into_line() { return int((timer_get_time() - chip.line_start) * CPU_CLOCK); }

void draw_grid(const Painter& painter) {
    const u8 colors = chip.reg[COLORS];
    const u16 grid_pen = pen((colors & 7) + (colors & GRID_BRIGHT ? 8 : 0));
    for (int column = 0; column < 9; ++column) {
        const int lines = chip.reg[HORIZONTAL_GRID + column] | (chip.reg[HORIZONTAL_GRID_ROW_8 + column] & 1) << 8;
        for (int row = 0; row < 9; ++row) {
            if (lines >> row & 1) painter.box(8 + 16 * column, 24 + 24 * row, 16, 3, grid_pen, HORIZONTAL_GRID_BIT);
        }
    }
    const int segment_width = chip.reg[CONTROL] & WIDE_SEGMENTS ? 16 : 2;
    for (int column = 0; column < 10; ++column) {
        for (int row = 0; row < 8; ++row) {
            if (chip.reg[VERTICAL_GRID + column] >> row & 1)
                painter.box(8 + 16 * column, 24 + 24 * row, segment_width, 24, grid_pen, VERTICAL_GRID_BIT);
        }
    }
}

/// A character's rows, each two lines high, from its shape pointer and y; the rows left in its glyph, or 7 more
/// when few are left.
void draw_character(const Painter& painter, int y, int x, u8 pointer, u8 attributes) {
    const u16 character_pen = pen(OBJECT_PENS + (attributes >> 1 & 7));
    int shape = ((attributes & 1) * 256 + pointer + (y >> 1)) % 512;
    int rows = 8 - ((y >> 1) & 7) - (pointer & 7);
    if (rows <= 2) rows += 7;
    for (int row = 0; row < rows && y + 2 * row < HEIGHT; ++row) {
        painter.dots(x, y + 2 * row, 0, 2, o2_shape[shape], character_pen, CHARACTER_BIT);
        shape = (shape + 1) % 512;
    }
}

void draw_sprite(const Painter& painter, int number) {
    const u8* sprite = &chip.reg[SPRITES + 4 * number];
    const int y = sprite[0], x = sprite[1];
    const u8 attributes = sprite[2];
    const u16 sprite_pen = pen(OBJECT_PENS + (attributes >> 3 & 7));
    const int wide = attributes & SPRITE_DOUBLE ? 1 : 0, scale = 1 << wide;
    for (int row = 0; row < 8; ++row) {
        const int top = y + 2 * scale * row;
        if (top >= HEIGHT) break;
        // A sprite's rows have bit 0 leftmost.
        const u8 pattern = reverse_bits(chip.reg[SPRITE_SHAPES + 8 * number + row]);
        painter.dots(x, top, wide, 2 * scale, pattern, sprite_pen, u8(1 << number));
    }
}

void draw_foreground(const Painter& painter) {
    for (Offset record = CHARACTERS; record < QUADS; record += 4) {
        const u8* character = &chip.reg[record];
        draw_character(painter, character[0], character[1], character[2], character[3]);
    }
    for (Offset quad = QUADS; quad < SPRITE_SHAPES; quad += 16) {
        const u8* first = &chip.reg[quad];
        for (int k = 0; k < 4; ++k)
            draw_character(painter, first[0], first[1] + 16 * k, first[4 * k + 2], first[4 * k + 3]);
    }
    for (int number = 0; number < 4; ++number) draw_sprite(painter, number);
}

/// Only the lines that the last frame drew on need clearing.
void clear_collision_map() {
    for (int line = 0; line < HEIGHT; ++line) {
        if (!std::exchange(chip.line_used[line], false)) continue;
        std::fill_n(&chip.collision_map[line * WIDTH], WIDTH, u8{0});
    }
}

/// Of the pixels where kinds of object meet, those that hold a kind the select mask names add the other kinds.
u8 find_collisions() {
    const u8 mask = chip.reg[COLLISIONS];
    const u64 mask_in_every_byte = mask * u64{0x0101'0101'0101'0101};
    u8 found = 0;
    for (int line = 0; line < HEIGHT; ++line) {
        if (!chip.line_used[line]) continue;
        const u8* map = &chip.collision_map[line * WIDTH];
        static_assert(WIDTH % 32 == 0);
        for (int x = 0; x < WIDTH; x += 32) {
            std::array<u64, 4> eights;
            std::memcpy(eights.data(), map + x, 32);
            // Skipped when no pixel of the 32 holds a selected kind
            if (((eights[0] | eights[1] | eights[2] | eights[3]) & mask_in_every_byte) == 0) continue;
            for (int i = x; i < x + 32; ++i) {
                const u8 kinds = map[i];
                if ((kinds & (kinds - 1)) != 0 && (kinds & mask) != 0) found |= kinds & ~mask;
            }
        }
    }
    return found;
}

} // namespace

void odyssey2_chip_power_on() { chip = {}; }

u8 odyssey2_register(Offset offset) { return chip.reg[offset & 0xFF]; }

u8 odyssey2_video_r(Offset offset) {
    switch (offset & 0xFF) {
    case STATUS: {
        const bool blank = chip.line >= FIRST_BLANK_LINE && chip.line <= LAST_BLANK_LINE;
        return (cycles_into_line() > LATE_IN_LINE ? STATUS_LATE : 0) | (blank ? STATUS_BLANK : 0);
    }
    case COLLISIONS: return chip.collisions;
    case LINE_COUNTER: return u8(chip.line);
    case HORIZONTAL_POSITION: return u8(cycles_into_line() * 8);
    default: return chip.reg[offset & 0xFF];
    }
}

void odyssey2_video_w(Offset offset, u8 data) {
    offset &= 0xFF;
    if (offset >= SOUND_FIRST && offset <= SOUND_CONTROL)
        odyssey2_sound_w(offset, data, chip.reg[offset]);
    else
        chip.reg[offset] = data;
}

void odyssey2_line() {
    chip.line_start = timer_get_time();
    chip.line = (chip.line + 1) % LINES;
    if (chip.line == INTERRUPT_LINE) cpu_set_irq_line(0, 0, ASSERT_LINE);
    if (chip.line == INTERRUPT_LINE + 1) cpu_set_irq_line(0, 0, CLEAR_LINE);
}

void palette_init_odyssey2(std::span<u16>, std::span<const u8>) { palette_set_colors(0, odyssey2_colors); }

/// The whole frame, from the registers as they stand, and the collisions found in it. The background colour is
/// needed only where the picture is shown; objects are drawn wherever they lie, since their collisions count there too.
void video_update_odyssey2(Bitmap& bitmap, const Rect&) {
    clear_collision_map();
    fillbitmap(bitmap, pen(chip.reg[COLORS] >> 3 & 7), Machine->visible_area);
    const Painter painter{bitmap};
    if (chip.reg[CONTROL] & GRID_ON) draw_grid(painter);
    if (chip.reg[CONTROL] & FOREGROUND_ON) draw_foreground(painter);
    chip.collisions = find_collisions();
}

} // namespace odyssey2
