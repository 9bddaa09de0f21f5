// The controls that the settings keep for the PlayStation. Nothing in the machine reads them: the controller port is
// not emulated.
#include "systems/psx/machine.h"

namespace psx {
namespace {

constexpr PortDefinitionEntry unknown_switch[] = {
    port_start(ACTIVE_LOW),
    dip_switch(0xFF, 0xFF, "Unknown"),
    dip_setting(0xFF, "Off"),
    dip_setting(0x00, "On"),
};

template <int player>
constexpr PortDefinitionEntry pad[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_RIGHT).player(player),
    port_bit(0x02, P1_JOYSTICK_LEFT).player(player),
    port_bit(0x04, P1_JOYSTICK_DOWN).player(player),
    port_bit(0x08, P1_JOYSTICK_UP).player(player),
    port_bit(0x10, P1_BUTTON1).player(player),
    port_bit(0x20, P1_BUTTON2).player(player),
    port_bit(0x40, P1_BUTTON3).player(player),
    port_bit(0x80, P1_BUTTON4).player(player),
};

constexpr PortDefinitionEntry buttons[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON5),
    port_bit(0x02, P1_BUTTON5).player(2),
    port_unused(0x0C), // two bits without a name or a key
    port_bit(0x10, P1_START),
    port_bit(0x20, P1_START).player(2),
    port_bit(0x40, P1_BUTTON6),
    port_bit(0x80, P1_BUTTON6).player(2),
};

constexpr auto controls = join(buttons, unknown_switch, unknown_switch, unknown_switch, pad<1>, pad<2>);

} // namespace

constinit const std::span<const PortDefinitionEntry> input_ports = controls;

} // namespace psx
