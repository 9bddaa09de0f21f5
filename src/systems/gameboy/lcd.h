// The Game Boy's LCD controller: its line timing, its registers and the monochrome picture.
#pragma once

#include "systems/gameboy/registers.h"

#include <span>

namespace gameboy {

constexpr int LCD_WIDTH = 160, LCD_HEIGHT = 144;
constexpr int LINES_PER_FRAME = 154;

enum LcdControl : u8 {
    LCDC_BACKGROUND = 0x01,
    LCDC_SPRITES = 0x02,
    LCDC_TALL_SPRITES = 0x04,
    LCDC_HIGH_BACKGROUND_MAP = 0x08,
    LCDC_LOW_TILES = 0x10,
    LCDC_WINDOW = 0x20,
    LCDC_HIGH_WINDOW_MAP = 0x40,
    LCDC_ON = 0x80,
};

/// What differs from one model to the next.
struct LcdModel {
    void (*refresh_scanline)() = nullptr;
    void (*horizontal_blank)() = nullptr;
};

/// The shade of each of a tile's four colours, from 0 for the lightest.
using Shades = std::array<u8, 4>;

constexpr Shades unpack_shades(u8 palette) {
    return {u8(palette & 3), u8(palette >> 2 & 3), u8(palette >> 4 & 3), u8(palette >> 6)};
}

struct Lcd {
    LcdModel model;
    u8 layout = 0; ///< the bits of LCDC that choose tiles and maps
    Shades background_shades{};
    std::array<Shades, 2> sprite_shades{};
    /// The colours of the background and the window on the line drawn last, for the sprites' priority.
    std::array<u8, LCD_WIDTH> line_colours{};
};

inline Lcd lcd;

void reset_lcd(const LcdModel& model);

/// Runs once for every line of the frame.
void gb_scanline_interrupt();

/// From LCDC on.
void gb_video_w(Offset offset, u8 data);

void gb_refresh_scanline();

void palette_init_gb(std::span<u16> color_table, std::span<const u8>);
void palette_init_gbpocket(std::span<u16> color_table, std::span<const u8>);

// The Super Game Boy and the Color have a pen for each of their colours, five bits each of blue, green and red.

constexpr int COLOR_COUNT = 0x8000;
constexpr u16 BLACK = 0x0000, WHITE = 0x7FFF;
constexpr std::array<u16, 4> GREYS = {WHITE, 0x5294, 0x294A, BLACK};

void set_all_colors();

} // namespace gameboy
