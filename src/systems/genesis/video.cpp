// The Mega Drive's picture: two scrolling planes and the sprites, drawn whole at the end of each frame.
#include "base/spans.h"
#include "core/machine.h"
#include "systems/genesis/vdp.h"
#include "video/generic.h"
#include "video/palette.h"

#include <bitset>

namespace genesis {
namespace {

constexpr int CELL = 8;

// A pixel of a layer is its colour's number and a priority bit. It is transparent where the value is 0.
constexpr u8 PIXEL_VALUE = 0x0F, PIXEL_COLOR = 0x3F, PIXEL_PRIORITY = 0x40;
using Line = std::array<u8, SCREEN_WIDTH>;

/// Eight pixels, the leftmost in the lowest byte.
using CellRow = u64;
constexpr CellRow EVERY_PIXEL = 0x0101'0101'0101'0101;

u16 vram_word(Offset address) { return vdp.vram[address / 2 % vdp.vram.size()]; }

/// An entry of a name table, or a sprite's attributes.
struct Name {
    u16 word;

    u32 tile() const { return bits(word, 0, 11); }
    bool flip_x() const { return bit(word, 11); }
    bool flip_y() const { return bit(word, 12); }
    bool priority() const { return bit(word, 15); }
    u8 priority_and_palette() const { return word >> 13 << 4; }
};

/// The 4-bit values of a row of the tile `later_tiles` after the one named.
[[gnu::always_inline]] inline CellRow tile_values(Name name, u32 row, u32 later_tiles = 0) {
    if (name.flip_y()) row ^= CELL - 1;
    const Offset address = 32 * (name.tile() + later_tiles) + 4 * row;
    CellRow mirrored = u64{vram_word(address)} << 32 | vram_word(address + 2);
    mirrored = (mirrored | mirrored << 8) & 0x00FF'00FF'00FF'00FF;
    mirrored = (mirrored | mirrored << 4) & PIXEL_VALUE * EVERY_PIXEL;
    return name.flip_x() ? mirrored : swap_bytes(mirrored);
}

CellRow with_attributes(CellRow values, Name name) { return values | name.priority_and_palette() * EVERY_PIXEL; }

// ---- Sprites.

/// With room on both sides for a cell that is partly on the screen.
std::array<std::array<u8, CELL + SCREEN_WIDTH + CELL>, SCREEN_HEIGHT> sprite_layer;

/// 0xFF for each pixel whose value is not 0.
CellRow opaque_pixels(CellRow row) {
    constexpr CellRow VALUES = PIXEL_VALUE * EVERY_PIXEL;
    return (((row & VALUES) + VALUES) >> 4 & EVERY_PIXEL) * 0xFF;
}

/// Goes behind the sprites drawn before.
void draw_sprite_cell(Name name, u32 later_tiles, int x, int y) {
    if (x <= -CELL || x >= SCREEN_WIDTH) return;
    for (int line = std::max(y, 0); line < std::min(y + CELL, SCREEN_HEIGHT); ++line) {
        u8* const pixels = &sprite_layer[line][CELL + x];
        const CellRow earlier = load_le<CellRow>(pixels);
        const CellRow values = tile_values(name, line - y, later_tiles);
        const CellRow shown = opaque_pixels(values) & ~opaque_pixels(earlier);
        store_le<CellRow>(pixels, earlier | (with_attributes(values, name) & shown));
    }
}

/// Its tiles run down each column, then across.
void draw_sprite(Offset entry, Name name) {
    constexpr int ORIGIN = 128;
    const int y = bits(vram_word(entry), 0, 10) - ORIGIN, x = bits(vram_word(entry + 6), 0, 10) - ORIGIN;
    const int rows = bits(vram_word(entry + 2), 8, 2) + 1, columns = bits(vram_word(entry + 2), 10, 2) + 1;
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row)
            draw_sprite_cell(name, column * rows + row, x + CELL * (name.flip_x() ? columns - 1 - column : column),
                             y + CELL * (name.flip_y() ? rows - 1 - row : row));
}

/// The list ends where a link leads back into it, as 0 always does.
void draw_sprites(bool priority) {
    std::bitset<256> visited;
    for (u8 number = 0; !visited[number];) {
        visited[number] = true;
        const Offset entry = vdp.registers[SPRITE_TABLE] * 0x200 + 8 * number;
        if (const Name name{vram_word(entry + 4)}; name.priority() == priority) draw_sprite(entry, name);
        number = low_byte(vram_word(entry + 2));
    }
}

// ---- Planes.

enum Plane { PLANE_A, PLANE_B };

u32 horizontal_scroll(Plane plane, int y) {
    constexpr int WHOLE_SCREEN = 0, EACH_LINE = 3;
    const int mode = vdp.horizontal_scroll_mode();
    const int pair = mode == WHOLE_SCREEN ? 0 : mode == EACH_LINE ? y : y - y % CELL;
    return vram_word(vdp.registers[SCROLL_TABLE] * 0x400 + 4 * pair + 2 * plane);
}

/// Fills `pixels` from (x, y) of the plane, which repeats in both directions.
void draw_plane_span(Plane plane, u32 x, u32 y, std::span<u8> pixels) {
    const Offset table =
        plane == PLANE_A ? vdp.registers[PLANE_A_TABLE] * 0x400 : vdp.registers[PLANE_B_TABLE] * 0x2000;
    const u32 width = vdp.plane_width();
    const Offset names = table + 2 * width * (y / CELL & (vdp.plane_height() - 1));

    std::array<CellRow, SCREEN_WIDTH / CELL + 1> cells;
    for (u32 i = 0; i <= pixels.size() / CELL; ++i) {
        const Name name{vram_word(names + 2 * ((x / CELL + i) & (width - 1)))};
        cells[i] = with_attributes(tile_values(name, y % CELL), name);
    }
    std::memcpy(pixels.data(), &bytes_of(cells)[x % CELL], pixels.size());
}

void draw_plane(Plane plane, int y, Line& line) {
    constexpr int COLUMN_WIDTH = 16;
    const int span_width = vdp.scrolls_by_column() ? COLUMN_WIDTH : SCREEN_WIDTH;
    const u32 scroll = horizontal_scroll(plane, y);
    for (int x = 0; x < SCREEN_WIDTH; x += span_width)
        draw_plane_span(plane, x - scroll, y + vdp.vsram[x / COLUMN_WIDTH * 2 + plane], slice(line, x, span_width));
}

// ---- The frame.

/// A pixel covers what is there, unless only that has priority.
void overlay(Line& line, const u8* __restrict layer) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        const u8 front = layer[x], back = line[x];
        const bool hidden = ((front & PIXEL_VALUE) == 0) | ((back & ~front & PIXEL_PRIORITY) != 0);
        line[x] = hidden ? back : front;
    }
}

