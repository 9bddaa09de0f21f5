// The Supervision: its I/O page, banks, LCD and two tone channels.
#pragma once

#include "core/machine_description.h"
#include "core/memory_map.h"
#include "media/image.h"
#include "video/bitmap.h"

namespace svision {

extern const ReadMap svision_readmem;
extern const WriteMap svision_writemem;

void init_svision();
void machine_init_svision();
void svision_frame_interrupt();

void palette_init_svision(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_svision();
void video_update_svision(Bitmap& bitmap, const Rect& clip);

bool device_load_svision_cart(ImageSlot& image, std::span<const u8> file);

// The sound chip.
bool svision_custom_start(const SoundSlot& slot);
void svision_custom_update();
void svision_soundport_w(int channel, int reg, u8 data);

} // namespace svision
