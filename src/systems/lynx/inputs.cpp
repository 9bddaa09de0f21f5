// The Lynx's joypad, its pause key and the choice of how the screen is turned.
#include "input/ports.h"
#include "systems/lynx/lynx.h"

namespace lynx {
namespace {

constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_HIGH),
    port_bit(0x01, P1_BUTTON1, "A"),
    port_bit(0x02, P1_BUTTON2, "B"),
    port_key(0x04, "Opt 2", KEYCODE_2),
    port_key(0x08, "Opt 1", KEYCODE_1),
    port_bit(0x10, P1_JOYSTICK_RIGHT),
    port_bit(0x20, P1_JOYSTICK_LEFT),
    port_bit(0x40, P1_JOYSTICK_DOWN),
    port_bit(0x80, P1_JOYSTICK_UP),

    port_start(ACTIVE_HIGH),
    port_key(0x01, "Pause", KEYCODE_3),

    port_start(ACTIVE_HIGH),
    config_switch(0x03, 0x03, "90 Degree Rotation"),
    config_setting(0x00, "None"),
    config_setting(0x01, "clockwise"),
    config_setting(0x02, "counterclockwise"),
    config_setting(0x03, "crcfile"),
};

} // namespace

constinit const std::span<const PortDefinitionEntry> input_ports = ports;

} // namespace lynx
