// The VC 4000: an S2650 and a video chip that draws a line at a time, with a square-wave tone.
#pragma once

#include "core/memory_map.h"
#include "sound/sound.h"
#include "video/bitmap.h"

namespace vc4000 {

u8 vc4000_video_r(Offset offset);
void vc4000_video_w(Offset offset, u8 data);
u8 vc4000_vsync_r(Offset offset);
/// 15,600 times a second: the next line, its collisions and, at line 280, the interrupt.
void vc4000_video_line();

void palette_init_vc4000(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_vc4000();

bool vc4000_custom_start(const SoundSlot& slot);
void vc4000_soundport_w(int offset, u8 data);

} // namespace vc4000
