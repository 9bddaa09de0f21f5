// Draws a line of the LCD: background, window and sprites. The models differ only in what their `Screen` supplies:
//
//     left, top                             where the LCD lies in the bitmap
//     video_ram(attributes)                 the bank that holds a tile; the maps are in that of attributes 0
//     map_attributes(map_entry)             of a background or window tile
//     row_has_attributes(map_row)           whether any tile of a row of a map has attributes other than 0
//     background_quads(column, attributes)  the pens for a tile that begins in that column, as `PenQuads`
//     plain_quads_made()                    whether those of all tiles with attributes 0 are made
//     sprite_quads(sprite)                  the pens of a sprite, as `PenQuads`
#pragma once

#include "systems/gameboy/lcd.h"
#include "video/bit_planes.h"
#include "video/generic.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace gameboy {

/// Of a sprite, and on the Color of a background tile too.
enum Attribute : u8 {
    COLOR_PALETTE = 0x07,
    SECOND_BANK = 0x08,
    SECOND_SHADES = 0x10,
    FLIP_X = 0x20,
    FLIP_Y = 0x40,
    BACKGROUND_FIRST = 0x80,
};

/// Of the background's and the window's maps, in tiles.
constexpr int MAP_WIDTH = 32;

/// An entry of the sprite table.
struct Sprite {
    u8 y_plus_16, x_plus_8, tile, attributes;

    int top() const { return y_plus_16 - 16; }
    int left() const { return x_plus_8 - 8; }
    int shade_set() const { return (attributes & SECOND_SHADES) != 0; }
};

/// A byte with its bits in the opposite order.
inline constexpr auto mirrored_bits = tabulate<u8, 256>([](int value) {
    u8 mirrored = 0;
    for (int position = 0; position < 8; ++position) mirrored |= bit(value, position) << (7 - position);
    return mirrored;
});

/// For each of eight bytes, 0xFF where it is at most `limit`, as unsigned numbers, and 0 elsewhere. Where the high bits
/// differ they decide; where they agree, whether the low seven bits of the limit, with a bit above them to borrow
/// from, still have it after the value's are taken away.
constexpr u64 bytes_at_most(u64 values, u8 limit) {
    constexpr u64 HIGH_BITS = in_every_pixel(0x80);
    const u64 limits = in_every_pixel(limit);
    const u64 low_bits_fit = (limits | HIGH_BITS) - (values & ~HIGH_BITS);
    const u64 at_most = ((~values & limits) | (~(values ^ limits) & low_bits_fit)) & HIGH_BITS;
    return (at_most >> 7) * 0xFF;
}

/// The models with one bank of video RAM and no attribute maps.
struct PlainVideoRam {
    static const u8* video_ram(u8) { return gb_ram + VIDEO_RAM; }
    static u8 map_attributes(Offset) { return 0; }
    static bool row_has_attributes(Offset) { return false; }
};

