// The MC6883 synchronous address multiplexer: a control word that the processor changes a bit at a time.
#pragma once

#include "base/types.h"

namespace coco {

enum SamField : u16 {
    SAM_DISPLAY_MODE = 0x0007,
    SAM_VIDEO_BASE = 0x03F8,
    SAM_PAGE_ONE = 0x0400,
    SAM_CPU_RATE = 0x1800,
    SAM_MEMORY_SIZE = 0x6000,
    SAM_MAP_TYPE = 0x8000,
};

/// Told of the fields that change, in this order. All are optional.
struct Sam6883Interface {
    void (*set_row_height)(int scanlines) = nullptr;
    void (*set_video_offset)(u32 offset) = nullptr;
    void (*set_page_one_mode)(bool on) = nullptr;
    void (*set_cpu_rate)(int rate) = nullptr;
    void (*set_memory_size)(int code) = nullptr;
    void (*set_map_type)(bool all_ram) = nullptr;
};

/// Once a run.
void sam_init();
void sam_config(const Sam6883Interface& interface);
/// Reports every field as 0.
void sam_reset();

/// Each bit has two addresses: the even one clears it and the odd one sets it.
void sam_w(Offset offset, u8);
void sam_setstate(u16 value, u16 mask);

} // namespace coco
