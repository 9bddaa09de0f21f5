// Draws a line of the LCD: background, window and sprites. The models differ only in what their `Screen` supplies:
//
//     left, top                           where the LCD lies in the bitmap
//     video_ram(attributes)               the bank that holds a tile; the maps are in that of attributes 0
//     map_attributes(map_entry)           of a background or window tile
//     background_pens(column, attributes) for a tile that begins in that column
//     sprite_pens(sprite)
#pragma once

#include "systems/gameboy/lcd.h"
#include "video/bit_planes.h"
#include "video/generic.h"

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

/// An entry of the sprite table.
struct Sprite {
    u8 y_plus_16, x_plus_8, tile, attributes;

    int top() const { return y_plus_16 - 16; }
    int left() const { return x_plus_8 - 8; }
    int shade_set() const { return (attributes & SECOND_SHADES) != 0; }
};

constexpr int SPRITE_COUNT = 40;

/// For each of a tile's colours. The screen is indexed, so a pen is the number of a palette entry.
using Pens = std::array<u16, 4>;

/// The models with one bank of video RAM and no attribute maps.
struct PlainVideoRam {
    static const u8* video_ram(u8) { return gb_ram + VIDEO_RAM; }
    static u8 map_attributes(Offset) { return 0; }
};

template <typename Screen> class LineRenderer {
public:
    void draw() {
        if (!enabled(LCDC_ON) || !enabled(LCDC_BACKGROUND)) std::fill_n(pixels, LCD_WIDTH, 0);
        if (!enabled(LCDC_ON)) return;

        const bool window = enabled(LCDC_WINDOW) && line >= gb_ram[WY];
        const int window_left = window ? std::clamp(gb_ram[WX] - WINDOW_X_BIAS, 0, LCD_WIDTH) : LCD_WIDTH;
        if (enabled(LCDC_BACKGROUND))
            draw_layer(LCDC_HIGH_BACKGROUND_MAP, gb_ram[SCX], gb_ram[SCY] + line, 0, window_left);
        if (window) draw_layer(LCDC_HIGH_WINDOW_MAP, 0, line - gb_ram[WY], window_left, LCD_WIDTH - window_left);
        if (enabled(LCDC_SPRITES)) draw_sprites();
    }

private:
    static constexpr int WINDOW_X_BIAS = 7;
    static constexpr int MAP_WIDTH = 32, TILE_BYTES = 16;
    static constexpr Offset SIGNED_TILES = 0x1000, LOW_MAP = 0x1800, HIGH_MAP = 0x1C00;
    static constexpr u8 COLOUR_BITS = 0x03;

    bool enabled(LcdControl feature) const { return control & feature; }

    static Offset layer_tile_address(u8 tile) {
        return lcd.layout & LCDC_LOW_TILES ? tile * TILE_BYTES : SIGNED_TILES + static_cast<s8>(tile) * TILE_BYTES;
    }

    static PixelRow tile_row(Offset tile_address, int row, int height, u8 attributes) {
        if (attributes & FLIP_Y) row = height - 1 - row;
        const u8* planes = Screen::video_ram(attributes) + tile_address + 2 * row;
        return mirrored_if(attributes & FLIP_X, merge_planes(planes[0], planes[1]));
    }

    /// Shows `width` pixels of a map, from its point (`map_x`, `map_y`) on, at the column `left`.
    void draw_layer(LcdControl map_choice, u8 map_x, u8 map_y, int left, int width) {
        if (width == 0) return;
        const Offset map_row = (lcd.layout & map_choice ? HIGH_MAP : LOW_MAP) + map_y / 8 * MAP_WIDTH;
        const unsigned hidden = map_x % 8;

        // Whole tiles first, from which the part that shows is then cut.
        u8 colours[LCD_WIDTH + 8];
        u16 pens[LCD_WIDTH + 8];
        for (unsigned x = 0; x < hidden + width; x += 8) {
            const Offset entry = map_row + low_byte(map_x + x) / 8;
            const u8 attributes = Screen::map_attributes(entry);
            const PixelRow row = tile_row(layer_tile_address(Screen::video_ram(0)[entry]), map_y % 8, 8, attributes);
            const Pens& palette = screen.background_pens(x < hidden ? left : left + x - hidden, attributes);
            store_le<PixelRow>(colours + x, row | in_every_pixel(attributes & BACKGROUND_FIRST));
            u16* const tile_pens = pens + x;
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) tile_pens[i] = palette[pixel_at(row, i)];
        }
        std::copy_n(pens + hidden, width, pixels + left);
        next_colour = std::copy_n(colours + hidden, width, next_colour);
    }

    /// Any number of them fit on a line, and the first in the table is in front.
    void draw_sprites() {
        const int height = enabled(LCDC_TALL_SPRITES) ? 16 : 8;
        const u8* const table = gb_ram + SPRITE_TABLE;
        const unsigned line_plus_16 = line + 16;
        // Clang, which cannot always follow the hint, decides for itself.
#ifndef __clang__
#pragma GCC unroll 8
#endif
        for (int number = SPRITE_COUNT - 1; number >= 0; --number) {
            const u8* entry = table + number * sizeof(Sprite);
            if (line_plus_16 - entry[0] < unsigned(height)) [[unlikely]]
                draw_sprite({entry[0], entry[1], entry[2], entry[3]}, height);
        }
    }

    void draw_sprite(const Sprite& sprite, int height) {
        const int tile = height == 16 ? sprite.tile & ~1 : sprite.tile;
        const PixelRow row = tile_row(tile * TILE_BYTES, line - sprite.top(), height, sprite.attributes);
        const Pens palette = screen.sprite_pens(sprite);
        const int end = std::min(sprite.left() + 8, LCD_WIDTH);
        for (int x = std::max(sprite.left(), 0); x < end; ++x) {
            const u8 colour = pixel_at(row, x - sprite.left());
            if (colour != 0 && !hides(lcd.line_colours[x], sprite)) pixels[x] = palette[colour];
        }
    }

    bool hides(u8 background, const Sprite& sprite) const {
        if (sprite.attributes & BACKGROUND_FIRST) return background != 0;
        return (background & BACKGROUND_FIRST) && (background & COLOUR_BITS) && enabled(LCDC_BACKGROUND);
    }

    const Screen screen{};
    const u8 control = gb_ram[LCDC];
    const int line = gb_ram[LY];
    u16* const pixels = tmpbitmap.row(Screen::top + line) + Screen::left;
    u8* next_colour = lcd.line_colours.data();
};

} // namespace gameboy
