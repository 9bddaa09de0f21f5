// The host's joysticks and its mouse.
#include "frontend/joysticks.h"

#include "base/bits.h"
#include "base/text.h"
#include "frontend/config.h"
#include "frontend/rapid_fire.h"
#include "frontend/sysdep.h"
#include "host/input.h"

using namespace frontend;

namespace {

// Host codes: for each joystick both directions of every axis and then its buttons; last the mouse's buttons.
constexpr u32 DIRECTIONS = 2 * JOYSTICK_AXES;
constexpr u32 INPUTS_PER_JOYSTICK = DIRECTIONS + JOYSTICK_BUTTONS;
constexpr u32 FIRST_MOUSE_CODE = JOYSTICK_COUNT * INPUTS_PER_JOYSTICK;
constexpr u32 HOST_CODE_COUNT = FIRST_MOUSE_CODE + 8;

constexpr int FULL_DEFLECTION = 32768;

struct JoystickState {
    JoystickShape shape;
    std::array<int, JOYSTICK_AXES> axes{};
    std::array<bool, JOYSTICK_BUTTONS> held{};

    // What the core is told.
    std::array<bool, DIRECTIONS> directions{};
    std::array<bool, JOYSTICK_BUTTONS> buttons{};

    bool present() const { return shape.axes > 0 || shape.buttons > 0; }
};

struct Controllers {
    std::array<JoystickState, JOYSTICK_COUNT> joysticks;
    MouseState mouse;
    bool opened = false;
} controllers;

bool is_index(int index, int count) { return index >= 0 && index < count; }

std::string input_name(u32 code) {
    if (code >= FIRST_MOUSE_CODE) return strprintf("Mouse %d button %d", 1, code - FIRST_MOUSE_CODE + 1);
    const int joystick = code / INPUTS_PER_JOYSTICK + 1;
    const u32 input = code % INPUTS_PER_JOYSTICK;
    if (input >= DIRECTIONS) return strprintf("Joy %d button %d", joystick, input - DIRECTIONS + 1);
    return strprintf("Joy %d axis %d %s", joystick, input / 2 + 1, input % 2 ? "pos" : "neg");
}

/// Only the first two axes and ten buttons of the first four joysticks have one.
ControlCode standard_code(u32 code) {
    const int joystick = code / INPUTS_PER_JOYSTICK + 1;
    const u32 input = code % INPUTS_PER_JOYSTICK;
    if (joystick > 4) return CODE_OTHER;
    if (input < 4) return joystick_code(joystick, JOYCODE_1_LEFT + input);
    if (input >= DIRECTIONS && input < DIRECTIONS + 10)
        return joystick_code(joystick, JOYCODE_1_BUTTON1 + input - DIRECTIONS);
    return CODE_OTHER;
}

struct InputList {
    std::array<std::string, HOST_CODE_COUNT> names;
    std::array<HostInputEntry, HOST_CODE_COUNT> entries;

    InputList() {
        for (u32 code = 0; code < HOST_CODE_COUNT; ++code) {
            names[code] = input_name(code);
            entries[code] = {names[code].c_str(), code, standard_code(code)};
        }
    }
};

void joy_evaluate_moves(JoystickState& joystick) {
    if (config.input.usb_ps_gamepad) {
        // These pads report their direction keys as buttons.
        constexpr int UP = 12, RIGHT = 13, DOWN = 14, LEFT = 15;
        joystick.directions = {joystick.held[LEFT], joystick.held[RIGHT], joystick.held[UP], joystick.held[DOWN]};
        return;
    }
    // Pressed beyond half the deflection either way. SDL's axes span their whole range from the first event, so a range
    // that widened with the values seen would stay as it is, and the threshold with it.
    for (int axis = 0; axis < joystick.shape.axes; ++axis) {
        joystick.directions[2 * axis] = joystick.axes[axis] < -FULL_DEFLECTION / 2;
        joystick.directions[2 * axis + 1] = joystick.axes[axis] > FULL_DEFLECTION / 2;
    }
}

} // namespace

void frontend::joysticks_reset() {
    controllers = {};
    if (config.input.mouse) std::fputs("Mouse/Trakball selected.\n", stderr);
}

