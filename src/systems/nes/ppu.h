// The Ricoh 2C03B picture processor. It times its own scanlines, and draws each into a bitmap of its own.
#pragma once

#include "core/handlers.h"
#include "video/bitmap.h"

#include <span>

namespace nes {

constexpr int PICTURE_WIDTH = 256, PICTURE_HEIGHT = 240;
constexpr int NTSC_LINES = 262, PAL_LINES = 305;

/// How the four name tables are laid over the memory behind them.
enum class Mirroring { four_screen, vertical, horizontal, single_high, single_low };

/// Of one chip. A machine may have two, which every call tells apart by `which`.
struct Ppu2c03bSetup {
    std::span<const u8> chr_rom{}; ///< a multiple of 8 KB; without any, the chip has pattern RAM
    int gfx_set = 0;               ///< the machine's graphics set that its tiles become
    int color_base = 0;            ///< of its 64 colours in the palette, and of its 32 in the colour table
    Mirroring mirroring = Mirroring::four_screen;
    void (*nmi)() = nullptr;
};

/// The line that is about to be drawn.
struct Scanline {
    int number;
    bool is_last;   ///< of the frame
    bool rendering; ///< the background or the sprites are on
};

/// Returns the byte to store for a write to the data register.
using VideoAccessCallback = u8 (*)(Offset address, u8 data);

void ppu2c03b_init_palette(int first_entry);
/// False for no chip, or more than two.
bool ppu2c03b_init(std::span<const Ppu2c03bSetup> setups);
void ppu2c03b_stop();

/// Clears the registers and all callbacks but the NMI's, maps the first 8 KB of patterns and begins a frame of 262
/// lines, each as long as `scan_scale` lines of the screen. Memory and mirroring stay as they are.
void ppu2c03b_reset(int which, int scan_scale);
void ppu2c03b_set_scanlines_per_frame(int which, int lines);
/// Makes `line` the next line, `seconds` from now. The lines of the picture, and the first of the next frame, come when
/// the screen's beam reaches theirs; those below the picture follow one another. So a line of the picture may only be
/// the beam's own, but any line from the one below the picture on may come next.
void ppu2c03b_move_to_line(int which, int line, double seconds);

void ppu2c03b_set_nmi_callback(int which, void (*nmi)());
void ppu2c03b_set_scanline_callback(int which, void (*scanline)(Scanline));
void ppu2c03b_set_vidaccess_callback(int which, VideoAccessCallback video_access);
/// It hears of each tile and sprite fetched, and of each access to the data register.
void ppu2c03b_set_latch_callback(int which, void (*latch)(Offset address));

u8 ppu2c03b_r(int which, Offset offset);
void ppu2c03b_w(int which, Offset offset, u8 data);

inline constexpr auto ppu2c03b_0_r = bound<ppu2c03b_r, 0>;
inline constexpr auto ppu2c03b_0_w = bound<ppu2c03b_w, 0>;

/// Fills the sprite RAM; with zeros where `source` ends early.
void ppu2c03b_spriteram_dma(int which, std::span<const u8> source);

void ppu2c03b_render(int which, Bitmap& bitmap, bool flip_x, bool flip_y, int x, int y);
/// The faster form of rendering upright at the top left of the screen: shows the picture in the screen bitmap's place.
void ppu2c03b_show(int which);
/// A point outside the picture gives the nearest one inside.
Pen ppu2c03b_get_pixel(int which, int x, int y);
int ppu2c03b_get_colorbase(int which);

/// Shows the CHR ROM from a bank of `bank_pages` KB on in `count` of the eight 1 KB pattern pages. Any bank is safe.
void ppu2c03b_set_videorom_bank(int which, int first_page, int count, int bank, int bank_pages);

void ppu2c03b_set_mirroring(int which, Mirroring mirroring);
/// Puts one of the first chip's four 1 KB pages of name-table memory behind a name table.
void ppu_mirror_custom(int table, int memory_page);
/// Puts 1 KB of its CHR ROM there, which ignores writes.
void ppu_mirror_custom_vrom(int table, u32 offset);

} // namespace nes
