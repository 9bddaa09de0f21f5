// Draws the sprites that cross a line.
#include "input/ports.h"
#include "systems/snes/layers.h"
#include "systems/snes/machine.h"

namespace snes {
namespace {

constexpr int SPRITE_COUNT = 128, SPRITES_PER_LINE = 32, TILES_PER_LINE = 33;
constexpr u32 HIGH_TABLE = 4 * SPRITE_COUNT; ///< two more bits for each sprite
constexpr u32 TILE_BYTES = 32, SHEET_ROW_BYTES = 16 * TILE_BYTES;
constexpr int FIRST_COLOR = 128, FIRST_MATH_PALETTE = 4;
constexpr int MARGIN = 8;

/// The small and the large size in pixels, for each setting.
constexpr u8 sizes[8][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}, {8, 16}, {8, 16}};
constexpr u8 priorities[] = {2, 5, 8, 11};

/// A sprite's second word.
constexpr u16 TILE = 0x01FF, SECOND_SHEET = 0x0100, FLIP_X = 0x4000, FLIP_Y = 0x8000;
constexpr int PALETTE_POSITION = 9, PRIORITY_POSITION = 12;

void overlay(u8* to, PixelRow value, PixelRow mask) {
    store_le<PixelRow>(to, (load_le<PixelRow>(to) & ~mask) | (value & mask));
}

void draw_sprite(LayerLine& out, u16 attributes, int left, int size, int row) {
    if (attributes & FLIP_Y) row = size - 1 - row;
    const u8 settings = stored(OBSEL);
    const u32 sheet = bits(settings, 0, 2) * 16_KiB + (attributes & SECOND_SHEET ? bits(settings, 3, 2) * 8_KiB : 0);
    const u32 first_tile = sheet + (attributes & TILE) * TILE_BYTES + row / 8 * SHEET_ROW_BYTES + row % 8 * 2;
    const int palette = bits(attributes, PALETTE_POSITION, 3);
    const PixelRow colors = in_every_pixel(FIRST_COLOR + 16 * palette);
    const PixelRow tags = in_every_pixel(
        make_tag(priorities[bits(attributes, PRIORITY_POSITION, 2)], palette >= FIRST_MATH_PALETTE && takes_math(OBJ)));

    for (int column = 0; column < size / 8; ++column) {
        const int x = left + (attributes & FLIP_X ? size - 8 - 8 * column : 8 * column);
        if (x < -MARGIN || x >= LORES_WIDTH) continue;
        const u16 address = first_tile + column * TILE_BYTES;
        const PixelRow pixels = mirrored_if(attributes & FLIP_X, tile_row<4>(&snes_ppu.vram[address]));
        const PixelRow opaque = opaque_pixels(pixels);
        overlay(&out.pixels[MARGIN + x], pixels | colors, opaque);
        overlay(&out.tags[MARGIN + x], tags, opaque);
    }
}

void double_width(std::span<u8> row) {
    for (int x = LORES_WIDTH - 1; x >= 0; --x) row[2 * x + 1] = row[2 * x] = row[x];
}

} // namespace

void snes_sprite_line(LayerLine& out, int line) {
    out.left = MARGIN;
    out.pixels.fill(0);
    const u8* oam = snes_ppu.oam.data();
    const auto [small, large] = sizes[stored(OBSEL) >> 5];
    const int height = snes_ppu.height;
    int sprites = 0, tiles = 0;

    // Backwards, since the first in the table is in front of the others whatever their priorities.
    for (int number = SPRITE_COUNT - 1; number >= 0; --number) {
        const u8* entry = oam + 4 * number;
        const int top = entry[1] + 1;
        const unsigned row = line - (top < height ? top : top - 256);
        if (row >= large) continue;
        const u8 high_bits = oam[HIGH_TABLE + number / 4] >> number % 4 * 2;
        const unsigned size = bit(high_bits, 1) ? large : small;
        if (row >= size) continue;

        draw_sprite(out, load_le<u16>(entry + 2), entry[0] - 256 * bit(high_bits, 0), size, row);
        ++sprites;
        tiles += size / 8;
    }

    if (sprites >= SPRITES_PER_LINE && (readinputport(CONFIGURATION_PORT) & ENFORCE_SPRITE_LIMIT))
        stored(STAT77) |= RANGE_OVER;
    if (tiles > TILES_PER_LINE) stored(STAT77) |= TIME_OVER;

    if (snes_ppu.is_hires()) {
        double_width(std::span(out.pixels).subspan(MARGIN));
        double_width(std::span(out.tags).subspan(MARGIN));
    }
}

} // namespace snes
