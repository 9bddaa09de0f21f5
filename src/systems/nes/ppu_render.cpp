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
#include <utility>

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
    u8 at(unsigned x) const { return u8(load_le<u16>(&bytes[x / 8]) >> x % 8); }
    void add(unsigned x, u8 eight) { store_le<u16>(&bytes[x / 8], load_le<u16>(&bytes[x / 8]) | eight << x % 8); }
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

/// Each byte of `bytes` with its bits in the opposite order.
constexpr u64 reverse_bits_of_bytes(u64 bytes) {
    bytes = (bytes >> 1 & 0x5555'5555'5555'5555) | (bytes & 0x5555'5555'5555'5555) << 1;
    bytes = (bytes >> 2 & 0x3333'3333'3333'3333) | (bytes & 0x3333'3333'3333'3333) << 2;
    return (bytes >> 4 & 0x0F0F'0F0F'0F0F'0F0F) | (bytes & 0x0F0F'0F0F'0F0F'0F0F) << 4;
}

/// The four bytes of `bytes` in four lanes of 16 bits, the first lowest, each bit b of a byte at bit 2b of its lane.
constexpr u64 spread_bytes(u32 bytes) {
    u64 lanes = (bytes | u64{bytes} << 16) & 0x0000'FFFF'0000'FFFF;
    lanes = (lanes | lanes << 8) & 0x00FF'00FF'00FF'00FF;
    lanes = (lanes | lanes << 4) & 0x0F0F'0F0F'0F0F'0F0F;
    lanes = (lanes | lanes << 2) & 0x3333'3333'3333'3333;
    return (lanes | lanes << 1) & 0x5555'5555'5555'5555;
}

// The eight pixels of a byte of a tile's pattern, the leftmost in its top bit, come out as a `TileRow`'s low bits.
static_assert([] {
    for (u32 byte = 0; byte < 256; ++byte) {
        u32 row = 0;
        for (int pixel = 0; pixel < 8; ++pixel) row |= (byte >> (7 - pixel) & 1) << 2 * pixel;
        if (spread_bytes(u32(reverse_bits_of_bytes(byte))) != row) return false;
    }
    return true;
}());

u8 opaque_columns(TileRow row) { return opaque_in_quad[row & 0xFF] | opaque_in_quad[row >> 8] << 4; }
TileRow mirrored(TileRow row) { return make_word(mirrored_quad[row & 0xFF], mirrored_quad[row >> 8]); }

const TileRow* rows_of_page(const Ppu2c03bChip& ppu, unsigned page, unsigned row) {
    return &ppu.tile_rows[row * ppu.tile_count + ppu.first_tiles[page]];
}

/// Rows from 8 on are those of the next tile.
TileRow tile_row(const Ppu2c03bChip& ppu, unsigned tile, unsigned row) {
    return rows_of_page(ppu, tile / TILES_PER_PAGE, row % 8)[tile % TILES_PER_PAGE + row / 8];
}

/// How the background finds its tiles' rows.
enum class Patterns {
    latched, ///< a cartridge that hears of each tile may switch banks between two
    banked,  ///< through the banks of the table's four pages
    flat,    ///< its four pages lie in order, as one
};

/// One row of each tile of a pattern table, for as long as the banks stay as they are.
struct PatternRows {
    std::array<const TileRow*, 4> pages;

