// The border, whose colour a program may change anywhere in the frame.
#pragma once

#include "video/bitmap.h"

namespace spectrum {

/// Three stretches in a row: border, display, border.
struct Stretches {
    int before, display, after;

    constexpr int display_end() const { return before + display; }
    constexpr int total() const { return before + display + after; }
};

struct BorderGeometry {
    Stretches lines;
    Stretches pixels;
    Stretches cycles = {24, 128, 24}; ///< that the beam takes over those pixels
    int retrace_cycles = 48;
    int first_line_cycle = 200;
};

/// Once a run: a black border.
void border_start();

/// Notes a change at the start of the line that the beam is in.
void record_border_color(u8 color);

/// The colour from now on, in place of the changes noted in this frame.
void set_last_border_color(u8 color);

/// Plays the frame's changes back. A single one colours the whole border.
void draw_border(Bitmap& bitmap, const BorderGeometry& geometry);

/// Carries the colour over a frame that was not drawn.
void border_end_of_frame();

} // namespace spectrum
