// The SAA5050 teletext character generator: 24 rows of 40 characters from video RAM, each row 80 bytes apart, in
// which control codes set colours, block graphics, hold, conceal, flash and double height for the rest of the row.
#pragma once

#include "core/machine_description.h"
#include "video/bitmap.h"

#include <span>

/// The 256 glyphs of 6 x 10 dots lie in the first graphics region, 10 bytes each, the leftmost dot in bit 5. The
/// block shapes, codes 128 to 255, set the dots that show the background.
void construct_vh_saa5050(MachineDescription& machine);

void palette_init_saa5050(std::span<u16> color_table, std::span<const u8>);
bool video_start_saa5050();
/// Draws the whole screen from `videoram`.
void video_update_saa5050(Bitmap& bitmap, const Rect& clip);
/// Flashing characters show for 39 frames of 50 and hide for 11.
void video_eof_saa5050();
