// The 2600's joysticks, paddles and console switches, and the choice of controller in each socket.
#include "systems/a2600/a2600.h"

namespace a2600 {
namespace {

// All four paddles share this range, so a change here alters the feel of each.
constexpr AnalogRange PADDLE_RANGE = {.sensitivity = 40, .key_delta = 10};

// Every paddle is declared as P1_PADDLE and told apart by its player number alone. It has to stay
// constexpr, as the constant table below calls it.
constexpr PortDefinitionEntry paddle(int player) {
    return port_analog(0xFF, 0x80, P1_PADDLE, PADDLE_RANGE).with(IPF_REVERSE).player(player);
}

// Each port_start opens the next port, so the ports must keep the order of InputPort.
// PADDLE_BUTTONS has to follow JOYSTICKS directly, because a2600_riot_port_a_r adds a socket's
// setting to JOYSTICKS. In both, the left socket owns the high four bits: with CONTROLLERS at
// 0x10, the left half comes from PADDLE_BUTTONS and the right half from JOYSTICKS.
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    paddle(1),
    port_start(),
    paddle(2),
    port_start(),
    paddle(3),
    port_start(),
    paddle(4),

    port_start(ACTIVE_LOW),
    port_bit(0x80, P1_BUTTON1),
    port_unused(0x7F),

    port_start(ACTIVE_LOW),
    port_bit(0x80, P1_BUTTON1).player(2),
    port_unused(0x7F),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP).player(2),
    port_bit(0x02, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x04, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x08, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x10, P1_JOYSTICK_UP),
    port_bit(0x20, P1_JOYSTICK_DOWN),
    port_bit(0x40, P1_JOYSTICK_LEFT),
    port_bit(0x80, P1_JOYSTICK_RIGHT),

    port_start(ACTIVE_LOW),
    port_bit(0x80, P1_BUTTON2),
    port_bit(0x40, P1_BUTTON2).player(2),
    port_bit(0x08, P1_BUTTON2).player(3),
    port_bit(0x04, P1_BUTTON2).player(4),
    port_unused(0x33),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_START, "Reset Game", KEYCODE_ENTER),
    port_bit(0x02, P1_SELECT, "Select Game", KEYCODE_BACKSPACE),
    port_unused(0x34),
    dip_switch(0x08, 0x08, "TV Type"),
    dip_setting(0x08, "Color"),
    dip_setting(0x00, "B&W"),
    dip_switch(0x40, 0x00, "Left Diff. Switch"),
    dip_setting(0x40, "A"),
    dip_setting(0x00, "B"),
    dip_switch(0x80, 0x00, "Right Diff. Switch"),
    dip_setting(0x80, "A"),
    dip_setting(0x00, "B"),

    port_start(),
    config_switch(0xF0, 0x00, "Left Controller"),
    config_setting(0x00, "Joystick"),
    config_setting(0x10, "Paddles"),
    config_switch(0x0F, 0x00, "Right Controller"),
    config_setting(0x00, "Joystick"),
    config_setting(0x01, "Paddles"),
};

} // namespace

// The header's extern declaration gives this const span external linkage, while the table itself
// stays private to the file.
constinit const std::span<const PortDefinitionEntry> input_ports = controls;

} // namespace a2600
