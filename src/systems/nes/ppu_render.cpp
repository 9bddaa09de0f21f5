// How the picture processor draws one line: the background, then up to eight sprites.
//
// The background is drawn a tile at a time from the left edge of its first tile, which may lie in the bitmap's guard
// border, four pixels at a time from tables of each palette's pens. Its tile rows are kept, and a bit for each
// column where a sprite has been already, so that all eight pixels of a sprite meet both at once and no pixel takes
// a branch of its own.
#include "base/bits.h"
#include "base/log.h"
#include "base/tables.h"
#include "systems/nes/ppu_state.h"

#include <bit>
#include <cstring>

namespace nes {
namespace {

enum SpriteAttribute : u8 { PALETTE_BITS = 0x03, BEHIND_BACKGROUND = 0x20, FLIP_X = 0x40, FLIP_Y = 0x80 };

constexpr int ATTRIBUTE_TABLE = 0x3C0;
constexpr int SPRITES_PER_LINE = 8;
constexpr int CLIPPED_COLUMNS = 8;
constexpr int TILES_PER_ROW = 32;
constexpr int FETCHED_WIDTH = PICTURE_WIDTH + 8; ///< 33 tiles, when the picture begins within the first

struct Sprite {
    u8 y, tile, attributes, x;
};

/// A bit for each column of the picture, column x in bit x % 8 of byte x / 8.
struct ColumnBits {
    std::array<u8, PICTURE_WIDTH / 8 + 2> bytes{};

    /// The eight columns from `x`, the leftmost in bit 0.
    u8 at(int x) const { return u8(load_le<u16>(&bytes[x / 8]) >> x % 8); }
    void add(int x, u8 eight) { store_le<u16>(&bytes[x / 8], load_le<u16>(&bytes[x / 8]) | eight << x % 8); }
};

// Tiles and sprites reach up to eight columns either side of the picture.
static_assert(Bitmap::GUARD >= 8);

struct Line {
    u16* pens; ///< at the left edge of the first background tile, `fine_x` pixels before the picture's
    int fine_x;
    /// The background's, from its first tile, and empty beyond its last.
    std::array<TileRow, FETCHED_WIDTH / 8 + 2> rows;
    ColumnBits taken; ///< where a sprite has been, seen or not
};

/// Of the four pixels in a byte of a `TileRow`, a bit for each that is not transparent, the leftmost in bit 0.
constexpr auto opaque_in_quad = tabulate<u8, 256>([](int quad) {
    u8 opaque = 0;
    for (int pixel = 0; pixel < 4; ++pixel) opaque |= (quad >> 2 * pixel & 3 ? 1 : 0) << pixel;
    return opaque;
});

/// The four pixels of a byte of a `TileRow` in the opposite order.
constexpr auto mirrored_quad = tabulate<u8, 256>([](int quad) {
    u8 mirrored = 0;
    for (int pixel = 0; pixel < 4; ++pixel) mirrored |= (quad >> 2 * pixel & 3) << 2 * (3 - pixel);
    return mirrored;
});

u8 opaque_columns(TileRow row) { return opaque_in_quad[low_byte(row)] | opaque_in_quad[high_byte(row)] << 4; }
TileRow mirrored(TileRow row) { return make_word(mirrored_quad[low_byte(row)], mirrored_quad[high_byte(row)]); }

/// Rows from 8 on are those of the next tile.
TileRow tile_row(const Ppu2c03bChip& ppu, int tile, int row) {
    const u32 decoded_tile = ppu.first_tiles[tile / TILES_PER_PAGE] + tile % TILES_PER_PAGE;
    return ppu.tile_rows[decoded_tile * 8 + row];
}

/// One row of each tile of a pattern table, for as long as the banks stay as they are.
struct PatternRows {
    std::array<const TileRow*, 4> pages;

