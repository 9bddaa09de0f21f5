// The NEC uPD7220 graphics display controller as the Compis uses it: commands and parameters through two ports and a
// 16-byte FIFO, the drawing cursor, word writes in four modes, graphic characters from the parameter RAM, reads
// back through the FIFO, and a 640 x 400 picture of one bit a dot from its own display memory. Commands take no time;
// there is no display timing, cursor, character mode or figure drawing.
#pragma once

#include "core/machine_description.h"
#include "video/bitmap.h"

struct GdcConfig {
    u32 type = 0;                ///< 1: a 1280 x 800 screen; anything else 640 x 400
    u32 display_memory_size = 0; ///< in bytes: the low 16 bits must be 0x8000
};

/// Fills in the screen, the palette and the video routines.
void mdrv_compisgdc(MachineDescription& machine, const GdcConfig& config);

bool video_start_compis_gdc();
/// Draws only after a write to the display memory, and leaves the picture alone otherwise.
void video_update_compis_gdc(Bitmap& bitmap, const Rect& clip);

/// Offset 0 is the parameter port, 2 the command port.
void compis_gdc_w(Offset offset, u8 data);
/// Offset 0 is the status, 2 the FIFO.
u8 compis_gdc_r(Offset offset);
