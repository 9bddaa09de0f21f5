// The PC Engine's video display controller and its colour encoder, drawn a line at a time.
#pragma once

#include "core/handlers.h"
#include "video/bitmap.h"

namespace pce {

constexpr int LINE_BITMAP_WIDTH = 360, LINE_BITMAP_HEIGHT = 256, LINES_PER_FRAME = 262, COLOR_COUNT = 512;

u8 vdc_r(Offset offset);
void vdc_w(Offset offset, u8 data);
u8 vce_r(Offset offset);
void vce_w(Offset offset, u8 data);

bool video_start_pce();
void video_update_pce(Bitmap& bitmap, const Rect& clip);
/// The machine's line routine: draws the next line and raises the processor's interrupt when one is due.
void pce_interrupt();

} // namespace pce