void frontend::joysticks_open() {
    int& joytype = config.input.joytype;
    if (joytype == 0) return;
    if (joytype != JOYTYPE_SDL) {
        std::fprintf(stderr,
                     "OSD: Warning: unknown joytype: %d, or joytype not compiled in.\n   Disabling joystick support.\n",
                     joytype);
        joytype = 0;
        return;
    }

    controllers.opened = true;
    for (int number = 0; const auto [axes, buttons] : sysdep_open_joysticks(JOYSTICK_COUNT)) {
        JoystickState& joystick = controllers.joysticks[number];
        joystick.shape = {std::clamp(axes, 0, JOYSTICK_AXES), std::clamp(buttons, 0, JOYSTICK_BUTTONS)};
        if (joystick.present()) {
            std::fprintf(stderr, "OSD: Info: Joystick %d, %d axis, %d buttons\n", number, joystick.shape.axes,
                         joystick.shape.buttons);
        }
        ++number;
    }
    if (std::ranges::none_of(controllers.joysticks, &JoystickState::present)) {
        std::fputs("OSD: Warning: No joysticks found disabling joystick support\n", stderr);
        joytype = 0;
    }
}

void frontend::joysticks_close() {
    if (controllers.opened) sysdep_close_joysticks();
    controllers = {};
}

void frontend::joystick_set_axis(int joystick, int axis, int value) {
    if (is_index(joystick, JOYSTICK_COUNT) && is_index(axis, JOYSTICK_AXES))
        controllers.joysticks[joystick].axes[axis] = value;
}

void frontend::joystick_set_button(int joystick, int button, bool pressed) {
    if (is_index(joystick, JOYSTICK_COUNT) && is_index(button, JOYSTICK_BUTTONS))
        controllers.joysticks[joystick].held[button] = pressed;
}

// The axes are turned into directions here, once for all of a frame's events, rather than after each event: the events
// are taken once a frame just before this poll, and nothing asks for a direction in between, so the core sees the
// same directions either way.
void frontend::osd_poll_joysticks(bool menu_open) {
    if (config.input.mouse) controllers.mouse = sysdep_mouse_poll();
    for (int number = 0; number < JOYSTICK_COUNT; ++number) {
        JoystickState& joystick = controllers.joysticks[number];
        joy_evaluate_moves(joystick);
        joystick.buttons = joystick.held;
        if (config.input.rapidfire && !menu_open && number < RAPID_FIRE_PLAYERS)
            joystick_rapidfire(rapidfire_data[number], std::span(joystick.buttons).first(joystick.shape.buttons));
    }
}

std::span<const HostInputEntry> osd_get_joy_list() {
    static const InputList list;
    return list.entries;
}

bool osd_is_joy_pressed(u32 host_code) {
    if (host_code >= HOST_CODE_COUNT) return false;
    if (host_code >= FIRST_MOUSE_CODE) return bit(controllers.mouse.buttons, host_code - FIRST_MOUSE_CODE);
    const JoystickState& joystick = controllers.joysticks[host_code / INPUTS_PER_JOYSTICK];
    const u32 input = host_code % INPUTS_PER_JOYSTICK;
    return input < DIRECTIONS ? joystick.directions[input] : joystick.buttons[input - DIRECTIONS];
}

// Bits 8 to 11 of a host code tell an axis (0), a reversed axis (1) or something else. All of this host's have 0.
bool osd_is_joystick_axis_code(u32 host_code) { return (host_code >> 8 & 0xF) < 2; }

std::array<int, HOST_ANALOG_AXES> osd_analogjoy_read(int player, const std::array<u32, HOST_ANALOG_AXES>& axis_codes) {
    std::array<int, HOST_ANALOG_AXES> values{};
    if (!config.input.analogstick || !is_index(player, JOYSTICK_COUNT)) return values;
    const JoystickState& joystick = controllers.joysticks[player];
    for (int axis = 0; axis < std::min(joystick.shape.axes, HOST_ANALOG_AXES); ++axis) {
        // An axis for which the caller names no code would give its value all the same; here it gives 0, so that a
        // caller that asks for no axis there reads none.
        if (axis_codes[axis] == CODE_NONE) continue;
        const bool reversed = (axis_codes[axis] >> 8 & 0xF) == 1;
        values[axis] = reversed ? -joystick.axes[axis] : joystick.axes[axis];
    }
    return values;
}

PointerReading osd_trak_read(int player) {
    return player == 0 ? PointerReading{controllers.mouse.x, controllers.mouse.y} : PointerReading{};
}

// This host has no light gun, and its joysticks come calibrated.
PointerReading osd_lightgun_read(int) { return {}; }
bool osd_joystick_needs_calibration() { return false; }
void osd_joystick_start_calibration() {}
const char* osd_joystick_calibrate_next() { return nullptr; }
void osd_joystick_calibrate() {}
void osd_joystick_end_calibration() {}
