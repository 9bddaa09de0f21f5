// The Lisa's controls: the mouse's two counters and its button, and the keyboard, a key a bit in the order of the
// codes that the keyboard processor sends.
#include "systems/lisa/lisa.h"

namespace lisa {
namespace {

// Builds a table of ten input ports and hands it to the drivers as lisa_ports. Ports 0 and 1 hold
// the mouse's axes, masked to eight bits, so a difference across the end is taken modulo 256: from
// 250 to 4 is 10 steps. Ports 2 to 9 are eight key rows of 16 bits, and a key's code is its row
// times 16 plus its bit number. Q, bit 5 of row 7, is thus 7 * 16 + 5 = 0x75, and the mouse
// button, bit 6 of row 0, is 0x06. Moving an entry therefore changes its code.
constexpr AnalogRange MOUSE = {.maximum = 0, .sensitivity = 100, .key_delta = 0};

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(),
    port_analog(0x00FF, 0, P1_TRACKBALL_X, MOUSE),

    port_start(),
    port_analog(0x00FF, 0, P1_TRACKBALL_Y, MOUSE),

    port_start(),
    port_unused(0x0001),
    port_bit(0x0040, P1_BUTTON1, "mouse button"),

    port_start(),
    port_unused(0xFFFF),

    port_start(),
    port_key(0x0001, "Clear", KEYCODE_NUMLOCK),
    port_key(0x0002, "- (KP)", KEYCODE_MINUS_PAD),
    port_key(0x0004, "+ (KP)", KEYCODE_PLUS_PAD),
    port_key(0x0008, "* (KP)", KEYCODE_ASTERISK),
    port_key(0x0010, "7 (KP)", KEYCODE_7_PAD),
    port_key(0x0020, "8 (KP)", KEYCODE_8_PAD),
    port_key(0x0040, "9 (KP)", KEYCODE_9_PAD),
    port_key(0x0080, "/ (KP)", KEYCODE_SLASH_PAD),
    port_key(0x0100, "4 (KP)", KEYCODE_4_PAD),
    port_key(0x0200, "5 (KP)", KEYCODE_5_PAD),
    port_key(0x0400, "6 (KP)", KEYCODE_6_PAD),
    port_key(0x0800, ", (KP)", KEYCODE_HOME),
    port_key(0x1000, ". (KP)", KEYCODE_DEL_PAD),
    port_key(0x2000, "2 (KP)", KEYCODE_2_PAD),
    port_key(0x4000, "3 (KP)", KEYCODE_3_PAD),
    port_key(0x8000, "Enter (KP)", KEYCODE_ENTER_PAD),

    port_start(),
    port_unused(0xFFFF),

    port_start(),
    port_key(0x0001, "-", KEYCODE_MINUS),
    port_key(0x0002, "=", KEYCODE_EQUALS),
    port_key(0x0004, "\\", KEYCODE_BACKSLASH),
    port_unused(0x0008),
    port_key(0x0010, "P", KEYCODE_P),
    port_key(0x0020, "Backspace", KEYCODE_BACKSPACE),
    port_key(0x0040, "Enter", KEYCODE_INSERT),
    port_unused(0x0080),
    port_key(0x0100, "Return", KEYCODE_ENTER),
    port_key(0x0200, "0 (KP)", KEYCODE_0_PAD),
    port_unused(0x0400),
    port_unused(0x0800),
    port_key(0x1000, "/", KEYCODE_SLASH),
    port_key(0x2000, "1 (KP)", KEYCODE_1_PAD),
    port_key(0x4000, "Right Option", KEYCODE_RALT),
    port_unused(0x8000),

    port_start(),
    port_key(0x0001, "9", KEYCODE_9),
    port_key(0x0002, "0", KEYCODE_0),
    port_key(0x0004, "U", KEYCODE_U),
    port_key(0x0008, "I", KEYCODE_I),
    port_key(0x0010, "J", KEYCODE_J),
    port_key(0x0020, "K", KEYCODE_K),
    port_key(0x0040, "[", KEYCODE_OPENBRACE),
    port_key(0x0080, "]", KEYCODE_CLOSEBRACE),
    port_key(0x0100, "M", KEYCODE_M),
    port_key(0x0200, "L", KEYCODE_L),
    port_key(0x0400, ";", KEYCODE_COLON),
    port_key(0x0800, "'", KEYCODE_QUOTE),
    port_key(0x1000, "Space", KEYCODE_SPACE),
    port_key(0x2000, ",", KEYCODE_COMMA),
    port_key(0x4000, ".", KEYCODE_STOP),
    port_key(0x8000, "O", KEYCODE_O),

    port_start(),
    port_key(0x0001, "E", KEYCODE_E),
    port_key(0x0002, "6", KEYCODE_6),
    port_key(0x0004, "7", KEYCODE_7),
    port_key(0x0008, "8", KEYCODE_8),
    port_key(0x0010, "5", KEYCODE_5),
    port_key(0x0020, "R", KEYCODE_R),
    port_key(0x0040, "T", KEYCODE_T),
    port_key(0x0080, "Y", KEYCODE_Y),
    port_key(0x0100, "`", KEYCODE_TILDE),
    port_key(0x0200, "F", KEYCODE_F),
    port_key(0x0400, "G", KEYCODE_G),
    port_key(0x0800, "H", KEYCODE_H),
    port_key(0x1000, "V", KEYCODE_V),
    port_key(0x2000, "C", KEYCODE_C),
    port_key(0x4000, "B", KEYCODE_B),
    port_key(0x8000, "N", KEYCODE_N),

    port_start(),
    port_key(0x0001, "A", KEYCODE_A),
    port_key(0x0002, "2", KEYCODE_2),
    port_key(0x0004, "3", KEYCODE_3),
    port_key(0x0008, "4", KEYCODE_4),
    port_key(0x0010, "1", KEYCODE_1),
    port_key(0x0020, "Q", KEYCODE_Q),
    port_key(0x0040, "S", KEYCODE_S),
    port_key(0x0080, "W", KEYCODE_W),
    port_key(0x0100, "Tab", KEYCODE_TAB),
    port_key(0x0200, "Z", KEYCODE_Z),
    port_key(0x0400, "X", KEYCODE_X),
    port_key(0x0800, "D", KEYCODE_D),
    port_key(0x1000, "Left Option", KEYCODE_LALT),
    port_key(0x2000, "Alpha Lock", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x4000, "Shift", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
    port_key(0x8000, "Command", KEYCODE_LCONTROL),
};
// clang-format on

} // namespace

// The blocks of the table must keep the order of the Port enum: MOUSE_X_PORT is 0, MOUSE_Y_PORT 1,
// and KEY_PORTS rows follow from FIRST_KEY_PORT, 2. Rows 1 and 3 have no keys but hold their
// places: without row 1, Clear would move from 0x20 to 0x10. The span only points at the table,
// which has static storage and so outlives each reader. The extern declaration in lisa.h gives
// this const external linkage, and constinit sets it before any dynamic initialisation, so the
// driver records in models.cpp can copy it whatever the order of the translation units.
constinit const std::span<const PortDefinitionEntry> lisa_ports = ports;

} // namespace lisa
