// The two hand controllers of the ColecoVision, and the extra controllers that may stand beside them.
#include "systems/coleco/machine.h"

namespace coleco {
namespace {

/// The keypad keys answer to the keys of the input type that the default table calls "Tilt", each named for itself.
constexpr PortDefinitionEntry key(u16 mask, const char* name, ControlCode host) {
    return port_bit(mask, TILT, name, host);
}

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_LOW),
    key(0x01, "0 (pad 1)", KEYCODE_0),
    key(0x02, "1 (pad 1)", KEYCODE_1),
    key(0x04, "2 (pad 1)", KEYCODE_2),
    key(0x08, "3 (pad 1)", KEYCODE_3),
    key(0x10, "4 (pad 1)", KEYCODE_4),
    key(0x20, "5 (pad 1)", KEYCODE_5),
    key(0x40, "6 (pad 1)", KEYCODE_6),
    key(0x80, "7 (pad 1)", KEYCODE_7),

    port_start(ACTIVE_LOW),
    key(0x01, "8 (pad 1)", KEYCODE_8),
    key(0x02, "9 (pad 1)", KEYCODE_9),
    key(0x04, "# (pad 1)", KEYCODE_MINUS),
    key(0x08, ". (pad 1)", KEYCODE_EQUALS),
    port_bit(0x40, P1_BUTTON2),
    port_unused(0xB0),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_RIGHT),
    port_bit(0x04, P1_JOYSTICK_DOWN),
    port_bit(0x08, P1_JOYSTICK_LEFT),
    port_bit(0x40, P1_BUTTON1),
    port_unused(0xB0),

    port_start(ACTIVE_LOW),
    key(0x01, "0 (pad 2)", KEYCODE_0_PAD),
    key(0x02, "1 (pad 2)", KEYCODE_1_PAD),
    key(0x04, "2 (pad 2)", KEYCODE_2_PAD),
    key(0x08, "3 (pad 2)", KEYCODE_3_PAD),
    key(0x10, "4 (pad 2)", KEYCODE_4_PAD),
    key(0x20, "5 (pad 2)", KEYCODE_5_PAD),
    key(0x40, "6 (pad 2)", KEYCODE_6_PAD),
    key(0x80, "7 (pad 2)", KEYCODE_7_PAD),

    port_start(ACTIVE_LOW),
    key(0x01, "8 (pad 2)", KEYCODE_8_PAD),
    key(0x02, "9 (pad 2)", KEYCODE_9_PAD),
    key(0x04, "# (pad 2)", KEYCODE_MINUS_PAD),
    key(0x08, ". (pad 2)", KEYCODE_PLUS_PAD),
    port_bit(0x40, P1_BUTTON2).player(2),
    port_unused(0xB0),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP).player(2),
    port_bit(0x02, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x04, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x08, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x40, P1_BUTTON1).player(2),
    port_unused(0xB0),

    port_start(ACTIVE_LOW),
    dip_switch(0x07, 0x00, "Extra Controllers"),
    dip_setting(0x00, "None"),
    dip_setting(0x01, "Driving Controller"),
    dip_setting(0x02, "Roller Controller"),
    dip_setting(0x04, "Super Action Controllers"),
    port_bit(0x10, P1_BUTTON3, "SAC Blue Button P1", KEYCODE_Z),
    port_bit(0x20, P1_BUTTON4, "SAC Purple Button P1", KEYCODE_X),
    port_bit(0x40, P1_BUTTON3, "SAC Blue Button P2", KEYCODE_Q).player(2),
    port_bit(0x80, P1_BUTTON4, "SAC Purple Button P2", KEYCODE_W).player(2),

    // The roller's movement since the last look, as four bits of two's complement.
    port_start(),
    port_analog(0x0F, 0, P1_TRACKBALL_X, {.sensitivity = 20, .key_delta = 10}).keys(KEYCODE_L, KEYCODE_J)
        .with(IPF_CENTER),

    port_start(),
    port_analog(0x0F, 0, P1_TRACKBALL_Y, {.sensitivity = 20, .key_delta = 10}).keys(KEYCODE_I, KEYCODE_K)
        .with(IPF_CENTER).player(2),
};
// clang-format on

} // namespace

const std::span<const PortDefinitionEntry> input_ports = ports;

} // namespace coleco
