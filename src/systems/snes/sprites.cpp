// Draws the sprites that cross a line.
#include "input/ports.h"
#include "systems/snes/layers.h"
#include "systems/snes/machine.h"

#include <algorithm>
#include <bit>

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

const u8* sprite_entry(int number) { return &snes_ppu.oam[4 * number]; }
u8 high_bits(int number) { return snes_ppu.oam[HIGH_TABLE + number / 4] >> number % 4 * 2; }
int size_setting() { return stored(OBSEL) >> 5; }
int sprite_size(int number) { return sizes[size_setting()][bit(high_bits(number), 1)]; }

/// A sprite low enough goes round to the top of the screen.
int sprite_top(int number) {
    const int top = sprite_entry(number)[1] + 1;
    return top < snes_ppu.height ? top : top - 256;
}

/// Where the table puts a sprite, and what its attributes make of its pixels.
struct Placement {
    int left = 0, top = 0, size = 0;
    u16 attributes = 0;
    PixelRow colors = 0;            ///< to be combined with its opaque pixels
    std::array<PixelRow, 2> tags{}; ///< when sprites do not take colour math, and when they do
};

/// The sprites that cross each line, a bit for each, and where each lies. Most programs change the table once a
/// frame, so finding them once for all lines is cheaper than asking every sprite on every line. The index remembers
/// what it was made from, and is made again when any of that differs.
struct SpriteLines {
    std::array<u8, 2 * OAM_WORDS> oam{};
    int size_setting = -1, height = 0;
    std::array<std::array<u64, SPRITE_COUNT / 64>, TALL_HEIGHT> crossing{};
    std::array<Placement, SPRITE_COUNT> placements{};

    bool is_current() const {
        return size_setting == snes::size_setting() && height == snes_ppu.height &&
               std::ranges::equal(oam, snes_ppu.oam);
    }

    void make() {
        std::ranges::copy(snes_ppu.oam, oam.begin());
        size_setting = snes::size_setting();
        height = snes_ppu.height;
        crossing = {};
        for (int number = 0; number < SPRITE_COUNT; ++number) {
            const u16 attributes = load_le<u16>(sprite_entry(number) + 2);
            const int palette = bits(attributes, PALETTE_POSITION, 3);
            const int priority = priorities[bits(attributes, PRIORITY_POSITION, 2)];
            const Placement placement = {
                .left = sprite_entry(number)[0] - 256 * bit(high_bits(number), 0),
                .top = sprite_top(number),
                .size = sprite_size(number),
                .attributes = attributes,
                .colors = in_every_pixel(FIRST_COLOR + 16 * palette),
                .tags = {in_every_pixel(make_tag(priority, false)),
                         in_every_pixel(make_tag(priority, palette >= FIRST_MATH_PALETTE))},
            };
            placements[number] = placement;
            const int bottom = std::min(placement.top + placement.size, TALL_HEIGHT);
            for (int line = std::max(placement.top, 0); line < bottom; ++line)
                crossing[line][number / 64] |= u64{1} << number % 64;
        }
    }
} sprite_lines;

/// What the registers say of all sprites on a line.
struct SpriteSettings {
    std::array<u32, 2> sheets; ///< where the tiles lie, for either value of the top bit of their numbers
    bool takes_math;

    SpriteSettings() {
        const u8 settings = stored(OBSEL);
        sheets[0] = bits(settings, 0, 2) * 16_KiB;
        sheets[1] = sheets[0] + bits(settings, 3, 2) * 8_KiB;
        takes_math = snes::takes_math(OBJ);
    }
};

void overlay(u8* to, PixelRow value, PixelRow mask) {
    store_le<PixelRow>(to, (load_le<PixelRow>(to) & ~mask) | (value & mask));
}

/// `row` counts from the sprite's top, and is below its size.
void draw_sprite(LayerLine& out, const SpriteSettings& settings, const Placement& placement, u32 row) {
    const u32 size = placement.size;
    const u16 attributes = placement.attributes;
    if (attributes & FLIP_Y) row = size - 1 - row;
    const u32 sheet = settings.sheets[bool(attributes & SECOND_SHEET)];
    const u32 first_tile = sheet + (attributes & TILE) * TILE_BYTES + row / 8 * SHEET_ROW_BYTES + row % 8 * 2;
    const PixelRow colors = placement.colors, tags = placement.tags[settings.takes_math];

    for (u32 column = 0; column < size / 8; ++column) {
        const int x = placement.left + (attributes & FLIP_X ? size - 8 - 8 * column : 8 * column);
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
    if (!sprite_lines.is_current()) sprite_lines.make();
    const SpriteSettings settings;
    int sprites = 0, tiles = 0; // counted in full: a count of a byte would let 256 tiles pass for none

    // Backwards, since the first in the table is in front of the others whatever their priorities.
    const auto& crossing = sprite_lines.crossing[line];
    for (int word = std::ssize(crossing) - 1; word >= 0; --word) {
        for (u64 left = crossing[word]; left != 0;) {
            const int last = std::bit_width(left) - 1;
            left &= ~(u64{1} << last);
            const int number = 64 * word + last;
            const Placement& placement = sprite_lines.placements[number];
            draw_sprite(out, settings, placement, line - placement.top);
            ++sprites;
            tiles += placement.size / 8;
        }
    }

    if (sprites >= SPRITES_PER_LINE && (readinputport(CONFIGURATION_PORT) & ENFORCE_SPRITE_LIMIT))
        stored(STAT77) |= RANGE_OVER;
    if (tiles > TILES_PER_LINE) stored(STAT77) |= TIME_OVER;
    out.is_clear = sprites == 0;

    if (snes_ppu.is_hires()) {
        double_width(std::span(out.pixels).subspan(MARGIN));
        double_width(std::span(out.tags).subspan(MARGIN));
    }
}

} // namespace snes
