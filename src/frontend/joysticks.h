// The host's joysticks and its mouse.
#pragma once

namespace frontend {

constexpr int JOYSTICK_COUNT = 6;
constexpr int JOYSTICK_AXES = 8;
constexpr int JOYSTICK_BUTTONS = 16;

/// The value of the option `joytype` that asks for the platform's joysticks.
constexpr int JOYTYPE_SDL = 7;

/// Forgets all state. This comes before the display exists; the joysticks are opened once it does.
void joysticks_reset();
void joysticks_open();
void joysticks_close();

// Events. Those of a joystick, axis or button beyond the limits above are ignored.
void joystick_set_axis(int joystick, int axis, int value);
void joystick_set_button(int joystick, int button, bool pressed);

/// Once a frame, after the events: reads the mouse, turns axes into directions and applies rapid fire.
void osd_poll_joysticks(bool menu_open);

} // namespace frontend
