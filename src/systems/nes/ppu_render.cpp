// How the picture processor draws one line: the background, then up to eight sprites.
#include "base/bits.h"
#include "base/log.h"
#include "systems/nes/ppu_state.h"
#include "video/bit_planes.h"

namespace nes {
namespace {

enum SpriteAttribute : u8 { PALETTE_BITS = 0x03, BEHIND_BACKGROUND = 0x20, FLIP_X = 0x40, FLIP_Y = 0x80 };

constexpr int ATTRIBUTE_TABLE = 0x3C0;
constexpr int SPRITE_PENS = 16;
constexpr int SPRITES_PER_LINE = 8;
constexpr int CLIPPED_COLUMNS = 8;

struct Sprite {
    u8 y, tile, attributes, x;
};

struct Line {
    u16* pixels;
    int fine_x;
    /// The background's entries in the pen table, from the left edge of its first tile.
    std::array<u8, PICTURE_WIDTH + 8> background{};
    /// Where a sprite has been, seen or not.
    std::array<bool, PICTURE_WIDTH> taken{};

    bool is_opaque(int x) const { return background[x + fine_x] % 4 != 0; }
};

/// Eight pixels, one to a byte and the leftmost lowest. Rows from 8 on are those of the next tile.
u64 tile_row(const Ppu2c03bChip& ppu, const u8* tiles, int tile, int row) {
    const u32 decoded_tile = ppu.first_tiles[tile / TILES_PER_PAGE] + tile % TILES_PER_PAGE;
    return load_le<u64>(tiles + decoded_tile * 64 + row * 8);
}

template <bool has_latch> void fetch_background(const Ppu2c03bChip& ppu, Line& line) {
    const u8* const tiles = ppu.tiles.pixels(0);
    const unsigned scroll = ppu.reg.refresh_data;
    const unsigned row = bits(scroll, 5, 5), fine_y = bits(scroll, 12, 3);
    const unsigned first_tile = ppu.reg.control & CONTROL_BACKGROUND_HIGH ? 256 : 0;
    const unsigned count = ppu.reg.fine_x == 0 ? 32 : 33;

    unsigned table = bits(scroll, 10, 2), column = scroll & SCROLL_COLUMN;
    for (unsigned done = 0; done < count; table ^= 1, column = 0) {
        const u8* const names = ppu.name_tables[table].bytes + row * 32;
        const u8* const attributes = ppu.name_tables[table].bytes + ATTRIBUTE_TABLE + row / 4 * 8;
        for (; column < 32 && done < count; ++column, ++done) {
            const unsigned tile = first_tile + names[column];
            const u64 palette = attributes[column / 4] >> ((row & 2) * 2 + (column & 2)) & 3;
            store_le<u64>(&line.background[done * 8], tile_row(ppu, tiles, tile, fine_y) | palette * in_every_pixel(4));
            if constexpr (has_latch) ppu.hooks.latch(tile * TILE_SIZE);
        }
    }
}

/// Switched off, it leaves the backdrop.
void draw_background(const Ppu2c03bChip& ppu, Line& line) {
    if (ppu.reg.mask & MASK_BACKGROUND)
        ppu.hooks.latch ? fetch_background<true>(ppu, line) : fetch_background<false>(ppu, line);

    const Pen* const pens = ppu.reg.mask & MASK_GREY ? ppu.grey_pens.data() : ppu.pens.data();
    const u8* const entries = &line.background[ppu.reg.fine_x];
    u16* const pixels = line.pixels;
#pragma GCC unroll 16
    for (int x = 0; x < PICTURE_WIDTH; ++x) pixels[x] = pens[entries[x]];
    if (!(ppu.reg.mask & MASK_LEFT_BACKGROUND)) std::fill_n(pixels, CLIPPED_COLUMNS, pens[0]);
}

u64 fetch_sprite(const Ppu2c03bChip& ppu, const Sprite& sprite, int row, int height) {
    const int first_tile = ppu.reg.control & CONTROL_SPRITES_HIGH ? 256 : 0;
    // A tall sprite chooses its own pattern table, with the low bit of its tile number.
    const int tile = height == 8 ? first_tile + sprite.tile : (sprite.tile & 1) * 256 + (sprite.tile & 0xFE);
    const u64 pixels = tile_row(ppu, ppu.tiles.pixels(0), tile, sprite.attributes & FLIP_Y ? height - 1 - row : row);
    if (ppu.hooks.latch) ppu.hooks.latch((first_tile + sprite.tile) * TILE_SIZE);
    return sprite.attributes & FLIP_X ? swap_bytes(pixels) : pixels;
}

/// True when any of it shows.
bool draw_sprite(Ppu2c03bChip& ppu, Line& line, const Sprite& sprite, u64 pixels, bool is_sprite_0) {
    const Pen* const pens = &ppu.pens[SPRITE_PENS + 4 * (sprite.attributes & PALETTE_BITS)];
    const bool behind = sprite.attributes & BEHIND_BACKGROUND;
    bool shows = false;
    for (int x = sprite.x; pixels != 0 && x < PICTURE_WIDTH; ++x, pixels >>= 8) {
        const u8 value = low_byte(pixels);
        if (value == 0) continue;
        if (is_sprite_0 && (behind || line.is_opaque(x))) ppu.reg.status |= STATUS_SPRITE_0_HIT;
        if (!line.taken[x] && !(behind && line.is_opaque(x))) {
            line.pixels[x] = pens[value];
            shows = true;
        }
        line.taken[x] = true;
    }
    return shows;
}

void draw_sprites(Ppu2c03bChip& ppu, Line& line) {
    if (!(ppu.reg.mask & MASK_LEFT_SPRITES)) std::fill_n(line.taken.begin(), CLIPPED_COLUMNS, true);
    const unsigned height = ppu.reg.control & CONTROL_TALL_SPRITES ? 16 : 8;
    const int line_above = ppu.scanline - 1; // a sprite begins one line below its y

    int shown = 0;
    for (std::size_t offset = 0; offset < ppu.spriteram.size(); offset += sizeof(Sprite)) {
        const unsigned row = line_above - ppu.spriteram[offset];
        if (row >= height) [[likely]]
            continue;
        const u8* const entry = &ppu.spriteram[offset];
        const Sprite sprite = {entry[0], entry[1], entry[2], entry[3]};
        shown += draw_sprite(ppu, line, sprite, fetch_sprite(ppu, sprite, row, height), offset == 0);
        if (shown == SPRITES_PER_LINE) {
            ppu.reg.status |= STATUS_EIGHT_SPRITES;
            return logerror("> 8 sprites, scanline: %d\n", ppu.scanline);
        }
    }
}

} // namespace

void ppu_render_line(Ppu2c03bChip& ppu) {
    Line line = {.pixels = ppu.bitmap.row(ppu.scanline), .fine_x = ppu.reg.fine_x};
    ppu.reg.status &= ~STATUS_EIGHT_SPRITES;
    draw_background(ppu, line);
    if (ppu.reg.mask & MASK_SPRITES) draw_sprites(ppu, line);
}

} // namespace nes
