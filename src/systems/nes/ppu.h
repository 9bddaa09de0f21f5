// The Ricoh 2C03B picture processor. It times its own scanlines, and draws each into a bitmap of its own.
#pragma once

#include "video/bitmap.h"

#include <span>

namespace nes {

constexpr int PICTURE_WIDTH = 256, PICTURE_HEIGHT = 240;

/// How the four name tables are laid over the memory behind them.
enum class Mirroring { four_screen, vertical, horizontal, single_high, single_low };

struct Ppu2c03bSetup {
    std::span<const u8> chr_rom; ///< a multiple of 8 KB; without any, the chip has pattern RAM
    void (*nmi)() = nullptr;
};

/// The line that is about to be drawn.
struct Scanline {
    int number;
    bool is_last;   ///< of the frame
    bool rendering; ///< the background or the sprites are on
};

/// What a cartridge sees of the chip's work.
struct PpuHooks {
    void (*scanline)(Scanline) = nullptr;
    void (*latch)(Offset address) = nullptr; ///< for each tile and sprite fetched, and each access to the data register
};

void ppu2c03b_init_palette();
void ppu2c03b_init(const Ppu2c03bSetup& setup);
void ppu2c03b_stop();

/// Clears the registers and hooks and maps the first 8 KB of patterns. Memory and mirroring stay as they are.
void ppu2c03b_reset(int scanlines_per_frame);
void ppu2c03b_set_hooks(const PpuHooks& hooks);

u8 ppu2c03b_r(Offset offset);
void ppu2c03b_w(Offset offset, u8 data);

/// Fills the sprite RAM; with zeros where `source` ends early.
void ppu2c03b_spriteram_dma(std::span<const u8> source);

const Bitmap& ppu2c03b_bitmap();

/// Shows the CHR ROM from a bank of `bank_pages` KB on in `count` of the eight 1 KB pattern pages. Any bank is safe.
void ppu2c03b_set_videorom_bank(int first_page, int count, int bank, int bank_pages);

void ppu2c03b_set_mirroring(Mirroring mirroring);
/// Puts one of the four 1 KB pages of name-table memory behind a name table.
void ppu_mirror_custom(int table, int memory_page);
/// Puts 1 KB of the CHR ROM there, which ignores writes.
void ppu_mirror_custom_vrom(int table, u32 offset);

} // namespace nes
