// The Master System's two joypads, and the Game Gear's start button.
#include "systems/sms/machine.h"

namespace sms {
namespace {

// These entries describe three active-low ports, each opened by `port_start`, in the order of
// `InputPort`, by which the read handlers index them. The second joypad straddles two: its up and
// down are the top bits of the first port, the rest lies in the second.
constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_DOWN),
    port_bit(0x04, P1_JOYSTICK_LEFT),
    port_bit(0x08, P1_JOYSTICK_RIGHT),
    port_bit(0x10, P1_BUTTON1),
    port_bit(0x20, P1_BUTTON2),
    port_bit(0x40, P1_JOYSTICK_UP).player(2),
    port_bit(0x80, P1_JOYSTICK_DOWN).player(2),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x02, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x04, P1_BUTTON1).player(2),
    port_bit(0x08, P1_BUTTON2).player(2),
    port_unused(0xF0),

    port_start(ACTIVE_LOW),
    port_unused(0x7F),
    port_bit(0x80, P1_START),
};

} // namespace

constinit const std::span<const PortDefinitionEntry> input_ports = controls;

} // namespace sms
