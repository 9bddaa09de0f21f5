// The KC 85's keyboard: 64 keys in eight ports, a key's code being its port times 8 plus its bit, and the shift key.
#include "systems/kc85/kc85.h"

namespace kc85 {
namespace {

// clang-format off
constexpr PortDefinitionEntry keyboard[] = {
    port_start(),
    port_key(0x01, "W", KEYCODE_W),
    port_key(0x02, "A", KEYCODE_A),
    port_key(0x04, "2", KEYCODE_2),
    port_key(0x08, "CURSOR LEFT", KEYCODE_LEFT),
    port_key(0x10, "HOME", KEYCODE_HOME),
    port_key(0x20, "-", KEYCODE_MINUS),
    port_key(0x40, "F2", KEYCODE_F2),
    port_key(0x80, "Y", KEYCODE_Y),

    port_start(),
    port_key(0x01, "E", KEYCODE_E),
    port_key(0x02, "S", KEYCODE_S),
    port_key(0x04, "3", KEYCODE_3),
    port_key(0x08, "^/ss", KEYCODE_EQUALS),
    port_key(0x10, "CLR", KEYCODE_BACKSPACE),
    port_key(0x20, ":", KEYCODE_QUOTE),
    port_key(0x40, "F3", KEYCODE_F3),
    port_key(0x80, "X", KEYCODE_X),

    port_start(),
    port_key(0x01, "T", KEYCODE_T),
    port_key(0x02, "F", KEYCODE_F),
    port_key(0x04, "5", KEYCODE_5),
    port_key(0x08, "P", KEYCODE_P),
    port_key(0x10, "DEL", KEYCODE_DEL),
    port_key(0x20, "0", KEYCODE_0),
    port_key(0x40, "F5", KEYCODE_F5),
    port_key(0x80, "V", KEYCODE_V),

    port_start(),
    port_key(0x01, "U", KEYCODE_U),
    port_key(0x02, "H", KEYCODE_H),
    port_key(0x04, "7", KEYCODE_7),
    port_key(0x08, "O", KEYCODE_O),
    port_key(0x10, "INS", KEYCODE_INSERT),
    port_key(0x20, "9", KEYCODE_9),
    port_key(0x40, "BRK", KEYCODE_END),
    port_key(0x80, "N", KEYCODE_N),

    port_start(),
    port_key(0x01, "I", KEYCODE_I),
    port_key(0x02, "J", KEYCODE_J),
    port_key(0x04, "8", KEYCODE_8),
    port_key(0x08, "SPACE", KEYCODE_SPACE),
    port_key(0x10, "K", KEYCODE_K),
    port_key(0x20, ",", KEYCODE_COMMA),
    port_key(0x40, "STOP", KEYCODE_ESC),
    port_key(0x80, "M", KEYCODE_M),

    port_start(),
    port_key(0x01, "Z", KEYCODE_Z),
    port_key(0x02, "G", KEYCODE_G),
    port_key(0x04, "6", KEYCODE_6),
    port_unused(0x08),
    port_key(0x10, "L", KEYCODE_L),
    port_key(0x20, ".", KEYCODE_STOP),
    port_key(0x40, "F6", KEYCODE_F6),
    port_key(0x80, "B", KEYCODE_B),

    port_start(),
    port_key(0x01, "R", KEYCODE_R),
    port_key(0x02, "D", KEYCODE_D),
    port_key(0x04, "4", KEYCODE_4),
    port_key(0x08, "_", KEYCODE_BACKSLASH),
    port_key(0x10, "+", KEYCODE_CLOSEBRACE),
    port_key(0x20, "/", KEYCODE_SLASH),
    port_key(0x40, "F4", KEYCODE_F4),
    port_key(0x80, "C", KEYCODE_C),

    port_start(),
    port_key(0x01, "Q", KEYCODE_Q),
    port_key(0x02, "SHIFT LOCK", KEYCODE_CAPSLOCK),
    port_key(0x04, "1", KEYCODE_1),
    port_key(0x08, "CURSOR DOWN", KEYCODE_DOWN),
    port_key(0x10, "CURSOR UP", KEYCODE_UP),
    port_key(0x20, "CURSOR RIGHT", KEYCODE_RIGHT),
    port_key(0x40, "F1", KEYCODE_F1),
    port_key(0x80, "ENTER", KEYCODE_ENTER),

    port_start(),
    port_key(0x01, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
    port_unused(0xFE),
};
// clang-format on

} // namespace

// Publishes the key table as a view of the static array, without copying it; constinit guarantees
// that it is set up at compile time, before any code runs. The order of the entries carries
// meaning, because each port_start opens the next port and a key's code follows from its place.
// F2, with mask 0x40 in port 0, is bit 6 and has code 6; ENTER, with mask 0x80 in port 7, has code
// 63. Moving or inserting a port would therefore change the codes after it. The shift key sits
// apart in port 8, where either host shift key works it.
constinit const std::span<const PortDefinitionEntry> controls = keyboard;

} // namespace kc85
