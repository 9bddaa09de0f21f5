// The user interface of a running machine: what is drawn over each frame, and the keys that control the run.
#pragma once

class Bitmap;

/// Once, after the notices and before the machine runs.
void init_user_interface();

/// Once a frame, after the screen is drawn. On a computer it lets the user give the whole keyboard to the emulated
/// machine; otherwise it calls handle_user_interface. True when the run is to end.
bool handle_dorv_user_interface(Bitmap& bitmap);

/// Menus, sliders, snapshots, saved states and messages. It does not return while the machine is paused.
bool handle_user_interface(Bitmap& bitmap);

/// True while the setup menu or a notice has the keyboard.
bool setup_active();
/// True while a slider is shown.
bool onscrd_active();

// The speed counter.
void ui_show_fps_temp(double seconds);
void ui_show_fps_set(bool show);
bool ui_show_fps_get();
void ui_display_fps(Bitmap& bitmap);

void ui_show_profiler_set(bool show);
bool ui_show_profiler_get();
