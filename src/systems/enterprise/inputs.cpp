// The Enterprise's keyboard: ten rows that Dave's register 21 reads by the line the program chose, and the external
// joystick, read a bit at a time through register 22.
#include "systems/enterprise/enterprise.h"

namespace enterprise {
namespace {

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "n", KEYCODE_N, 'n', 'N'),
    port_key(0x02, "\\", KEYCODE_SLASH, '\\', '|'),
    port_key(0x04, "b", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "c", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "v", KEYCODE_V, 'v', 'V'),
    port_key(0x20, "x", KEYCODE_X, 'x', 'X'),
    port_key(0x40, "z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x80, "SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),

    port_start(ACTIVE_LOW),
    port_key(0x01, "h", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "n/c", CODE_NONE),
    port_key(0x04, "g", KEYCODE_G, 'g', 'G'),
    port_key(0x08, "d", KEYCODE_D, 'd', 'D'),
    port_key(0x10, "f", KEYCODE_F, 'f', 'F'),
    port_key(0x20, "s", KEYCODE_S, 's', 'S'),
    port_key(0x40, "a", KEYCODE_A, 'a', 'A'),
    port_key(0x80, "CTRL", KEYCODE_LCONTROL),

    port_start(ACTIVE_LOW),
    port_key(0x01, "u", KEYCODE_U, 'u', 'U'),
    port_key(0x02, "q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x08, "r", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "t", KEYCODE_T, 't', 'T'),
    port_key(0x20, "e", KEYCODE_E, 'e', 'E'),
    port_key(0x40, "w", KEYCODE_W, 'w', 'W'),
    port_key(0x80, "TAB", KEYCODE_TAB, '\t'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "7", KEYCODE_7, '7', '\''),
    port_key(0x02, "1", KEYCODE_1, '1', '!'),
    port_key(0x04, "6", KEYCODE_6, '6', '&'),
    port_key(0x08, "4", KEYCODE_4, '4', '$'),
    port_key(0x10, "5", KEYCODE_5, '5', '%'),
    port_key(0x20, "3", KEYCODE_3, '3', '#'),
    port_key(0x40, "2", KEYCODE_2, '2', '"'),
    port_key(0x80, "n/c", CODE_NONE),

    port_start(ACTIVE_LOW),
    port_key(0x01, "f4", KEYCODE_F4),
    port_key(0x02, "f8", KEYCODE_F8),
    port_key(0x04, "f3", KEYCODE_F3),
    port_key(0x08, "f6", KEYCODE_F6),
    port_key(0x10, "f5", KEYCODE_F5),
    port_key(0x20, "f7", KEYCODE_F7),
    port_key(0x40, "f2", KEYCODE_F2),
    port_key(0x80, "f1", KEYCODE_F1),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8", KEYCODE_8, '8', '('),
    port_key(0x02, "n/c", CODE_NONE),
    port_key(0x04, "9", KEYCODE_9, '9', ')'),
    port_key(0x08, "-", KEYCODE_MINUS, '-', '='),
    port_key(0x10, "0", KEYCODE_0, '0'),
    port_key(0x20, "^", KEYCODE_EQUALS, '^', '~'),
    port_key(0x40, "DEL", KEYCODE_BACKSPACE, 8),
    port_key(0x80, "n/c", CODE_NONE),

    port_start(ACTIVE_LOW),
    port_key(0x01, "j", KEYCODE_J, 'j', 'J'),
    port_key(0x02, "n/c", CODE_NONE),
    port_key(0x04, "k", KEYCODE_K, 'k', 'K'),
    port_key(0x08, ";", KEYCODE_COLON, ';', '+'),
    port_key(0x10, "l", KEYCODE_L, 'l', 'L'),
    port_key(0x20, ":", KEYCODE_QUOTE, ':', '*'),
    port_key(0x40, "]", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x80, "n/c", CODE_NONE),

    port_start(ACTIVE_LOW),
    port_key(0x01, "STOP", KEYCODE_END),
    port_key(0x02, "DOWN", {KEYCODE_DOWN, JOYCODE_1_DOWN}),
    port_key(0x04, "RIGHT", {KEYCODE_RIGHT, JOYCODE_1_RIGHT}),
    port_key(0x08, "UP", {KEYCODE_UP, JOYCODE_1_UP}),
    port_key(0x10, "HOLD", KEYCODE_HOME),
    port_key(0x20, "LEFT", {KEYCODE_LEFT, JOYCODE_1_LEFT}),
    port_key(0x40, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x80, "ALT", KEYCODE_LALT),

    port_start(ACTIVE_LOW),
    port_key(0x01, "m", KEYCODE_M, 'm', 'M'),
    port_key(0x02, "ERASE", KEYCODE_DEL),
    port_key(0x04, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x08, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x10, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x20, "SHIFT", KEYCODE_RSHIFT),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x80, "INSERT", KEYCODE_INSERT),

    port_start(ACTIVE_LOW),
    port_key(0x01, "i", KEYCODE_I, 'i', 'I'),
    port_key(0x02, "n/c", CODE_NONE),
    port_key(0x04, "o", KEYCODE_O, 'o', 'O'),
    port_key(0x08, "@", CODE_NONE, '@'),
    port_key(0x10, "p", KEYCODE_P, 'p', 'P'),
    port_key(0x20, "[", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x40, "n/c", CODE_NONE),
    port_key(0x80, "n/c", CODE_NONE),

    port_start(ACTIVE_LOW),
    port_key(0x01, "EXTERNAL JOYSTICK 1 RIGHT", {KEYCODE_RIGHT, JOYCODE_1_RIGHT}),
    port_key(0x02, "EXTERNAL JOYSTICK 1 LEFT", {KEYCODE_LEFT, JOYCODE_1_LEFT}),
    port_key(0x04, "EXTERNAL JOYSTICK 1 DOWN", {KEYCODE_DOWN, JOYCODE_1_DOWN}),
    port_key(0x08, "EXTERNAL JOYSTICK 1 UP", {KEYCODE_UP, JOYCODE_1_UP}),
    port_key(0x10, "EXTERNAL JOYSTICK 1 FIRE", {KEYCODE_SPACE, JOYCODE_1_BUTTON1}),
    port_unused(0xE0),
};
// clang-format on

} // namespace

const std::span<const PortDefinitionEntry> controls = ports;

} // namespace enterprise
