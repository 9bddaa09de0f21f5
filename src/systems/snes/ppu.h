// The picture processor: its memories, and what its registers leave for the drawing of lines.
#pragma once

#include "core/regions.h"
#include "systems/snes/registers.h"

#include <array>

namespace snes {

constexpr int LORES_WIDTH = 256, HIRES_WIDTH = 512, SHORT_HEIGHT = 225, TALL_HEIGHT = 240;

constexpr RegionCode VRAM_REGION = REGION_GFX1, CGRAM_REGION = REGION_USER1, OAM_REGION = REGION_USER2;
constexpr u32 VRAM_SIZE = 128_KiB, OAM_WORDS = 544;

/// Colours have five bits each of red, green and blue, red lowest. The palette holds every one at its own number.
constexpr int COLOR_COUNT = 0x8000;
constexpr int FIXED_COLOR = 256; ///< it follows the colours in their memory

constexpr u8 RANGE_OVER = 0x40, TIME_OVER = 0x80; // STAT77

/// In the order of their bits in the registers.
enum Layer { BG1, BG2, BG3, BG4, OBJ, BACKDROP };

struct SnesPpu {
    std::span<u8> vram, cgram, oam;
    std::array<u16, FIXED_COLOR + 1> colors{}; ///< at the master brightness

    // The registers that take two writes.
    std::array<u16, BG4VOFS - BG1HOFS + 1> scroll{};
    std::array<u16, M7Y - M7A + 1> matrix{};

    int line = 0;
    int height = TALL_HEIGHT;
    int mode = 0;
    bool windows_changed = true, brightness_changed = true;

    u16 scroll_x(int layer) const { return scroll[2 * layer]; }
    u16 scroll_y(int layer) const { return scroll[2 * layer + 1]; }
    s16 mode7(Register which) const { return static_cast<s16>(matrix[which - M7A]); }
    bool is_hires() const { return mode == 5 || mode == 6; }
};

inline SnesPpu snes_ppu;

void start_ppu();
void snes_video_reset();

/// For the addresses from INIDISP to STAT78.
u8 ppu_read(u16 address);
void ppu_write(u16 address, u8 data);

/// What VMDATAL and VMDATAH do. DMA, which brings most of the data, writes there without the search through the
/// other registers.
void write_vram_data(bool high, u8 data);

/// The same for a run of bytes, such as DMA brings: byte i goes to VMDATAH if bit (first + i) % 4 of `high_ports` is
/// set. What the bytes are read from must not change as they are written.
void write_vram_run(std::span<const u8> data, u8 high_ports, u32 first);

/// Goes back to the sprite address that the program last set.
void reload_oam_address();

void snes_update_palette();
void palette_init_snes(std::span<u16> color_table, std::span<const u8> color_prom);
void snes_refresh_scanline(int line);

} // namespace snes
