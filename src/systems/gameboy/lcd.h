// The Game Boy's LCD controller: its line timing, its registers and the monochrome picture.
#pragma once

#include "base/tables.h"
#include "core/timer.h"
#include "systems/gameboy/registers.h"
#include "video/bit_planes.h"

#include <span>

namespace gameboy {

constexpr int LCD_WIDTH = 160, LCD_HEIGHT = 144;
constexpr int LINES_PER_FRAME = 154;

/// The sprite table has an entry of four bytes for each sprite.
constexpr int SPRITE_COUNT = 40, SPRITE_TABLE_SIZE = 4 * SPRITE_COUNT;
/// By which a sprite may reach past either edge of the LCD. A line is drawn between margins as wide.
constexpr int SPRITE_WIDTH = 8, LINE_WITH_MARGINS = SPRITE_WIDTH + LCD_WIDTH + SPRITE_WIDTH;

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
    /// Whether `horizontal_blank` has work to do as the line's drawing ends. A model that comes to have some while a
    /// line is drawn calls `watch_horizontal_blank`.
    bool (*works_in_horizontal_blank)() = nullptr;
};

/// The shade of each of a tile's four colours, from 0 for the lightest. They are as wide as pens: the monochrome
/// models show a shade as its own pen.
using Shades = std::array<u16, 4>;

constexpr Shades unpack_shades(u8 palette) {
    return {u16(palette & 3), u16(palette >> 2 & 3), u16(palette >> 4 & 3), u16(palette >> 6)};
}

/// For each line, a bit for each sprite that lies on it, by the sprite's number. Most programs move their sprites once
/// a frame, or not at all, so the search is made again only when a sprite's Y or the sprites' height has changed.
struct SpriteLines {
    std::array<u8, SPRITE_TABLE_SIZE> table{}; ///< as it was searched
    int height = 0;                            ///< none before the first search
    std::array<u64, LCD_HEIGHT> on_line{};
};

/// For each of a tile's colours. The screen is indexed, so a pen is the number of a palette entry.
using Pens = std::array<u16, 4>;

/// The pens of four pixels of a tile's row, from the leftmost.
using Quad = std::array<u16, 4>;

/// A row of a tile, made from its two planes: its pixels' pens and their colours, from the leftmost.
struct alignas(32) TileRow {
    std::array<u16, 8> pens;
    PixelRow colours;
    u32 planes; ///< the first in the low byte
};

/// The quads of one set of pens, by the four bits that each of a tile's two planes has for the four pixels: the first
/// plane's are the low half of the index. Each quad is made when it is first looked up after the pens have changed,
/// which costs little even for a program that changes its palettes on every line. Pens that stay as they are for a
/// while have all their quads made at once, which can then be looked up without asking, and whole rows too.
class PenQuads {
public:
    PenQuads& for_pens(const Pens& wanted) {
        if (wanted != pens) forget(wanted);
        return *this;
    }

    /// Before each line that the quads may be used for.
    PenQuads& count_line() {
        if (lines_unchanged < LINES_BEFORE_ALL_MADE && ++lines_unchanged == LINES_BEFORE_ALL_MADE) make_all();
        return *this;
    }

    const Quad& quad(u8 index) {
        if (made[index] != generation) [[unlikely]]
            make(index);
        return quads[index];
    }

    bool all_made() const { return lines_unchanged == LINES_BEFORE_ALL_MADE; }
    /// Only while all are made.
    const Quad& made_quad(u8 index) const { return quads[index]; }

    /// Only while all are made: a tile's row by its two planes, the first in the low byte. The rows looked up last
    /// are kept: a picture has few kinds of rows, and most are found again on the next line and the next frame.
    const TileRow& made_row(u16 planes) {
        TileRow& row = rows[planes * ROW_HASH >> (32 - ROW_SLOT_BITS)];
        if (row.planes != planes) [[unlikely]]
            make_row(row, planes);
        return row;
    }

private:
    /// A frame's worth of lines with the pens unchanged. Making all 256 costs about what six lines' worth of quads
    /// made one at a time does, which pens that have held for a frame are likely to pay back.
    static constexpr int LINES_BEFORE_ALL_MADE = 144;

    /// A row's slot is picked by the high bits of its planes times a number of mixed bits.
    static constexpr int ROW_SLOT_BITS = 8;
    static constexpr u32 ROW_HASH = 0x9E37'79B1;
    /// Planes that no row has, in a slot that holds none.
    static constexpr u32 NO_ROW = 0xFFFF'FFFF;

    void forget(const Pens& wanted);
    void make(u8 index);
    void make_all();
    void make_row(TileRow& row, u16 planes) const;

    /// Those looked up while all quads are made, each in the slot that its planes pick; forgotten as they are made.
    /// First, so that a row lies at the offset of its slot alone.
    std::array<TileRow, 1 << ROW_SLOT_BITS> rows =
        tabulate<TileRow, 1 << ROW_SLOT_BITS>([](int) { return TileRow{.planes = NO_ROW}; });
    Pens pens{};
    u32 generation = 1;          ///< counts the changes of the pens
    std::array<u32, 256> made{}; ///< the generation of each quad; one of another is stale
    std::array<Quad, 256> quads{};
    int lines_unchanged = 0; ///< since the pens last changed
};

struct Lcd {
    LcdModel model;
    u8 layout = 0; ///< the bits of LCDC that choose tiles and maps
    Shades background_shades{};
    std::array<Shades, 2> sprite_shades{};
    PenQuads background_quads;
    std::array<PenQuads, 2> sprite_quads; ///< for each set of sprite shades
    /// The colours of the background and the window on the line drawn last, for the sprites' priority. Its margins,
    /// into which tiles and sprites reach, are never shown.
    std::array<u8, LINE_WITH_MARGINS> line_colours{};
    SpriteLines sprite_lines;
    /// Set anew at the start of each visible line, for the end of drawing: it tells the modes that follow the sprite
    /// search, and is armed only when the end of drawing has work to do.
    Timer horizontal_blank;
};

inline Lcd lcd;

void reset_lcd(const LcdModel& model);

/// Runs once for every line of the frame.
void gb_scanline_interrupt();

/// From LCDC on.
void gb_video_w(Offset offset, u8 data);

/// What STAT reads, with the mode of the moment.
u8 gb_stat_r();

/// Makes sure that the end of drawing on this line, if it is still to come, is an event.
void watch_horizontal_blank();

/// Makes the bitmap that the lines are drawn into, which records what they change for the display.
bool video_start_gb();

void gb_refresh_scanline();

/// Which sprites of `height` lines lie on each line, by the sprite table as it is now.
const std::array<u64, LCD_HEIGHT>& sprites_by_line(int height);

void palette_init_gb(std::span<u16> color_table, std::span<const u8>);
void palette_init_gbpocket(std::span<u16> color_table, std::span<const u8>);

// The Super Game Boy and the Color have a pen for each of their colours, five bits each of blue, green and red.

constexpr int COLOR_COUNT = 0x8000;
constexpr u16 BLACK = 0x0000, WHITE = 0x7FFF;
constexpr std::array<u16, 4> GREYS = {WHITE, 0x5294, 0x294A, BLACK};

void set_all_colors();

} // namespace gameboy
