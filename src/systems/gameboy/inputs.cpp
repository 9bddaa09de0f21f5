// The Game Boy's joypad.
#include "input/ports.h"
#include "systems/gameboy/machine.h"

namespace gameboy {
namespace {

// One active-low port holds all eight keys, a pressed one reading as 0, with the directions in its
// low half and the buttons in its high half, and each reader returns one half.
constexpr PortDefinitionEntry joypad[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x02, P1_JOYSTICK_LEFT, "Left"),
    port_bit(0x01, P1_JOYSTICK_RIGHT, "Right"),
    port_bit(0x04, P1_JOYSTICK_UP, "Up"),
    port_bit(0x08, P1_JOYSTICK_DOWN, "Down"),
    port_bit(0x10, P1_BUTTON1, "Button A"),
    port_bit(0x20, P1_BUTTON2, "Button B"),
    port_bit(0x80, P1_START, "Start"),
    port_bit(0x40, P1_SELECT, "Select"),
};

} // namespace

constinit const std::span<const PortDefinitionEntry> input_ports = joypad;

u8 joypad_directions() { return readinputport(0) & 0x0F; }
// Start, 0x80 in the port, comes out as 0x08.
u8 joypad_buttons() { return readinputport(0) >> 4 & 0x0F; }

} // namespace gameboy