void draw_line(int y, u8 backdrop) {
    Line line, layer;
    line.fill(backdrop);
    for (const Plane plane : {PLANE_B, PLANE_A}) {
        draw_plane(plane, y, layer);
        overlay(line, layer.data());
    }
    overlay(line, &sprite_layer[y][CELL]);

    u16* const row = tmpbitmap.row(y);
    const Pen* const pens = Machine->pens.data();
    const int width = vdp.width();
#pragma GCC unroll 8
    for (int x = 0; x < width; ++x) row[x] = pens[line[x] & PIXEL_COLOR];
}

/// No layer can show colour 0, so that pen is the backdrop's.
void update_palette(u8 backdrop) {
    for (int pen = 0; pen < COLOR_COUNT; ++pen) {
        const u16 color = vdp.cram[pen == 0 ? backdrop : pen];
        palette_set_color(pen, bits(color, 1, 3) * 32, bits(color, 5, 3) * 32, bits(color, 9, 3) * 32);
    }
}

void draw_frame() {
    for (auto& line : sprite_layer) line.fill(0);
    draw_sprites(true);
    draw_sprites(false);

    const u8 backdrop = vdp.registers[BACKDROP] % COLOR_COUNT;
    update_palette(backdrop);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) draw_line(y, backdrop);
}

} // namespace

void palette_init_genesis(std::span<u16>, std::span<const u8>) {
    for (int i = 0; i < COLOR_COUNT; ++i) palette_set_color(i, 255 * bit(i, 0), 255 * bit(i, 1), 255 * bit(i, 2));
}

bool video_start_genesis() {
    vdp = {};
    return video_start_generic_bitmapped();
}

/// While the display or its interrupt is off, the last picture stays.
void video_update_genesis(Bitmap& bitmap, const Rect& clip) {
    if (vdp.display_enabled() && vdp.vertical_interrupt_enabled()) draw_frame();
    video_update_generic_bitmapped(bitmap, clip);
}

} // namespace genesis
