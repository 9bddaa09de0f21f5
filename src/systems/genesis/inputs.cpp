// The Mega Drive's two three-button pads, and the country it was sold in.
#include "systems/genesis/machine.h"

namespace genesis {
namespace {

/// A pad shows its first port while its select line is high, and its second while that is low.
constexpr auto pad(int player, const char* a, const char* b, const char* c, const char* start) {
    const PortDefinitionEntry ports[] = {
        port_start(ACTIVE_LOW),           port_bit(0x01, P1_JOYSTICK_UP),    port_bit(0x02, P1_JOYSTICK_DOWN),
        port_bit(0x04, P1_JOYSTICK_LEFT), port_bit(0x08, P1_JOYSTICK_RIGHT), port_bit(0x20, P1_BUTTON3, c),
        port_bit(0x10, P1_BUTTON2, b),

        port_start(ACTIVE_LOW),           port_bit(0x10, P1_BUTTON1, a),     port_bit(0x20, P1_START, start),
    };
    return ports_for_player(player, ports);
}

constexpr PortDefinitionEntry country[] = {
    port_start(),
    config_switch(0x03, COUNTRY_AUTO, "Country"),
    config_setting(COUNTRY_AUTO, "Auto"),
    config_setting(COUNTRY_USA, "USA"),
    config_setting(COUNTRY_JAPAN, "Japan"),
    config_setting(COUNTRY_EUROPE, "Europe"),
};

constexpr auto controls = join(pad(1, "P1 Button A", "P1 Button B", "P1 Button C", "P1 Start"),
                               pad(2, "P2 Button A", "P2 Button B", "P2 Button C", "P2 Start"), country);

} // namespace

constinit const std::span<const PortDefinitionEntry> input_ports = controls;

} // namespace genesis
