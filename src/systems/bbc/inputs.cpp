// The BBC Micro's controls: ten keyboard columns of eight rows, with the eight keyboard links in row 0 of columns
// 2-9; then six empty ports, the fire buttons and the four analogue axes.
#include "input/port_definitions.h"
#include "systems/bbc/bbc.h"

namespace bbc {
namespace {

// The maximum of 0xFF matches the eight bits that analogue_input keeps. It turns the value round
// and shifts it up: 0x00 becomes 0xFF00, the middle 0x80 becomes 0x7F00 and 0xFF becomes 0.
constexpr AnalogRange STICK = {.maximum = 0xFF, .sensitivity = 100, .key_delta = 10};

/// A link of the keyboard, which reads as a key that is up when it is "On".
constexpr auto link(const char* name) {
    // There is no port_start here, so the entries belong to the port opened by the column they are
    // joined to, and must follow it directly. For column 9, query 0x09 asks for row 0: "On" leaves
    // bit 0 set and the answer is 0x09, "Off" clears it and the answer is 0x89.
    return std::array{dip_switch(0x01, 0x01, name), dip_setting(0x00, "Off"), dip_setting(0x01, "On")};
}

// clang-format off
constexpr PortDefinitionEntry columns_0_1[] = {
    port_start(ACTIVE_LOW), // column 0
    port_key(0x01, "SHIFT", KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(0x01, "SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "F0", KEYCODE_0_PAD),
    port_key(0x08, "1", KEYCODE_1, '1', '!'),
    port_key(0x10, "CAPS LOCK", KEYCODE_CAPSLOCK),
    port_key(0x20, "SHIFT LOCK", KEYCODE_LALT),
    port_key(0x40, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x80, "ESCAPE", KEYCODE_ESC, 0x1B),

    port_start(ACTIVE_LOW), // column 1
    port_key(0x01, "CTRL", KEYCODE_LCONTROL),
    port_key(0x02, "3", KEYCODE_3, '3', '#'),
    port_key(0x04, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x08, "2", KEYCODE_2, '2', '"'),
    port_key(0x10, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x20, "S", KEYCODE_S, 's', 'S'),
    port_key(0x40, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x80, "F1", KEYCODE_1_PAD),
};

// From here to column 9 the mask 0x01 stays free for the link that is joined on. A mask is 1
// shifted left by the row, so "4" is row 1: query 0x12 is answered with 0x92 while it is held.
constexpr PortDefinitionEntry column_2[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "4", KEYCODE_4, '4', '$'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x10, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x20, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x80, "F2", KEYCODE_2_PAD),
};

// With G alone held the port reads 0xDF and CA2 goes high. A link at "Off" reads 0xFE, which the
// keyboard code ORs with 1 to get 0xFF, so a link by itself never raises CA2.
constexpr PortDefinitionEntry column_3[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "5", KEYCODE_5, '5', '%'),
    port_key(0x04, "T", KEYCODE_T, 't', 'T'),
    port_key(0x08, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x20, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x40, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x80, "F3", KEYCODE_3_PAD),
};

constexpr PortDefinitionEntry column_4[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "F4", KEYCODE_4_PAD),
    port_key(0x04, "7", KEYCODE_7, '7', '\''),
    port_key(0x08, "6", KEYCODE_6, '6', '&'),
    port_key(0x10, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x20, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x40, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x80, "F5", KEYCODE_5_PAD),
};

// The highest row is 7, F6 here, asked for with query 0x75 and answered with 0xF5 while down.
constexpr PortDefinitionEntry column_5[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "8", KEYCODE_8, '8', '('),
    port_key(0x04, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x08, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x20, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x40, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x80, "F6", KEYCODE_6_PAD),
};

constexpr PortDefinitionEntry column_6[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "F7", KEYCODE_7_PAD),
    port_key(0x04, "9", KEYCODE_9, '9', ')'),
    port_key(0x08, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x10, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x20, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x40, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x80, "F8", KEYCODE_8_PAD),
};

// The typed characters follow the BBC's own key caps, not the host's: '=' is the shifted '-', and
// '0' has no shifted character.
constexpr PortDefinitionEntry column_7[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "-", KEYCODE_MINUS, '-', '='),
    port_key(0x04, "0", KEYCODE_0, '0'),
    port_key(0x08, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x10, "@", KEYCODE_BACKSLASH, '@'),
    port_key(0x20, ";", KEYCODE_COLON, ';', '+'),
    port_key(0x40, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x80, "F9", KEYCODE_9_PAD),
};

// The backslash takes KEYCODE_BACKSLASH2 because "@" in column 7 already uses KEYCODE_BACKSLASH.
constexpr PortDefinitionEntry column_8[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "^", KEYCODE_EQUALS, '^', '~'),
    port_key(0x04, "_", KEYCODE_TILDE, '_'),
    port_key(0x08, "[", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x10, ":", KEYCODE_QUOTE, ':', '*'),
    port_key(0x20, "]", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x40, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, "\\", KEYCODE_BACKSLASH2, '\\', '|'),
};

// This is the last column that is read; for 10-15 column_keys gives 0xFF without touching a port.
constexpr PortDefinitionEntry column_9[] = {
    port_start(ACTIVE_LOW),
    port_key(0x02, "CURSOR LEFT", KEYCODE_LEFT),
    port_key(0x04, "CURSOR DOWN", KEYCODE_DOWN),
    port_key(0x08, "CURSOR UP", KEYCODE_UP),
    port_key(0x10, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x20, "DELETE", KEYCODE_BACKSPACE, 0x7F),
    port_key(0x40, "COPY", KEYCODE_END),
    port_key(0x80, "CURSOR RIGHT", KEYCODE_RIGHT),
};

// The empty ports hold the numbering in place: without one of them FIRE_PORT and FIRST_AXIS_PORT
// would point at the wrong entries. The fire masks are bits 4 and 5, the two that system_in_b lets
// through, so the first button alone reads as 0xEF. The axes stand in channel order, X then Y for
// player 1, then for player 2, since analogue_input adds the channel to FIRST_AXIS_PORT.
constexpr PortDefinitionEntry rest[] = {
    port_start(), port_start(), port_start(), port_start(), port_start(), port_start(), // ports 10-15

    port_start(ACTIVE_LOW), // port 16
    port_bit(0x10, P1_BUTTON1),
    port_bit(0x20, P1_BUTTON2),

    port_start(), // ports 17-20
    port_analog(0xFF, 0x80, P1_AD_STICK_X, STICK),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y, STICK),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_X, STICK).player(2),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y, STICK).player(2),
};
// clang-format on

constexpr auto ports =
    join(columns_0_1, join(column_2, link("DIP 8 (Not Used)")), join(column_3, link("DIP 7 (Not Used)")),
         join(column_4, link("DIP 6 (Disc Speed 1)")), join(column_5, link("DIP 5 (Disc Speed 0)")),
         join(column_6, link("DIP 4 (Shift Break)")), join(column_7, link("DIP 3 (Mode bit 2)")),
         join(column_8, link("DIP 2 (Mode bit 1)")), join(column_9, link("DIP 1 (Mode bit 0)")), rest);

} // namespace

// The span only views the joined array, which has static storage and so outlives every user.
// constinit has it set at compile time, ready before any dynamic initialiser runs. The extern
// declaration in bbc.h gives this const its external linkage, so that header must stay included.
constinit const std::span<const PortDefinitionEntry> bbc_ports = ports;

} // namespace bbc
