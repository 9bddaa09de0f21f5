// The Super Game Boy, which colours the LCD's picture and frames it. A program sends it commands through P1.
#pragma once

#include "systems/gameboy/lcd.h"

#include <optional>

namespace gameboy {

constexpr int SGB_WIDTH = 256, SGB_HEIGHT = 224;

/// Eight rows of 16. The first holds the game's four palettes of four colours; the last four are the border's.
constexpr int SGB_COLOR_TABLE_LENGTH = 128;

/// The LCD is coloured in cells of 8 x 8 pixels.
constexpr int CELL_COLUMNS = LCD_WIDTH / 8, CELL_ROWS = LCD_HEIGHT / 8;

/// Any other value shows the picture too.
enum class ScreenMask : u8 { NONE, FROZEN, BLACK, WHITE };

/// What the commands set and the picture is made from.
struct SuperDisplay {
    std::array<std::array<u8, CELL_COLUMNS>, CELL_ROWS> cell_palettes{};
    ScreenMask mask = ScreenMask::NONE;
    std::span<u8> border_tiles;
    std::array<u8, 2_KiB> border_map{}; ///< 32 x 32 words
    bool shifted_border = false;        ///< two games send their border in another arrangement

    // What the bitmap shows already need not be drawn again.
    ScreenMask painted_mask = ScreenMask::NONE;
    bool border_changed = true;
    std::array<PenQuads, 4> background_quads; ///< for each of the game's palettes
    /// The shades for which the quads were made last; none until they are, nor after colours have been loaded.
    std::optional<Shades> quads_shades;
    std::array<std::array<PenQuads, 2>, 4> sprite_quads; ///< for each of the game's palettes and sets of shades
};

inline SuperDisplay super_display;

void palette_init_sgb(std::span<u16> color_table, std::span<const u8>);

/// Switches the unit on. Its palettes, its border map and a command half received outlast a reset.
bool video_start_sgb();
void reset_super();

/// From P1 on.
void sgb_io_w(Offset offset, u8 data);

void sgb_refresh_scanline();

} // namespace gameboy
