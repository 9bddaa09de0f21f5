// The Amiga's controls: two ports, each with a mouse or a joystick, and their buttons.
#include "systems/amiga/amiga.h"

namespace amiga {
namespace {

// Shared by the four mouse axes below. Each fills a whole byte, because a read of a mouse port
// packs the vertical count above the horizontal one: X 0x12 and Y 0x34 are read as 0x3412.
constexpr AnalogRange MOUSE = {.maximum = 0, .sensitivity = 100, .key_delta = 0};

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x0080, P1_BUTTON1).player(2),
    port_bit(0x0040, P1_BUTTON1),
    config_switch(0x0020, 0x0000, "Input Port 0 Device"),
    config_setting(0x0000, "Mouse"),
    config_setting(0x0020, "Joystick"),
    config_switch(0x0010, 0x0010, "Input Port 1 Device"),
    config_setting(0x0000, "Mouse"),
    config_setting(0x0010, "Joystick"),
    port_unused(0x000C),
    port_bit(0x0002, P1_BUTTON2).player(2),
    port_bit(0x0001, P1_BUTTON2),

    port_start(),
    port_bit(0x0080, P1_JOYSTICK_UP),
    port_bit(0x0040, P1_JOYSTICK_DOWN),
    port_bit(0x0020, P1_JOYSTICK_LEFT),
    port_bit(0x0010, P1_JOYSTICK_RIGHT),
    port_bit(0x0008, P1_JOYSTICK_UP).player(2),
    port_bit(0x0004, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x0002, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x0001, P1_JOYSTICK_RIGHT).player(2),

    port_start(),
    port_analog(0x00FF, 0, P1_TRACKBALL_X, MOUSE),
    port_start(),
    port_analog(0x00FF, 0, P1_TRACKBALL_Y, MOUSE),
    port_start(),
    port_analog(0x00FF, 0, P1_TRACKBALL_X, MOUSE).player(2),
    port_start(),
    port_analog(0x00FF, 0, P1_TRACKBALL_Y, MOUSE).player(2),
};
// clang-format on

} // namespace

// The order of the groups matters, as readers pick a port by its index: buttons and device
// switches, both sticks, then X and Y for each mouse. In the stick group the first player has the
// high four bits, which are shifted down before use.
const std::span<const PortDefinitionEntry> amiga_ports = ports;

} // namespace amiga