template <typename Screen> class LineRenderer {
public:
    /// Only the margins of the line are cleared: all between them is drawn over.
    LineRenderer() {
        std::fill_n(drawn.begin(), SPRITE_WIDTH, 0);
        std::fill_n(drawn.end() - SPRITE_WIDTH, SPRITE_WIDTH, 0);
    }

    void draw() {
        compose();
        tmpbitmap.write_row<LCD_WIDTH>(Screen::left, Screen::top + line, pixels);
    }

private:
    void compose() {
        if (!enabled(LCDC_ON) || !enabled(LCDC_BACKGROUND)) std::fill_n(pixels, LCD_WIDTH, 0);
        if (!enabled(LCDC_ON)) return;

        const bool window = enabled(LCDC_WINDOW) && line >= gb_ram[WY];
        const int window_left = window ? std::clamp(gb_ram[WX] - WINDOW_X_BIAS, 0, LCD_WIDTH) : LCD_WIDTH;
        if (enabled(LCDC_BACKGROUND))
            draw_layer(LCDC_HIGH_BACKGROUND_MAP, gb_ram[SCX], gb_ram[SCY] + line, 0, window_left);
        if (window) draw_layer(LCDC_HIGH_WINDOW_MAP, 0, line - gb_ram[WY], window_left, LCD_WIDTH - window_left);
        if (enabled(LCDC_SPRITES)) draw_sprites();
    }

    static constexpr int WINDOW_X_BIAS = 7;
    static constexpr int TILE_BYTES = 16;
    static constexpr Offset SIGNED_TILES = 0x1000, LOW_MAP = 0x1800, HIGH_MAP = 0x1C00;
    static constexpr u8 COLOUR_BITS = 0x03;

    bool enabled(LcdControl feature) const { return control & feature; }

    static Offset layer_tile_address(bool low_tiles, u8 tile) {
        return low_tiles ? tile * TILE_BYTES : SIGNED_TILES + static_cast<s8>(tile) * TILE_BYTES;
    }

    /// A tile's row as its two bit planes, turned round already if the tile is mirrored.
    struct Planes {
        u8 low, high;
    };

    static Planes tile_planes(Offset tile_address, int row, int height, u8 attributes) {
        if (attributes & FLIP_Y) row = height - 1 - row;
        const u8* planes = Screen::video_ram(attributes) + tile_address + 2 * row;
        if (attributes & FLIP_X) return {mirrored_bits[planes[0]], mirrored_bits[planes[1]]};
        return {planes[0], planes[1]};
    }

    static const u8* plain_row(const u8* rows, bool low_tiles, u8 tile) {
        return rows + (low_tiles ? std::ptrdiff_t{tile} : std::ptrdiff_t{static_cast<s8>(tile)}) * TILE_BYTES;
    }

    static Planes plain_planes(const u8* rows, bool low_tiles, u8 tile) {
        const u8* const planes = plain_row(rows, low_tiles, tile);
        return {planes[0], planes[1]};
    }

    /// Stores a quad from a copy, as four u16s: no store can then change a table or a pointer that the next tile needs.
    static void put(u16* pens, const Quad quad) {
        for (int x = 0; x < 4; ++x) pens[x] = quad[x];
    }

    /// Shows `width` pixels of a map, from its point (`map_x`, `map_y`) on, at the column `left`.
    void draw_layer(LcdControl map_choice, u8 map_x, u8 map_y, int left, int width) {
        if (width == 0) return;
        const Offset map_row = (lcd.layout & map_choice ? HIGH_MAP : LOW_MAP) + map_y / 8 * MAP_WIDTH;
        // Most rows have none (all of those of a monochrome cartridge): their tiles are drawn without looking, and
        // mostly with quads that are all made. The tiles' numbering, too, holds for the whole row, and each way has a
        // loop of its own.
        const auto draw = [&](auto with_attributes, auto quads_made) {
            if (lcd.layout & LCDC_LOW_TILES)
                draw_tiles<with_attributes, true, quads_made>(map_row, map_x, map_y, left, width);
            else
                draw_tiles<with_attributes, false, quads_made>(map_row, map_x, map_y, left, width);
        };
        if (Screen::row_has_attributes(map_row))
            draw(std::true_type{}, std::false_type{});
        else if (screen.plain_quads_made())
            draw(std::false_type{}, std::true_type{});
        else
            draw(std::false_type{}, std::false_type{});
    }

    template <bool with_attributes, bool low_tiles, bool quads_made>
    void draw_tiles(Offset map_row, u8 map_x, u8 map_y, int left, int width) {
        const unsigned hidden = map_x % 8;

        // Whole tiles, from the first that shows in part: what they put beyond the layer's edges is drawn over next,
        // or lies in the margins. A tile's pens are looked up by four pixels, or while all those quads are made by its
        // whole row. Each colour is kept at its own column. The documented renderer keeps them in drawing order, the
        // background's from the first entry and the window's after them, which matches the columns only while the
        // background covers those before the window: with the background off, a window's colours would lie from the
        // first entry on, and a sprite behind the background would be tested against the colours of other columns.
        u8* const colours = lcd.line_colours.data() + SPRITE_WIDTH + left - hidden;
        u16* const pens = pixels + left - hidden;
        const u8* const map = Screen::video_ram(0) + map_row;
        // Without attributes no tile is mirrored, and the row drawn lies at the same place in each.
        const u8* const plain_rows = Screen::video_ram(0) + (low_tiles ? 0 : SIGNED_TILES) + 2 * (map_y % 8);
        // The quads are looked up in a copy, which no colour stored can change.
        const Screen tiles_screen = screen;
        const auto quads_at = [&](unsigned x, u8 attributes) -> PenQuads& {
            return tiles_screen.background_quads(x < hidden ? left : left + x - hidden, attributes);
        };
        if constexpr (quads_made) {
            unsigned column = map_x / 8;
            u8* colour = colours;
            for (u16* pen = pens; pen < pens + hidden + width; pen += 8, colour += 8, ++column) {
                const u8* const planes = plain_row(plain_rows, low_tiles, map[column % MAP_WIDTH]);
                const TileRow& row = quads_at(pen - pens, 0).made_row(load_le<u16>(planes));
                std::memcpy(pen, row.pens.data(), sizeof row.pens);
                store_le<PixelRow>(colour, row.colours);
            }
            return;
        }
        for (unsigned x = 0, column = map_x / 8; x < hidden + width; x += 8, ++column) {
            const u8 attributes = with_attributes ? Screen::map_attributes(map_row + column % MAP_WIDTH) : 0;
            const u8 tile = map[column % MAP_WIDTH];
            PenQuads& quads = quads_at(x, attributes);
            const auto [low, high] = with_attributes
                                         ? tile_planes(layer_tile_address(low_tiles, tile), map_y % 8, 8, attributes)
                                         : plain_planes(plain_rows, low_tiles, tile);
            store_le<PixelRow>(colours + x, merge_planes(low, high) | in_every_pixel(attributes & BACKGROUND_FIRST));
            put(pens + x, quads.quad((low >> 4) | (high & 0xF0)));
            put(pens + x + 4, quads.quad((low & 0x0F) | low_byte(high << 4)));
        }
    }

    /// Any number of them fit on a line, and the first in the table is in front: they are drawn from the last.
    void draw_sprites() {
        const int height = enabled(LCDC_TALL_SPRITES) ? 16 : 8;
        const u8 in_front = highest_colour_shown_over_in_front();
        const u8* const table = gb_ram + SPRITE_TABLE;
        for (u64 on_line = sprites_by_line(height)[line]; on_line != 0;) {
            const int number = std::bit_width(on_line) - 1;
            on_line &= ~(u64{1} << number);
            const u8* entry = table + number * sizeof(Sprite);
            const Sprite sprite = {entry[0], entry[1], entry[2], entry[3]};
            if (sprite.left() < LCD_WIDTH) draw_sprite(sprite, height, in_front);
        }
    }

    void draw_sprite(const Sprite& sprite, int height, u8 in_front) {
        const int tile = height == 16 ? sprite.tile & ~1 : sprite.tile;
        const auto [low, high] = tile_planes(tile * TILE_BYTES, line - sprite.top(), height, sprite.attributes);
        PenQuads& quads = screen.sprite_quads(sprite);
        const u8 limit = sprite.attributes & BACKGROUND_FIRST ? 0 : in_front;
        // Whether a pixel shows depends on the picture, which a branch predictor cannot foresee: the eight are chosen
        // by a mask instead, a byte for each, which is widened to the pens' lanes.
        u64 shown = pixels_of_plane[low | high] * 0xFF;
        // Most sprites are in front of a background with no tile in front of them: all of them then show over it.
        const u64 under = load_le<u64>(lcd.line_colours.data() + SPRITE_WIDTH + sprite.left());
        if (!(limit & BACKGROUND_FIRST) || (under & in_every_pixel(BACKGROUND_FIRST)))
            shown &= bytes_at_most(under, limit);
        using Halves [[gnu::vector_size(16)]] = u64;
        using Bytes [[gnu::vector_size(16)]] = u8;
        using EightPens [[gnu::vector_size(16)]] = u16;
        const Bytes bytes = Bytes(Halves{shown, 0});
        const auto mask =
            EightPens(__builtin_shufflevector(bytes, bytes, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
        const auto pens = EightPens(Halves{std::bit_cast<u64>(quads.quad((low >> 4) | (high & 0xF0))),
                                           std::bit_cast<u64>(quads.quad((low & 0x0F) | low_byte(high << 4)))});
        EightPens before;
        u16* const sprite_pixels = pixels + sprite.left();
        std::memcpy(&before, sprite_pixels, sizeof before);
        const EightPens after = (pens & mask) | (before & ~mask);
        std::memcpy(sprite_pixels, &after, sizeof after);
    }

    /// The highest of the background's colours (0 to 3, with BACKGROUND_FIRST for a tile in front) over which a
    /// sprite in front shows: all but colours 1 to 3 of a tile in front, and those too while the background is off.
    /// One behind shows only over colour 0 of a tile that is not in front.
    u8 highest_colour_shown_over_in_front() const {
        return enabled(LCDC_BACKGROUND) ? BACKGROUND_FIRST : BACKGROUND_FIRST | COLOUR_BITS;
    }

    const Screen screen{};
    const u8 control = gb_ram[LCDC];
    const int line = gb_ram[LY];
    /// The line is drawn here first, between margins into which sprites and tiles may reach.
    std::array<u16, LINE_WITH_MARGINS> drawn;
    u16* const pixels = drawn.data() + SPRITE_WIDTH;
};

} // namespace gameboy
