// The four pads of the Super NES.
#include "systems/snes/machine.h"

namespace snes {
namespace {

// Builds the port table that latch_pads reads by position: two ports for each pad in turn, then
// one for settings. For a pad counted from 0, port 2 * pad becomes the low byte of its button word
// and port 2 * pad + 1 the high byte.
struct ButtonNames {
    // The initialisers below are positional and all strings, so a changed order would mislabel
    // buttons without an error.
    const char *a, *x, *l, *r, *b, *y;
};

constexpr auto pad(int player, ButtonNames names) {
    // The masks fix the serial order, as read_serially sends bit 15 first: B (0x80 in the second
    // port, so 0x8000) leads, and A (0x0080) comes ninth.
    const std::array entries = {
        port_start(),
        port_bit(0x80, P1_BUTTON3, names.a),
        port_bit(0x40, P1_BUTTON4, names.x),
        port_bit(0x20, P1_BUTTON5, names.l),
        port_bit(0x10, P1_BUTTON6, names.r),

        port_start(),
        port_bit(0x80, P1_BUTTON1, names.b),
        port_bit(0x40, P1_BUTTON2, names.y),
        port_bit(0x20, P1_SELECT),
        port_bit(0x10, P1_START),
        port_bit(0x08, P1_JOYSTICK_UP),
        port_bit(0x04, P1_JOYSTICK_DOWN),
        port_bit(0x02, P1_JOYSTICK_LEFT),
        port_bit(0x01, P1_JOYSTICK_RIGHT),
    };
    return ports_for_player(player, entries);
}

constexpr PortDefinitionEntry configuration[] = {
    port_start(),
    config_switch(ENFORCE_SPRITE_LIMIT, ENFORCE_SPRITE_LIMIT, "Enforce 32 sprites/line"),
    config_setting(0, "Off"),
    config_setting(ENFORCE_SPRITE_LIMIT, "On"),
};

// The configuration stays last, as port 8; ahead of the pads it would shift every port number that
// latch_pads works out.
constexpr auto controls = join(
    pad(1, {"P1 Button A", "P1 Button X", "P1 Button L", "P1 Button R", "P1 Button B", "P1 Button Y"}),
    pad(2, {"P2 Button A", "P2 Button X", "P2 Button L", "P2 Button R", "P2 Button B", "P2 Button Y"}),
    pad(3, {"P3 Button A", "P3 Button X", "P3 Button L", "P3 Button R", "P3 Button B", "P3 Button Y"}),
    pad(4, {"P4 Button A", "P4 Button X", "P4 Button L", "P4 Button R", "P4 Button B", "P4 Button Y"}), configuration);

} // namespace

constinit const std::span<const PortDefinitionEntry> input_ports = controls;

} // namespace snes
