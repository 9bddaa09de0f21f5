// What the Game Boy Color adds: banks of video and work RAM, colour palettes and a DMA into video RAM.
#pragma once

#include "base/types.h"

#include <span>

namespace gameboy {

/// Eight palettes of four colours for the background, then as many for the sprites.
constexpr int GBC_COLOR_TABLE_LENGTH = 64;

void palette_init_gbc(std::span<u16> color_table, std::span<const u8>);
void reset_color();

/// From LCDC on.
void gbc_video_w(Offset offset, u8 data);

void gbc_refresh_scanline();
void gbc_horizontal_blank();
bool gbc_hdma_running();

} // namespace gameboy
