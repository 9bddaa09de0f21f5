// The Changer's two players' sticks and six buttons, start and service, and three switches of unknown use. Every bit
// reads 0 while it is pressed.
#include "systems/cpschngr/cpschngr.h"

namespace cpschngr {
namespace {

// A single switch spans the whole byte and defaults to Off, so the port reads 0xFF until it is set
// to On and reads 0x00.
constexpr PortDefinitionEntry unknown_switch[] = {
    port_start(ACTIVE_LOW),
    dip_switch(0xFF, 0xFF, "Unknown"),
    dip_setting(0xFF, "Off"),
    dip_setting(0x00, "On"),
};

// clang-format off
constexpr PortDefinitionEntry system_port[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON5),
    port_bit(0x02, P1_BUTTON5).player(2),
    port_bit(0x04, SERVICE, "Pause", KEYCODE_F1),
    port_bit(0x08, SERVICE),
    port_bit(0x10, START1),
    port_bit(0x20, START2),
    port_bit(0x40, P1_BUTTON6),
    port_bit(0x80, P1_BUTTON6).player(2),
};

// The stick and four buttons fill the byte, which is why buttons 5 and 6 are in system_port. Up
// held with button 1 clears 0x08 and 0x10, so 0xFF becomes 0xE7.
constexpr PortDefinitionEntry player_1[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_RIGHT),
    port_bit(0x02, P1_JOYSTICK_LEFT),
    port_bit(0x04, P1_JOYSTICK_DOWN),
    port_bit(0x08, P1_JOYSTICK_UP),
    port_bit(0x10, P1_BUTTON1),
    port_bit(0x20, P1_BUTTON2),
    port_bit(0x40, P1_BUTTON3),
    port_bit(0x80, P1_BUTTON4),
};

// The P1_ names are kept; player(2) is what assigns each bit to the second player.
constexpr PortDefinitionEntry player_2[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x02, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x04, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x08, P1_JOYSTICK_UP).player(2),
    port_bit(0x10, P1_BUTTON1).player(2),
    port_bit(0x20, P1_BUTTON2).player(2),
    port_bit(0x40, P1_BUTTON3).player(2),
    port_bit(0x80, P1_BUTTON4).player(2),
};
// clang-format on

constexpr auto ports = join(system_port, unknown_switch, unknown_switch, unknown_switch, player_1, player_2);

} // namespace

// Counted from 0, the system port is 0, the switches 1 to 3 and the players 4 and 5; a port
// inserted earlier moves the later ones.
constinit const std::span<const PortDefinitionEntry> cpschngr_ports = ports;

} // namespace cpschngr
