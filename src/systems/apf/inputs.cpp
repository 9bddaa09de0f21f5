// The M-1000's two controller keypads, read through PIA 0 four columns at a time, and the Imagination Machine's
// keyboard, read through PIA 1 a row at a time. A key reads 0 while it is pressed.
#include "systems/apf/apf.h"

namespace apf {
namespace {

// clang-format off
constexpr PortDefinitionEntry m1000_keypads[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "q", KEYCODE_Q),
    port_key(0x02, "w", KEYCODE_W),
    port_key(0x04, "e", KEYCODE_E),
    port_key(0x08, "r", KEYCODE_R),
    port_key(0x10, "t", KEYCODE_T),
    port_key(0x20, "y", KEYCODE_Y),
    port_key(0x40, "u", KEYCODE_U),
    port_key(0x80, "i", KEYCODE_I),

    port_start(ACTIVE_LOW),
    port_key(0x01, "o", KEYCODE_O),
    port_key(0x02, "p", KEYCODE_P),
    port_key(0x04, "a", KEYCODE_A),
    port_key(0x08, "s", KEYCODE_S),
    port_key(0x10, "d", KEYCODE_D),
    port_key(0x20, "f", KEYCODE_F),
    port_key(0x40, "g", KEYCODE_G),
    port_key(0x80, "h", KEYCODE_H),

    port_start(ACTIVE_LOW),
    port_key(0x01, "j", KEYCODE_J),
    port_key(0x02, "k", KEYCODE_K),
    port_key(0x04, "l", KEYCODE_L),
    port_key(0x08, "z", KEYCODE_Z),
    port_key(0x10, "x", KEYCODE_X),
    port_key(0x20, "c", KEYCODE_C),
    port_key(0x40, "v", KEYCODE_V),
    port_key(0x80, "b", KEYCODE_B),

    port_start(ACTIVE_LOW),
    port_key(0x01, "n", KEYCODE_N),
    port_key(0x02, "m", KEYCODE_M),
    port_key(0x04, "1", KEYCODE_1),
    port_key(0x08, "2", KEYCODE_2),
    port_key(0x10, "3", KEYCODE_3),
    port_key(0x20, "4", KEYCODE_4),
    port_key(0x40, "5", KEYCODE_5),
    port_key(0x80, "6", KEYCODE_6),
};

// The order of the blocks numbers the ports, and machine.cpp relies on it: pia0_b_w reads ports 0
// to 3 and pia1_b_w reads ports 4 to 11. The two blocks with nothing but unused bits therefore
// have to stay, or each keyboard row would move down by one. Row 2 is port 6, where G held alone
// clears 0x10 and the port reads 0xEF. The letters belong to the keyboard rows here, so port 0
// takes its keys from the number pad. Entries that share the name SHIFT still have a bit and a
// host key of their own.
constexpr PortDefinitionEntry imagination_ports[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "q", KEYCODE_0_PAD),
    port_key(0x02, "w", KEYCODE_1_PAD),
    port_key(0x04, "e", KEYCODE_2_PAD),
    port_unused(0xF8),
    port_start(ACTIVE_LOW),
    port_unused(0xFF),
    port_start(ACTIVE_LOW),
    port_unused(0xFF),
    port_start(ACTIVE_LOW),
    port_key(0x01, "F1", KEYCODE_F1),
    port_unused(0xFE),

    port_start(ACTIVE_LOW), // 4: the keyboard's first row
    port_key(0x01, "X", KEYCODE_X),
    port_key(0x02, "Z", KEYCODE_Z),
    port_key(0x04, "Q", KEYCODE_Q),
    port_key(0x08, "2", KEYCODE_2),
    port_key(0x10, "A", KEYCODE_A),
    port_key(0x20, "1", KEYCODE_1),
    port_key(0x40, "W", KEYCODE_W),
    port_key(0x80, "S", KEYCODE_S),

