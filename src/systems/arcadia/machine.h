// The Arcadia 2001 and its kin: an S2650 and a video chip of character rows, four sprites and a tone.
#pragma once

#include "core/memory_map.h"
#include "media/image.h"
#include "sound/sound.h"
#include "video/bitmap.h"

namespace arcadia {

/// The chip's memory at 0x1800 is reached through these banks, which the video start points at it, so that the
/// processor's loads and stores take no call; its registers, between them, take the routines, which are given the
/// offset from 0x1800.
enum VideoBank { UPPER_ROWS_BANK = 1, SHAPES_BANK, LOWER_ROWS_BANK };
constexpr Offset SHAPES_BANK_START = 0x109; ///< from 0x1800

u8 arcadia_video_r(Offset offset);
void arcadia_video_w(Offset offset, u8 data);
u8 arcadia_vsync_r(Offset offset);
/// 15,720 times a second: the next line, a character row on its first line, and the sprites at the last.
void arcadia_video_line();

void palette_init_arcadia(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_arcadia();

bool arcadia_custom_start(const SoundSlot& slot);
void arcadia_soundport_w(int reg, u8 data);

bool device_load_arcadia_cart(ImageSlot& image, std::span<const u8> file);

} // namespace arcadia
