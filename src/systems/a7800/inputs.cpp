// The 7800's two joysticks with two buttons each, and its console switches.
#include "systems/a7800/a7800.h"

namespace a7800 {
namespace {

constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x10, P1_JOYSTICK_UP),
    port_bit(0x20, P1_JOYSTICK_DOWN),
    port_bit(0x40, P1_JOYSTICK_LEFT),
    port_bit(0x80, P1_JOYSTICK_RIGHT),
    port_bit(0x01, P1_JOYSTICK_UP).player(2),
    port_bit(0x02, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x04, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x08, P1_JOYSTICK_RIGHT).player(2),

    port_start(ACTIVE_HIGH),
    port_bit(0x01, P1_BUTTON1).player(2),
    port_bit(0x02, P1_BUTTON1),
    port_bit(0x04, P1_BUTTON2).player(2),
    port_bit(0x08, P1_BUTTON2),
    port_unused(0xF0).resting(0xF0),

    port_start(ACTIVE_LOW),
    port_bit(0x80, IPT_VBLANK).resting(ACTIVE_HIGH), // set while the beam is in the vertical blank
    port_unused(0x7F),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_START, "Reset", KEYCODE_R),
    port_bit(0x02, P1_SELECT, "Start", KEYCODE_S),
    port_bit(0x08, P1_BUTTON3, "Pause", KEYCODE_P),
    port_unused(0xF4),
};

} // namespace

constinit const std::span<const PortDefinitionEntry> input_ports = controls;

} // namespace a7800
