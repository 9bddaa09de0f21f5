// The Corvus Concept's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "media/image.h"
#include "video/bitmap.h"

#include <span>

namespace corvus {

constexpr std::size_t FRAME_BUFFER = 0x80000;
constexpr int SCREEN_WIDTH = 720, SCREEN_HEIGHT = 560;

// The machine: the I/O page, the interrupts, the key FIFO, the clock's latch, the slots and the floppy card.
void concept_power_on();
void machine_init_concept();
void concept_interrupt();
u16 concept_io_r(Offset offset, u16 mem_mask);
void concept_io_w(Offset offset, u16 data, u16 mem_mask);
bool device_load_corvus_floppy(ImageSlot& drive, FileHandle& file);

// The screen: the frame buffer turned by half a turn.
void palette_init_concept(std::span<u16> color_table, std::span<const u8>);
bool video_start_concept();
void video_update_concept(Bitmap& bitmap, const Rect& clip);

} // namespace corvus
