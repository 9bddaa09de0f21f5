// The display front end: what start-up and the hot keys need of it. The core's calls are in host/display.h.
#pragma once

#include "frontend/blit/orientation.h"

struct SystemDriver;

namespace frontend {

/// Before the run: settles the orientation of the display and of the user interface, the size of vector displays and
/// the kinds of artwork in use.
void osd_video_initpre(const SystemDriver& driver);

/// Adds to the scale factors, as far as their range allows.
void change_display_scale(int width_step, int height_step);

/// The frame-skip level, or its complement while it is chosen automatically.
int osd_get_frameskip();

/// Starts the count for the average frame rate again.
void restart_frame_count();

/// Once a frame: the keys for frame skip, throttle and scale.
void handle_hot_keys();

} // namespace frontend
