// The Saturn's sprite processor (VDP1) and background processor (VDP2).
#pragma once

#include "base/rect.h"
#include "core/handlers.h"

#include <array>
#include <span>

class Bitmap;

namespace saturn {

constexpr int SCREEN_WIDTH = 704, SCREEN_HEIGHT = 512, COLOR_COUNT = 0x8000;

enum Vdp2Register { TV_SCREEN_MODE = 0, MAP_OFFSETS = 30, NBG2_MAP = 36, NBG3_MAP = 38, VDP2_REGISTER_COUNT = 144 };
constexpr u16 DISPLAY_ENABLE = 0x8000;
inline std::array<u16, VDP2_REGISTER_COUNT> vdp2_registers;

void init_video_registers();
u32 vdp1_r(Offset offset, u32 mem_mask);
void vdp1_w(Offset offset, u32 data, u32 mem_mask);
u32 vdp2_r(Offset offset, u32 mem_mask);
void vdp2_w(Offset offset, u32 data, u32 mem_mask);

void saturn_init_palette(std::span<u16> color_table, std::span<const u8> color_prom);
bool saturn_vh_start();
void saturn_vh_update(Bitmap& bitmap, const Rect& clip);

/// At the end of the vertical blank. The picture is shown once the next one has been composed.
void compose_frame();

} // namespace saturn
