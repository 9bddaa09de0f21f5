// What the emulator asks of the host's keyboard, joysticks and mouse.
#pragma once

#include "host/control_codes.h"

#include <array>
#include <span>

class Bitmap;
struct DefaultPortEntry;

/// A key, joystick direction or button as the host knows it.
struct HostInputEntry {
    const char* name = nullptr;
    u32 host_code = 0;
    ControlCode standard_code = CODE_OTHER;
};

/// A distance moved or a position, from a mouse or a light gun.
struct PointerReading {
    int x = 0;
    int y = 0;
};

inline constexpr int HOST_ANALOG_PLAYERS = 4;
inline constexpr int HOST_ANALOG_AXES = 4;

/// The two lists must not change between code_init and code_close.
std::span<const HostInputEntry> osd_get_key_list();
std::span<const HostInputEntry> osd_get_joy_list();

/// These two are asked about a hundred times a frame, so they should only look up what the last poll found. Every loop
/// that waits for input shows a frame in each pass, which is the place to poll.
bool osd_is_key_pressed(u32 host_code);
bool osd_is_joy_pressed(u32 host_code);

/// The character of the next key event, or 0. With `flush`, pending events and key states are dropped first.
char32_t osd_readkey_unicode(bool flush);

/// True while emulated keyboards must ignore the host's keys.
bool osd_keyboard_disabled();

bool osd_is_joystick_axis_code(u32 host_code);

/// The analog axes of `player` (0 to 3), given the host code bound to each axis or CODE_NONE.
std::array<int, HOST_ANALOG_AXES> osd_analogjoy_read(int player, const std::array<u32, HOST_ANALOG_AXES>& axis_codes);
PointerReading osd_trak_read(int player);
PointerReading osd_lightgun_read(int player);

bool osd_joystick_needs_calibration();
void osd_joystick_start_calibration();
/// What the user must do for the next step, or null when there are no more.
const char* osd_joystick_calibrate_next();
void osd_joystick_calibrate();
void osd_joystick_end_calibration();

/// Lets the host claim OSD_RESERVED rows and change default keys. Called at each start of a machine, on a table that
/// holds the built-in defaults.
void osd_customize_inputport_defaults(std::span<DefaultPortEntry> defaults);

/// Whether the setup menu offers the rapid-fire page.
bool osd_rapidfire_enabled();
/// One frame of the rapid-fire page, by the page protocol of ui/page.h.
int setrapidfire(Bitmap& bitmap, int page_value);
