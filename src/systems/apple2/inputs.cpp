// The Apple II's controls: the vertical blank, the keyboard's 56 keys in the encoder's order, the modifier keys and
// the buttons, and two joysticks.
#include "systems/apple2/apple2.h"

namespace apple2 {
namespace {

// All four stick axes share this range. The maximum fills the 0xFF mask of their ports, and the
// resting value of 0x80 is its middle. The machine multiplies the value by 12 microseconds to time
// a paddle: centred, 128 * 12 gives about 1.5 ms, and at the far end 255 * 12 gives about 3.1 ms,
// so a different maximum would change the times that programs measure. The ports follow the order
// X and Y of the first stick, then X and Y of the second, and are read as paddles 0 to 3.
constexpr AnalogRange STICK = {.maximum = 0xFF, .sensitivity = 100, .key_delta = 80};

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(),
    port_bit(VBLANK_BIT, IPT_VBLANK).resting(VBLANK_BIT),

    port_start(),
    port_key(0x01, "Delete", KEYCODE_BACKSPACE, 0x7F),
    port_key(0x02, "      ", KEYCODE_LEFT),
    port_key(0x04, "Tab", KEYCODE_TAB, '\t'),
    port_key(0x08, "      ", KEYCODE_DOWN),
    port_key(0x10, "      ", KEYCODE_UP),
    port_key(0x20, "Return", KEYCODE_ENTER, '\r'),
    port_key(0x40, "      ", KEYCODE_RIGHT),
    port_key(0x80, "Escape", KEYCODE_ESC, 0x1B),

    port_start(),
    port_key(0x01, "Space", KEYCODE_SPACE, ' '),
    port_key(0x02, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x04, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x08, "- _", KEYCODE_MINUS, '-', '_'),
    port_key(0x10, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x20, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x40, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x80, "1 !", KEYCODE_1, '1', '!'),

    port_start(),
    port_key(0x01, "2 @", KEYCODE_2, '2', '@'),
    port_key(0x02, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x04, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x08, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x10, "6 ^", KEYCODE_6, '6', '^'),
    port_key(0x20, "7 &", KEYCODE_7, '7', '&'),
    port_key(0x40, "8 *", KEYCODE_8, '8', '*'),
    port_key(0x80, "9 (", KEYCODE_9, '9', '('),

    port_start(),
    port_key(0x01, "; :", KEYCODE_COLON, ';', ':'),
    port_key(0x02, "= +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x04, "[ {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x08, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x10, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x20, "` ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x40, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x80, "B", KEYCODE_B, 'b', 'B'),

    port_start(),
    port_key(0x01, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x02, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x20, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x40, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x80, "J", KEYCODE_J, 'j', 'J'),

    port_start(),
    port_key(0x01, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x04, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x08, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x10, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x20, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x40, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x80, "R", KEYCODE_R, 'r', 'R'),

    port_start(),
    port_key(0x01, "S", KEYCODE_S, 's', 'S'),
    port_key(0x02, "T", KEYCODE_T, 't', 'T'),
    port_key(0x04, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x08, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x10, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x20, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x40, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x80, "Z", KEYCODE_Z, 'z', 'Z'),

    port_start(),
    port_key(CAPS_LOCK, "Caps Lock", KEYCODE_CAPSLOCK).with(IPF_TOGGLE).resting(CAPS_LOCK),
    port_key(LEFT_SHIFT, "Left Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(RIGHT_SHIFT, "Right Shift", KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(CONTROL, "Control", KEYCODE_LCONTROL, TYPED_SHIFT_2),
    port_bit(OPEN_APPLE, P1_BUTTON1, "Open Apple", {KEYCODE_LALT, JOYCODE_1_BUTTON1}),
    port_bit(SOLID_APPLE, P1_BUTTON2, "Solid Apple", {KEYCODE_RALT, JOYCODE_1_BUTTON2}),
    port_bit(BUTTON_2, P1_BUTTON1).player(2),
    port_key(RESET_KEY, "Reset", KEYCODE_F3),

    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_X | IPF_CENTER, STICK)
        .keys({KEYCODE_LEFT, JOYCODE_1_LEFT}, {KEYCODE_RIGHT, JOYCODE_1_RIGHT}),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y | IPF_CENTER, STICK)
        .keys({KEYCODE_UP, JOYCODE_1_UP}, {KEYCODE_DOWN, JOYCODE_1_DOWN}),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_X | IPF_CENTER, STICK)
        .player(2)
        .keys({KEYCODE_1_PAD, JOYCODE_2_LEFT}, {KEYCODE_3_PAD, JOYCODE_2_RIGHT}),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y | IPF_CENTER, STICK)
        .player(2)
        .keys({KEYCODE_5_PAD, JOYCODE_2_UP}, {KEYCODE_2_PAD, JOYCODE_2_DOWN}),
};
// clang-format on

} // namespace

// Ports are numbered by their place in the table, so each port_start must stay in step with the
// Port enumeration: the blank is 0, the key rows 1 to 7, the modifiers 8 and the paddles 9 to 12.
// Within the rows the bit matters too, as the encoder finds a key's code at row * 8 + bit. "A" is
// bit 6 of port 4, the fourth row, so 3 * 8 + 6 = 30, the index from which Caps Lock treats keys
// as letters. Moving a key here means moving its entry in KEYMAP.
constinit const std::span<const PortDefinitionEntry> apple2_ports = ports;

} // namespace apple2
