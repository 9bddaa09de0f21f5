// The Einstein's keyboard, scanned through the sound chip's ports: eight rows, each driven by a 0 of the line byte;
// the shift keys and the fire buttons are read apart, through port 0x20.
#include "input/ports.h"
#include "systems/einstein/einstein.h"

namespace einstein {
namespace {

// Shared by the four stick ports, one for each axis of each player. The ports rest at 0x80, which
// is 128, so the range leaves 127 steps either way: 128 - 1 = 127 and 255 - 128 = 127. A minimum
// of 0 would make one side a step longer than the other. Both ends fit the ports' mask of 0xFF,
// and a value of 0 lies outside the range. A change here alters both axes of both sticks at once;
// to give one axis a range of its own, its entry needs a separate constant.
constexpr AnalogRange STICK = {.minimum = 1, .maximum = 255};

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "BREAK", KEYCODE_LALT),
    port_key(0x02, "?", KEYCODE_1_PAD),
    port_key(0x04, "F0", KEYCODE_F1),
    port_key(0x08, "?", KEYCODE_3_PAD),
    port_key(0x10, "CAPS LOCK", KEYCODE_CAPSLOCK),
    port_key(0x20, "ENTER", KEYCODE_ENTER, '\n'),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x80, "ESC", KEYCODE_ESC, 0x1B),

    port_start(ACTIVE_LOW),
    port_key(0x01, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x02, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x08, "LEFT", KEYCODE_LEFT),
    port_key(0x10, "_", KEYCODE_MINUS, '_'),
    port_key(0x20, "DOWN", KEYCODE_DOWN),
    port_key(0x40, "||", KEYCODE_BACKSLASH, '|'),
    port_key(0x80, "0", KEYCODE_0, '0'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x04, ";", KEYCODE_COLON, ';', '+'),
    port_key(0x08, ":", KEYCODE_QUOTE, ':', '*'),
    port_key(0x10, "RIGHT", KEYCODE_RIGHT),
    port_key(0x20, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x40, "9", KEYCODE_9, '9', ')'),
    port_key(0x80, "F5", KEYCODE_F6),

    port_start(ACTIVE_LOW),
    port_key(0x01, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x02, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x04, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x08, "8", KEYCODE_8, '8', '('),
    port_key(0x10, "DELETE", KEYCODE_BACKSPACE, 8),
    port_key(0x20, "=", KEYCODE_EQUALS, '=', '-'),
    port_key(0x40, "UP", KEYCODE_UP),
    port_key(0x80, "F4", KEYCODE_F5),

    port_start(ACTIVE_LOW),
    port_key(0x01, "7", KEYCODE_7, '7', '\''),
    port_key(0x02, "6", KEYCODE_6, '6', '&'),
    port_key(0x04, "5", KEYCODE_5, '5', '%'),
    port_key(0x08, "4", KEYCODE_4, '4', '$'),
    port_key(0x10, "3", KEYCODE_3, '3', '#'),
    port_key(0x20, "2", KEYCODE_2, '2', '"'),
    port_key(0x40, "1", KEYCODE_1, '1', '!'),
    port_key(0x80, "F3", KEYCODE_F4),

    port_start(ACTIVE_LOW),
    port_key(0x01, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x02, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "T", KEYCODE_T, 't', 'T'),
    port_key(0x08, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x20, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x40, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x80, "F2", KEYCODE_F3),

    port_start(ACTIVE_LOW),
    port_key(0x01, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x02, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x04, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "S", KEYCODE_S, 's', 'S'),
    port_key(0x40, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x80, "F1", KEYCODE_F2),

    port_start(ACTIVE_LOW),
    port_key(0x01, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x02, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x04, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x10, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x20, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x40, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x80, "F6", KEYCODE_F7),

    port_start(ACTIVE_LOW),
    port_key(0x01, "GRPH", KEYCODE_F1),
    port_key(0x02, "CONTROL", KEYCODE_LCONTROL),
    port_key(0x02, "CONTROL", KEYCODE_RCONTROL),
    port_key(0x04, "SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x04, "SHIFT", KEYCODE_RSHIFT),
    port_unused(0xF8),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON1, "Joystick 1 Button 1"),
    port_bit(0x02, P1_BUTTON1, "Joystick 2 Button 1").player(2),
    port_unused(0xFC),

    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_X, STICK),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y, STICK),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_X, STICK).player(2),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y, STICK).player(2),
};
// clang-format on

} // namespace

// The span copies nothing: it points at the array above, which lasts as long as the program. The
// extern declaration in einstein.h makes this const visible to other files. Each port_start opens
// the next port, so position gives the number: 0-7 are the key rows, 8 the shift keys, 9 the fire
// buttons, 10-13 the sticks as X and Y of player 1, then of player 2. A port put in between
// renumbers all that follow. Ports 0-9 are active low: with only "A" held, row 6 reads 0xFF - 0x40
// = 0xBF.
const std::span<const PortDefinitionEntry> controls = ports;

} // namespace einstein
