// All that the front end needs of a platform. frontend/sdl provides it, and so does the tests' headless host.
#pragma once

#include "base/types.h"
#include "frontend/audio/dsp.h"
#include "frontend/blit/surface.h"

#include <optional>
#include <span>
#include <vector>

namespace frontend {

/// Starts the display library, unless it is running. That may take over the terminal, so it waits until it is needed.
bool sysdep_init();
void sysdep_close();

/// Microseconds on a clock that only runs forward. The host's clock would be the time of day counted in 32 bits from
/// its first reading, passing from 2147483647 to -2147483648 after about 35.8 minutes, so that its users compare
/// readings by their 32-bit differences; here it counts in 64 bits on a clock that setting the time does not move, so
/// that a long run paces itself as the first minutes did and no reading comes before the one taken earlier.
s64 uclock();
/// Returns once `uclock` has reached `time`. Without `may_sleep` the processor stays busy, which is more punctual.
void sysdep_wait_until(s64 time, bool may_sleep);

/// Bits per pixel of the screen; 0 without one.
int sysdep_screen_depth();
/// The full-screen modes; none when any size will do.
std::vector<Size> sysdep_list_modes();
/// The size of the host's desktop, as it was before the first display opened; none when the host cannot tell.
std::optional<Size> sysdep_desktop_size();

/// Opens the display in `mode`, in place of any earlier one. Returns a black surface of the size `picture` to draw on.
std::optional<Surface> sysdep_create_display(Size mode, Size picture, int depth);
/// Shows that surface with its top left corner at `x`, `y`, which may lie outside the display.
void sysdep_update_display(int x, int y);
/// The same, when only the rows `changed` differ from the surface last shown at that place.
void sysdep_update_display(int x, int y, RowBand changed);
void sysdep_display_close();

/// The colour table, which only an 8-bit screen has.
void sysdep_display_alloc_palette(int colors);
void sysdep_display_set_pen(int pen, u8 red, u8 green, u8 blue);

/// Called once at the end of every frame, shown or not. Passes key events to `hoxan_keyboard_register_event`, joystick
/// events to `joystick_set_axis` and `joystick_set_button`, and the closing of the window to `request_quit`.
void sysdep_update_keyboard();
void sysdep_set_leds(u8 leds);

struct MouseState {
    u8 buttons = 0;   ///< a bit for each: left, middle, right, wheel up, wheel down
    int x = 0, y = 0; ///< motion since the last poll
};
MouseState sysdep_mouse_poll();

struct JoystickShape {
    int axes = 0, buttons = 0;
};
/// Opens the first `limit` joysticks, whose axes run from -32768 to 32767.
std::vector<JoystickShape> sysdep_open_joysticks(int limit);
void sysdep_close_joysticks();

std::span<const DspPlugin> sysdep_dsp_plugins();

} // namespace frontend