    port_start(ACTIVE_LOW), // 5
    port_key(0x01, "C", KEYCODE_C),
    port_key(0x02, "V", KEYCODE_V),
    port_key(0x04, "R", KEYCODE_R),
    port_key(0x08, "3", KEYCODE_3),
    port_key(0x10, "F", KEYCODE_F),
    port_key(0x20, "4", KEYCODE_4),
    port_key(0x40, "E", KEYCODE_E),
    port_key(0x80, "D", KEYCODE_D),

    port_start(ACTIVE_LOW), // 6
    port_key(0x01, "N", KEYCODE_N),
    port_key(0x02, "B", KEYCODE_B),
    port_key(0x04, "T", KEYCODE_T),
    port_key(0x08, "6", KEYCODE_6),
    port_key(0x10, "G", KEYCODE_G),
    port_key(0x20, "5", KEYCODE_5),
    port_key(0x40, "Y", KEYCODE_Y),
    port_key(0x80, "H", KEYCODE_H),

    port_start(ACTIVE_LOW), // 7
    port_key(0x01, "M", KEYCODE_M),
    port_key(0x02, ",", KEYCODE_COMMA),
    port_key(0x04, "I", KEYCODE_I),
    port_key(0x08, "7", KEYCODE_7),
    port_key(0x10, "K", KEYCODE_K),
    port_key(0x20, "8", KEYCODE_8),
    port_key(0x40, "U", KEYCODE_U),
    port_key(0x80, "J", KEYCODE_J),

    port_start(ACTIVE_LOW), // 8
    port_key(0x01, "/", KEYCODE_SLASH),
    port_key(0x02, ".", KEYCODE_STOP),
    port_key(0x04, "O", KEYCODE_O),
    port_key(0x08, "0", KEYCODE_0),
    port_key(0x10, "L", KEYCODE_L),
    port_key(0x20, "9", KEYCODE_9),
    port_key(0x40, "P", KEYCODE_P),
    port_key(0x80, ";", KEYCODE_COLON),

    port_start(ACTIVE_LOW), // 9
    port_key(0x01, "SPACE", KEYCODE_SPACE),
    port_key(0x02, ":", KEYCODE_QUOTE),
    port_key(0x04, "ENTER", KEYCODE_ENTER),
    port_key(0x20, "-", KEYCODE_MINUS),
    port_key(0x80, "DEL", KEYCODE_BACKSPACE),
    port_unused(0x58),

    port_start(ACTIVE_LOW), // 10
    port_key(0x01, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
    port_key(0x02, "[", KEYCODE_OPENBRACE),
    port_key(0x04, "FUNCTION?", KEYCODE_LCONTROL),
    port_key(0x08, "REPEAT", KEYCODE_TAB),
    port_key(0x10, "SHIFT", KEYCODE_3_PAD),
    port_key(0x20, "SHIFT", KEYCODE_4_PAD),
    port_key(0x40, "SHIFT", KEYCODE_5_PAD),
    port_key(0x80, "SHIFT", KEYCODE_6_PAD),

    port_start(ACTIVE_LOW), // 11
    port_key(0x01, "SHIFT", KEYCODE_7_PAD),
    port_key(0x02, "SHIFT", KEYCODE_8_PAD),
    port_key(0x04, "SHIFT", KEYCODE_9_PAD),
    port_unused(0xF8),
};
// clang-format on

} // namespace

// The header declares both spans extern, which gives them external linkage although they are
// const; the arrays they view stay private to this file. The drivers in models.cpp are built from
// these spans, possibly during start-up, and the order of start-up between files is not fixed.
// Being constinit, the spans are already filled by then. The first list ends at port 3, which is
// enough for a machine with PIA 0 alone; a machine that maps PIA 1 needs the second, because
// pia1_b_w reads up to port 11.
constinit const std::span<const PortDefinitionEntry> apfm1000_ports = m1000_keypads, apfimag_ports = imagination_ports;

} // namespace apf