    PatternRows(const Ppu2c03bChip& ppu, int first_page, int row) {
        for (int page = 0; page < 4; ++page) pages[page] = rows_of_page(ppu, first_page + page, row);
    }
    bool is_flat() const {
        return pages[1] == pages[0] + TILES_PER_PAGE && pages[2] == pages[1] + TILES_PER_PAGE &&
               pages[3] == pages[2] + TILES_PER_PAGE;
    }
    template <Patterns patterns> TileRow of(unsigned tile) const {
        if constexpr (patterns == Patterns::flat)
            return pages[0][tile];
        else
            return pages[tile / TILES_PER_PAGE][tile % TILES_PER_PAGE];
    }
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
u8 background_at(const Line& line, unsigned x) {
    const unsigned column = x + line.fine_x;
    const TileRow* const rows = &line.rows[column / 8];
    return u8((opaque_columns(rows[0]) | opaque_columns(rows[1]) << 8) >> column % 8);
}

void put_pens(u16* pens, const PenQuads& palette, TileRow row) {
    std::memcpy(pens, palette[row & 0xFF].data(), sizeof(PenQuad));
    std::memcpy(pens + 4, palette[row >> 8].data(), sizeof(PenQuad));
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

/// Out of line, as it would take registers from the drawing of a line, which calls for it seldom.
[[gnu::noinline]] void make_pen_quads(PenQuads& quads, const Pen* pens) {
    // The four pens side by side in a word, from which each pixel takes its own: a quad is made at once.
    u64 four = 0;
    for (int value = 0; value < 4; ++value) four |= u64{u16(pens[value])} << 16 * value;
    const auto pen = [four](unsigned value) { return u16(four >> 16 * (value & 3)); };
    for (unsigned quad = 0; quad < 256; ++quad)
        quads[quad] = {pen(quad), pen(quad >> 2), pen(quad >> 4), pen(quad >> 6)};
}

void refresh_pen_quads(Ppu2c03bChip& ppu) {
    for (int set = 0; set < QUAD_SETS; ++set) {
        if (!bit(ppu.stale_quads, set)) continue;
        const Pen* const pens = set < GREY_BACKGROUND_QUADS ? &ppu.pens[4 * (set - BACKGROUND_QUADS)]
                                : set < SPRITE_QUADS        ? &ppu.grey_pens[4 * (set - GREY_BACKGROUND_QUADS)]
                                                            : &ppu.pens[4 * (set - SPRITE_QUADS + 4)];
        make_pen_quads(ppu.pen_quads[set], pens);
    }
    ppu.stale_quads = 0;
    ++ppu.pen_changes;
}

template <Patterns patterns>
void fetch_background(const Ppu2c03bChip& ppu, Line& line, const PenQuads* palettes, const PatternRows& rows_of_tiles) {
    const unsigned scroll = ppu.reg.refresh_data;
    const unsigned row = bits(scroll, 5, 5), fine_y = bits(scroll, 12, 3);
    const unsigned first_tile = ppu.reg.control & CONTROL_BACKGROUND_HIGH ? 256 : 0;

    u16* pens = line.pens;
    TileRow* rows = line.rows.data();
    const auto draw_tile = [&](unsigned name, const PenQuads& palette) {
        const unsigned tile = first_tile + name;
        const TileRow pixels =
            patterns == Patterns::latched ? tile_row(ppu, tile, fine_y) : rows_of_tiles.of<patterns>(name);
        put_pens(pens, palette, pixels);
        pens += 8;
        *rows++ = pixels;
        if constexpr (patterns == Patterns::latched) ppu.hooks.latch(tile * TILE_SIZE);
    };

    unsigned table = bits(scroll, 10, 2), column = scroll & SCROLL_COLUMN;
    for (unsigned left = ppu.reg.fine_x == 0 ? TILES_PER_ROW : TILES_PER_ROW + 1; left > 0; table ^= 1, column = 0) {
        const u8* const names = ppu.name_tables[table].bytes + row * 32;
        const u32 palettes_of_pairs =
            palettes_of_row(ppu.name_tables[table].bytes + ATTRIBUTE_TABLE + row / 4 * 8, row);
        const auto palette_of = [&](unsigned column) -> const PenQuads& {
            return palettes[palettes_of_pairs >> (column & ~1u) & 3];
        };
        const unsigned end = std::min<unsigned>(TILES_PER_ROW, column + left);
        left -= end - column;
        // Two columns share a palette.
        if (column % 2 == 1) draw_tile(names[column], palette_of(column)), ++column;
        for (; column + 1 < end; column += 2) {
            const PenQuads& palette = palette_of(column);
            draw_tile(names[column], palette);
            draw_tile(names[column + 1], palette);
        }
        if (column < end) draw_tile(names[column], palette_of(column));
    }
}

/// Switched off, it leaves the backdrop. The machine draws nothing of the background then, so that with the sprites
/// alone on, the line keeps what an earlier frame drew there; the chip shows its backdrop behind the sprites, as here.
void draw_background(const Ppu2c03bChip& ppu, Line& line) {
    const bool grey = ppu.reg.mask & MASK_GREY;
    const u16 backdrop = grey ? ppu.grey_pens[0] : ppu.pens[0];
    if (ppu.reg.mask & MASK_BACKGROUND) {
        const PenQuads* const palettes = &ppu.pen_quads[grey ? GREY_BACKGROUND_QUADS : BACKGROUND_QUADS];
        std::fill(line.rows.begin() + TILES_PER_ROW, line.rows.end(), 0);
        const PatternRows rows(ppu, ppu.reg.control & CONTROL_BACKGROUND_HIGH ? 4 : 0,
                               bits(ppu.reg.refresh_data, 12, 3));
        if (ppu.hooks.latch)
            fetch_background<Patterns::latched>(ppu, line, palettes, rows);
        else if (rows.is_flat())
            fetch_background<Patterns::flat>(ppu, line, palettes, rows);
        else
            fetch_background<Patterns::banked>(ppu, line, palettes, rows);
    } else {
        std::fill_n(line.pens, FETCHED_WIDTH, backdrop);
        line.rows.fill(0);
    }
    if (!(ppu.reg.mask & MASK_LEFT_BACKGROUND)) std::fill_n(line.pens + line.fine_x, CLIPPED_COLUMNS, backdrop);
}

TileRow fetch_sprite(const Ppu2c03bChip& ppu, const Sprite& sprite, unsigned row, unsigned height) {
    const unsigned first_tile = ppu.reg.control & CONTROL_SPRITES_HIGH ? 256 : 0;
    // A tall sprite chooses its own pattern table, with the low bit of its tile number.
    const unsigned tile = height == 8 ? first_tile + sprite.tile : (sprite.tile & 1) * 256 + (sprite.tile & 0xFE);
    const TileRow pixels = tile_row(ppu, tile, sprite.attributes & FLIP_Y ? height - 1 - row : row);
    if (ppu.hooks.latch) ppu.hooks.latch((first_tile + sprite.tile) * TILE_SIZE);
    return sprite.attributes & FLIP_X ? mirrored(pixels) : pixels;
}

/// True when any of it shows.
bool draw_sprite(Ppu2c03bChip& ppu, Line& line, const Sprite& sprite, TileRow pixels, bool is_sprite_0) {
    const unsigned x = sprite.x;
    const u8 inside = x > PICTURE_WIDTH - 8 ? 0xFF >> (x - (PICTURE_WIDTH - 8)) : 0xFF; // of the picture
    const u8 solid = opaque_columns(pixels) & inside;
    const bool behind = sprite.attributes & BEHIND_BACKGROUND;
    // The background matters only to a sprite behind it, and to sprite 0's hit.
    const u8 background = behind || is_sprite_0 ? background_at(line, x) : 0;

    if (is_sprite_0 && (solid & (behind ? 0xFF : background))) ppu.reg.status |= STATUS_SPRITE_0_HIT;
    const u8 shown = solid & ~line.taken.at(x) & (behind ? ~background : 0xFF);
    line.taken.add(x, solid);

    // Even where nothing shows, which is as quick as asking.
    const PenQuads& palette = ppu.pen_quads[SPRITE_QUADS + (sprite.attributes & PALETTE_BITS)];
    u16* const pens = line.pens + line.fine_x + x;
    put_pens_where(pens, palette[pixels & 0xFF], shown & 0x0F);
    put_pens_where(pens + 4, palette[pixels >> 8], shown >> 4);
    return shown != 0;
}

void log_eight_sprites(const Ppu2c03bChip& ppu) { logerror("> 8 sprites, scanline: %d\n", ppu.scanline); }

/// A bit for each sprite on each line, from their y: a sprite begins one line below it. A sprite the same in all four
/// bytes as the one before it is left out: drawn just after that one, in the columns that it has taken with the same
/// pixels, it would show nothing and set nothing, unless a cartridge hears of each tile fetched. The sprite RAM that a
/// console starts with is 64 sprites the same, on the picture's first eight lines. Out of line, as a line calls for it
/// seldom, and in line it took registers from the line's own drawing.
[[gnu::noinline]] void find_sprite_lines(Ppu2c03bChip& ppu, unsigned height) {
    ppu.sprites_on_line = {};
    const bool may_leave_out = !ppu.hooks.latch;
    bool left_out = false;
    u32 before = ~load_le<u32>(ppu.spriteram.data()); // unlike the first
    for (int number = 0; number < SPRITE_COUNT; ++number) {
        const u32 bytes = load_le<u32>(&ppu.spriteram[number * sizeof(Sprite)]);
        if (bytes == before && may_leave_out) {
            left_out = true;
            continue;
        }
        before = bytes;
        const int top = int(bytes & 0xFF) + 1;
        const int end = std::min<int>(top + height, PICTURE_HEIGHT);
        for (int y = top; y < end; ++y) ppu.sprites_on_line[y] |= u64{1} << number;
    }
    ppu.sprite_repeats_left_out = left_out;
    ppu.sprite_lines_height = height;
}

unsigned sprite_height(const Ppu2c03bChip& ppu) { return ppu.reg.control & CONTROL_TALL_SPRITES ? 16 : 8; }

void draw_sprites(Ppu2c03bChip& ppu, Line& line) {
    if (!(ppu.reg.mask & MASK_LEFT_SPRITES)) line.taken.bytes[0] = 0xFF;
    const unsigned height = sprite_height(ppu);
    const int line_above = ppu.scanline - 1;

    int shown = 0;
    for (u64 sprites = ppu.sprites_on_line[ppu.scanline]; sprites != 0; sprites &= sprites - 1) {
        const int number = std::countr_zero(sprites);
        const u8* const entry = &ppu.spriteram[number * sizeof(Sprite)];
        const Sprite sprite = {entry[0], entry[1], entry[2], entry[3]};
        const unsigned row = line_above - sprite.y;
        shown += draw_sprite(ppu, line, sprite, fetch_sprite(ppu, sprite, row, height), number == 0);
        if (shown == SPRITES_PER_LINE) {
            ppu.reg.status |= STATUS_EIGHT_SPRITES;
            return log_eight_sprites(ppu);
        }
    }
}

/// The pattern pages that the line's background and `sprites` read, a bit for each.
u8 pages_read(const Ppu2c03bChip& ppu, u64 sprites) {
    constexpr u8 LOW = 0x0F, HIGH = 0xF0;
    u8 pages = 0;
    if (ppu.reg.mask & MASK_BACKGROUND) pages |= ppu.reg.control & CONTROL_BACKGROUND_HIGH ? HIGH : LOW;
    if (sprites != 0)
        pages |= sprite_height(ppu) == 16 ? LOW | HIGH : ppu.reg.control & CONTROL_SPRITES_HIGH ? HIGH : LOW;
    return pages;
}

/// What the line is to be drawn from, and what it set in the status register when it was drawn from that.
DrawnLine inputs_of(Ppu2c03bChip& ppu, const DrawnLine& drawn) {
    DrawnLine inputs = {.drawn = true,
                        .control = ppu.reg.control,
                        .mask = ppu.reg.mask,
                        .fine_x = u8(ppu.reg.fine_x),
                        .refresh_data = ppu.reg.refresh_data,
                        .first_tiles = ppu.first_tiles,
                        .patterns = ppu.pattern_changes,
                        .pens = ppu.pen_changes,
                        .status = drawn.status};
    const unsigned table = bits(ppu.reg.refresh_data, 10, 2), row = bits(ppu.reg.refresh_data, 5, 5);
    for (unsigned side = 0; side < 2; ++side) {
        const u8* const bytes = ppu.name_tables[table ^ side].bytes;
        inputs.name_tables[side] = bytes;
        // The row's names, and its attributes in one of the last two rows of 32 bytes.
        if (const auto* writes = name_writes_at(ppu, bytes))
            inputs.name_writes[side] = (*writes)[row] + (*writes)[30 + row / 16];
    }
    if (ppu.reg.mask & MASK_SPRITES) {
        inputs.sprites = ppu.sprites_on_line[ppu.scanline];
        if (inputs.sprites != 0) inputs.sprite_writes = ppu.sprite_writes;
    }
    return inputs;
}

} // namespace

void pack_tile_rows(Ppu2c03bChip& ppu, u32 first_tile, u32 count, std::span<const u8> patterns) {
    // A tile is eight bytes of its pixels' low bits, a row to a byte with the leftmost pixel in the top bit, and then
    // eight bytes of their high bits. Each half of a tile's rows is packed at once from a word of each.
    if (count == 0) return;
    const u8* const tiles = patterns.subspan(first_tile * TILE_SIZE, count * TILE_SIZE).data();
    for (u32 tile = 0; tile < count; ++tile) {
        const u8* const bytes = tiles + tile * TILE_SIZE;
        const u64 low = reverse_bits_of_bytes(load_le<u64>(bytes)),
                  high = reverse_bits_of_bytes(load_le<u64>(bytes + 8));
        TileRow* const rows = &ppu.tile_rows[first_tile + tile];
        for (int half = 0; half < 2; ++half) {
            const u64 four_rows = spread_bytes(u32(low >> 32 * half)) | spread_bytes(u32(high >> 32 * half)) << 1;
            for (int row = 0; row < 4; ++row) rows[(4 * half + row) * ppu.tile_count] = TileRow(four_rows >> 16 * row);
        }
    }
}

void pack_shown_pages(Ppu2c03bChip& ppu, u8 pages) {
    for (u8 left = pages & ppu.unpacked_pages; left != 0; left &= left - 1) {
        const u32 first_tile = ppu.first_tiles[std::countr_zero(left)], rom_page = first_tile / TILES_PER_PAGE;
        if (ppu.packed_pages[rom_page]) continue;
        ppu.packed_pages[rom_page] = true;
        pack_tile_rows(ppu, first_tile, std::min<u32>(TILES_PER_PAGE, ppu.tile_count - first_tile), ppu.setup.chr_rom);
    }
    ppu.unpacked_pages &= ~pages;
}

void move_sprite_lines(Ppu2c03bChip& ppu, int number, u8 from, u8 to) {
    if (ppu.sprite_lines_height == 0) return;
    const u64 bit = u64{1} << number;
    const auto lines = [&](u8 y) {
        const unsigned top = y + 1u; // a sprite begins one line below its y
        return std::pair{std::min<unsigned>(top, PICTURE_HEIGHT),
                         std::min<unsigned>(top + ppu.sprite_lines_height, PICTURE_HEIGHT)};
    };
    const auto [old_top, old_end] = lines(from);
    for (unsigned y = old_top; y < old_end; ++y) ppu.sprites_on_line[y] &= ~bit;
    const auto [new_top, new_end] = lines(to);
    for (unsigned y = new_top; y < new_end; ++y) ppu.sprites_on_line[y] |= bit;
}

void reset_pen_quads(Ppu2c03bChip& ppu) {
    // The four pixels of this byte are those of the four pens in turn, which make the rest of a set's pens.
    constexpr u8 ALL_FOUR = 0b11'10'01'00;
    const PenQuad wanted = {u16(ppu.pens[0]), u16(ppu.pens[1]), u16(ppu.pens[2]), u16(ppu.pens[3])};
    const PenQuads* made = nullptr;
    for (PenQuads& quads : ppu.pen_quads) {
        if (quads[ALL_FOUR] != wanted) {
            if (made)
                quads = *made;
            else
                make_pen_quads(quads, ppu.pens.data());
        }
        made = &quads;
    }
    ppu.stale_quads = 0;
    ++ppu.pen_changes;
}

void ppu_render_line(Ppu2c03bChip& ppu) {
    if (ppu.stale_quads) refresh_pen_quads(ppu);
    if ((ppu.reg.mask & MASK_SPRITES) && ppu.sprite_lines_height != sprite_height(ppu))
        find_sprite_lines(ppu, sprite_height(ppu));

    // A line drawn from what it was drawn from before is left as it is, and sets what it set; the flags that earlier
    // lines set stay. A cartridge that hears of each tile must hear of them again.
    DrawnLine& drawn = ppu.drawn_lines[ppu.scanline];
    const DrawnLine inputs = inputs_of(ppu, drawn);
    constexpr u8 SET_BY_LINE = STATUS_EIGHT_SPRITES | STATUS_SPRITE_0_HIT;
    if (!ppu.hooks.latch && inputs == drawn) {
        ppu.reg.status |= drawn.status;
        if (drawn.status & STATUS_EIGHT_SPRITES) log_eight_sprites(ppu);
        return;
    }
    const u8 set_before = ppu.reg.status & SET_BY_LINE;
    ppu.reg.status &= ~SET_BY_LINE;

    if (ppu.unpacked_pages) [[unlikely]]
        pack_shown_pages(ppu, pages_read(ppu, inputs.sprites));
    Line line;
    line.fine_x = ppu.reg.fine_x;
    line.pens = ppu.bitmap.row(ppu.scanline) - line.fine_x;
    ppu.reg.status &= ~STATUS_EIGHT_SPRITES;
    ppu.drawing_line = true;
    draw_background(ppu, line);
    if (ppu.reg.mask & MASK_SPRITES) draw_sprites(ppu, line);
    ppu.drawing_line = false;

    // The guard border is left clear, as the screen may show a little of it.
    u16* const picture = line.pens + line.fine_x;
    std::fill_n(picture - 8, 8, 0);
    std::fill_n(picture + PICTURE_WIDTH, 8, 0);

    drawn = inputs;
    drawn.status = ppu.reg.status & SET_BY_LINE;
    ppu.reg.status |= set_before;
}

} // namespace nes
