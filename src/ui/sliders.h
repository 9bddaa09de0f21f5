// The on-screen display: one slider at a time for volumes, clocks and the picture, while the machine runs on.
#pragma once

#include <string_view>

class Bitmap;

/// Lists the sliders that the running machine has use for.
void build_onscreen_display();

/// One frame: up and down choose a slider, left and right move it.
void run_onscreen_display(Bitmap& bitmap);

/// The value and the marked default are percentages.
void draw_slider_panel(Bitmap& bitmap, std::string_view text, int value, int default_value);