    PatternRows(const Ppu2c03bChip& ppu, int first_page, int row) {
        for (int page = 0; page < 4; ++page) pages[page] = &ppu.tile_rows[ppu.first_tiles[first_page + page] * 8 + row];
    }
    TileRow operator[](unsigned tile) const { return pages[tile / TILES_PER_PAGE][tile % TILES_PER_PAGE * 8]; }
};

/// The palettes of the 16 pairs of columns of a row of tiles, two bits each, from their eight attribute bytes.
u32 palettes_of_row(const u8* attributes, unsigned row) {
    // A byte holds the palettes of four squares of 2 by 2 tiles: the upper two in its low nibble.
    u64 nibbles = load_le<u64>(attributes) >> (row & 2) * 2 & 0x0F0F0F0F0F0F0F0F;
    nibbles = (nibbles | nibbles >> 4) & 0x00FF00FF00FF00FF;
    nibbles = (nibbles | nibbles >> 8) & 0x0000FFFF0000FFFF;
    return u32(nibbles | nibbles >> 16);
}

/// Where the background is opaque in the eight columns from `x`, the leftmost in bit 0.
u8 background_at(const Line& line, int x) {
    const int column = x + line.fine_x;
    const TileRow* const rows = &line.rows[column / 8];
    return u8((opaque_columns(rows[0]) | opaque_columns(rows[1]) << 8) >> column % 8);
}

void put_pens(u16* pens, const PenQuads& palette, TileRow row) {
    std::memcpy(pens, palette[low_byte(row)].data(), sizeof(PenQuad));
    std::memcpy(pens + 4, palette[high_byte(row)].data(), sizeof(PenQuad));
}

/// Four pens from `source` where `lanes` has a bit, the leftmost in bit 0.
void put_pens_where(u16* pens, const PenQuad& source, unsigned lanes) {
    static constexpr auto masks = tabulate<PenQuad, 16>([](int lanes) {
        return PenQuad{u16(bit(lanes, 0) * 0xFFFF), u16(bit(lanes, 1) * 0xFFFF), u16(bit(lanes, 2) * 0xFFFF),
                       u16(bit(lanes, 3) * 0xFFFF)};
    });
    u64 old, fresh, mask;
    std::memcpy(&old, pens, sizeof old);
    std::memcpy(&fresh, source.data(), sizeof fresh);
    std::memcpy(&mask, masks[lanes].data(), sizeof mask);
    old ^= (old ^ fresh) & mask;
    std::memcpy(pens, &old, sizeof old);
}

void refresh_pen_quads(Ppu2c03bChip& ppu) {
    for (int set = 0; set < QUAD_SETS; ++set) {
        if (!bit(ppu.stale_quads, set)) continue;
        const Pen* const pens = set < GREY_BACKGROUND_QUADS ? &ppu.pens[4 * (set - BACKGROUND_QUADS)]
                                : set < SPRITE_QUADS        ? &ppu.grey_pens[4 * (set - GREY_BACKGROUND_QUADS)]
                                                            : &ppu.pens[4 * (set - SPRITE_QUADS + 4)];
        for (unsigned quad = 0; quad < 256; ++quad)
            for (int pixel = 0; pixel < 4; ++pixel) ppu.pen_quads[set][quad][pixel] = u16(pens[quad >> 2 * pixel & 3]);
    }
    ppu.stale_quads = 0;
}

template <bool has_latch> void fetch_background(const Ppu2c03bChip& ppu, Line& line, const PenQuads* palettes) {
    const unsigned scroll = ppu.reg.refresh_data;
    const unsigned row = bits(scroll, 5, 5), fine_y = bits(scroll, 12, 3);
    const unsigned first_tile = ppu.reg.control & CONTROL_BACKGROUND_HIGH ? 256 : 0;
    const unsigned count = ppu.reg.fine_x == 0 ? TILES_PER_ROW : TILES_PER_ROW + 1;
    const PatternRows patterns(ppu, first_tile / TILES_PER_PAGE, fine_y);

    unsigned table = bits(scroll, 10, 2), column = scroll & SCROLL_COLUMN;
    for (unsigned done = 0; done < count; table ^= 1, column = 0) {
        const u8* const names = ppu.name_tables[table].bytes + row * 32;
        const u32 palettes_of_pairs =
            palettes_of_row(ppu.name_tables[table].bytes + ATTRIBUTE_TABLE + row / 4 * 8, row);
        const unsigned end = std::min<unsigned>(TILES_PER_ROW, column + count - done);
        for (; column < end; ++column, ++done) {
            const unsigned tile = first_tile + names[column];
            // A cartridge that hears of each tile may switch banks between two.
            const TileRow pixels = has_latch ? tile_row(ppu, tile, fine_y) : patterns[names[column]];
            put_pens(line.pens + done * 8, palettes[palettes_of_pairs >> (column & ~1u) & 3], pixels);
            line.rows[done] = pixels;
            if constexpr (has_latch) ppu.hooks.latch(tile * TILE_SIZE);
        }
    }
}

/// Switched off, it leaves the backdrop.
void draw_background(const Ppu2c03bChip& ppu, Line& line) {
    const bool grey = ppu.reg.mask & MASK_GREY;
    const u16 backdrop = grey ? ppu.grey_pens[0] : ppu.pens[0];
    if (ppu.reg.mask & MASK_BACKGROUND) {
        const PenQuads* const palettes = &ppu.pen_quads[grey ? GREY_BACKGROUND_QUADS : BACKGROUND_QUADS];
        std::fill(line.rows.begin() + TILES_PER_ROW, line.rows.end(), 0);
        ppu.hooks.latch ? fetch_background<true>(ppu, line, palettes) : fetch_background<false>(ppu, line, palettes);
    } else {
        std::fill_n(line.pens, FETCHED_WIDTH, backdrop);
        line.rows.fill(0);
    }
    if (!(ppu.reg.mask & MASK_LEFT_BACKGROUND)) std::fill_n(line.pens + line.fine_x, CLIPPED_COLUMNS, backdrop);
}

TileRow fetch_sprite(const Ppu2c03bChip& ppu, const Sprite& sprite, int row, int height) {
    const int first_tile = ppu.reg.control & CONTROL_SPRITES_HIGH ? 256 : 0;
    // A tall sprite chooses its own pattern table, with the low bit of its tile number.
    const int tile = height == 8 ? first_tile + sprite.tile : (sprite.tile & 1) * 256 + (sprite.tile & 0xFE);
    const TileRow pixels = tile_row(ppu, tile, sprite.attributes & FLIP_Y ? height - 1 - row : row);
    if (ppu.hooks.latch) ppu.hooks.latch((first_tile + sprite.tile) * TILE_SIZE);
    return sprite.attributes & FLIP_X ? mirrored(pixels) : pixels;
}

/// True when any of it shows.
bool draw_sprite(Ppu2c03bChip& ppu, Line& line, const Sprite& sprite, TileRow pixels, bool is_sprite_0) {
    const int x = sprite.x;
    const u8 inside = x > PICTURE_WIDTH - 8 ? 0xFF >> (x - (PICTURE_WIDTH - 8)) : 0xFF; // of the picture
    const u8 solid = opaque_columns(pixels) & inside;
    const u8 background = background_at(line, x);
    const bool behind = sprite.attributes & BEHIND_BACKGROUND;

    if (is_sprite_0 && (solid & (behind ? 0xFF : background))) ppu.reg.status |= STATUS_SPRITE_0_HIT;
    const u8 shown = solid & ~line.taken.at(x) & (behind ? ~background : 0xFF);
    line.taken.add(x, solid);
    if (!shown) return false;

    const PenQuads& palette = ppu.pen_quads[SPRITE_QUADS + (sprite.attributes & PALETTE_BITS)];
    u16* const pens = line.pens + line.fine_x + x;
    put_pens_where(pens, palette[low_byte(pixels)], shown & 0x0F);
    put_pens_where(pens + 4, palette[high_byte(pixels)], shown >> 4);
    return true;
}

/// A bit for each sprite on each line, from their y: a sprite begins one line below it.
void find_sprite_lines(Ppu2c03bChip& ppu, unsigned height) {
    ppu.sprites_on_line = {};
    for (int number = 0; number < SPRITE_COUNT; ++number) {
        const int top = ppu.spriteram[number * sizeof(Sprite)] + 1;
        const int end = std::min<int>(top + height, PICTURE_HEIGHT);
        for (int y = top; y < end; ++y) ppu.sprites_on_line[y] |= u64{1} << number;
    }
    ppu.sprite_lines_height = height;
}

void draw_sprites(Ppu2c03bChip& ppu, Line& line) {
    if (!(ppu.reg.mask & MASK_LEFT_SPRITES)) line.taken.bytes[0] = 0xFF;
    const unsigned height = ppu.reg.control & CONTROL_TALL_SPRITES ? 16 : 8;
    if (ppu.sprite_lines_height != height) find_sprite_lines(ppu, height);
    const int line_above = ppu.scanline - 1;

    int shown = 0;
    for (u64 sprites = ppu.sprites_on_line[ppu.scanline]; sprites != 0; sprites &= sprites - 1) {
        const int number = std::countr_zero(sprites);
        const u8* const entry = &ppu.spriteram[number * sizeof(Sprite)];
        const Sprite sprite = {entry[0], entry[1], entry[2], entry[3]};
        const int row = line_above - sprite.y;
        shown += draw_sprite(ppu, line, sprite, fetch_sprite(ppu, sprite, row, height), number == 0);
        if (shown == SPRITES_PER_LINE) {
            ppu.reg.status |= STATUS_EIGHT_SPRITES;
            return logerror("> 8 sprites, scanline: %d\n", ppu.scanline);
        }
    }
}

} // namespace

void pack_tile_rows(Ppu2c03bChip& ppu, u32 tile) {
    const u8* const pixels = ppu.tiles.pixels(tile);
    for (int row = 0; row < 8; ++row) {
        TileRow packed = 0;
        for (int x = 0; x < 8; ++x) packed |= (pixels[row * 8 + x] & 3) << 2 * x;
        ppu.tile_rows[tile * 8 + row] = packed;
    }
}

void ppu_render_line(Ppu2c03bChip& ppu) {
    if (ppu.stale_quads) refresh_pen_quads(ppu);
    Line line;
    line.fine_x = ppu.reg.fine_x;
    line.pens = ppu.bitmap.row(ppu.scanline) - line.fine_x;
    ppu.reg.status &= ~STATUS_EIGHT_SPRITES;
    draw_background(ppu, line);
    if (ppu.reg.mask & MASK_SPRITES) draw_sprites(ppu, line);

    // The guard border is left clear, as the screen may show a little of it.
    u16* const picture = line.pens + line.fine_x;
    std::fill_n(picture - 8, 8, 0);
    std::fill_n(picture + PICTURE_WIDTH, 8, 0);
}

} // namespace nes
