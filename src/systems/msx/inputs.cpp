// The MSX keyboards, two rows of the matrix to a port, and the game ports and settings that all models share.
#include "systems/msx/machine.h"

namespace msx {
namespace {

// ---- Rows 0 to 2 up to the letters, in which the countries differ.

constexpr PortDefinitionEntry international_signs[] = {
    port_start(ACTIVE_LOW),
    port_key(0x0001, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x0002, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x0004, "2 @", KEYCODE_2, '2', '@'),
    port_key(0x0008, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x0010, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x0020, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x0040, "6 ^", KEYCODE_6, '6', '^'),
    port_key(0x0080, "7 &", KEYCODE_7, '7', '&'),
    port_key(0x0100, "8 *", KEYCODE_8, '8', '*'),
    port_key(0x0200, "9 (", KEYCODE_9, '9', '('),
    port_key(0x0400, "- _", KEYCODE_MINUS, '-', '_'),
    port_key(0x0800, "= +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x1000, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x2000, "[ {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x4000, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x8000, "; :", KEYCODE_COLON, ';', ':'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x0002, "` ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x0004, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0008, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0010, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0020, "Dead Key", KEYCODE_BACKSLASH2),
};

// It has the same shape as the international table: one full port for rows 0 and 1, then bits 0 to
// 5 of the next. That port stays open, because common_keys goes on at 0x0040 without a port_start.
// The last arguments are the characters typed plain and shifted, and 0 stands for none. The yen
// key therefore carries its sign in the label only and types a backslash.
constexpr PortDefinitionEntry japanese_signs[] = {
    port_start(ACTIVE_LOW),
    port_key(0x0001, "0", KEYCODE_0, '0'),
    port_key(0x0002, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x0004, "2 \"", KEYCODE_2, '2', '"'),
    port_key(0x0008, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x0010, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x0020, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x0040, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x0080, "7 '", KEYCODE_7, '7', '\''),
    port_key(0x0100, "8 (", KEYCODE_8, '8', '('),
    port_key(0x0200, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x0400, "- =", KEYCODE_MINUS, '-', '='),
    port_key(0x0800, "^ ~", KEYCODE_EQUALS, '^', '~'),
    port_key(0x1000, "\xA5 |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x2000, "@ `", KEYCODE_OPENBRACE, '@', '`'),
    port_key(0x4000, "[ }", KEYCODE_CLOSEBRACE, '[', '{'),
    port_key(0x8000, "; +", KEYCODE_COLON, ';', '+'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, ": *", KEYCODE_QUOTE, ':', '*'),
    port_key(0x0002, "] }", KEYCODE_TILDE, ']', '}'),
    port_key(0x0004, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0008, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0010, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0020, "  _", KEYCODE_BACKSLASH2, 0, '_'),
};

// ---- The rest of row 2, and rows 3 to 8.

constexpr PortDefinitionEntry common_keys[] = {
    port_key(0x0040, "a A", KEYCODE_A, 'a', 'A'),
    port_key(0x0080, "b B", KEYCODE_B, 'b', 'B'),
    port_key(0x0100, "c C", KEYCODE_C, 'c', 'C'),
    port_key(0x0200, "d D", KEYCODE_D, 'd', 'D'),
    port_key(0x0400, "e E", KEYCODE_E, 'e', 'E'),
    port_key(0x0800, "f F", KEYCODE_F, 'f', 'F'),
    port_key(0x1000, "g G", KEYCODE_G, 'g', 'G'),
    port_key(0x2000, "h H", KEYCODE_H, 'h', 'H'),
    port_key(0x4000, "i I", KEYCODE_I, 'i', 'I'),
    port_key(0x8000, "j J", KEYCODE_J, 'j', 'J'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "k K", KEYCODE_K, 'k', 'K'),
    port_key(0x0002, "l L", KEYCODE_L, 'l', 'L'),
    port_key(0x0004, "m M", KEYCODE_M, 'm', 'M'),
    port_key(0x0008, "n N", KEYCODE_N, 'n', 'N'),
    port_key(0x0010, "o O", KEYCODE_O, 'o', 'O'),
    port_key(0x0020, "p P", KEYCODE_P, 'p', 'P'),
    port_key(0x0040, "q Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x0080, "r R", KEYCODE_R, 'r', 'R'),
    port_key(0x0100, "s S", KEYCODE_S, 's', 'S'),
    port_key(0x0200, "t T", KEYCODE_T, 't', 'T'),
    port_key(0x0400, "u U", KEYCODE_U, 'u', 'U'),
    port_key(0x0800, "v V", KEYCODE_V, 'v', 'V'),
    port_key(0x1000, "w W", KEYCODE_W, 'w', 'W'),
    port_key(0x2000, "x X", KEYCODE_X, 'x', 'X'),
    port_key(0x4000, "y Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x8000, "z Z", KEYCODE_Z, 'z', 'Z'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x0002, "CTRL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x0004, "GRAPH", KEYCODE_LALT),
    port_key(0x0008, "CAPS", KEYCODE_CAPSLOCK),
    port_key(0x0010, "CODE", KEYCODE_RALT),
    port_key(0x0020, "F1", KEYCODE_F1),
    port_key(0x0040, "F2", KEYCODE_F2),
    port_key(0x0080, "F3", KEYCODE_F3),
    port_key(0x0100, "F4", KEYCODE_F4),
    port_key(0x0200, "F5", KEYCODE_F5),
    port_key(0x0400, "ESC", KEYCODE_ESC, '\x1B'),
    port_key(0x0800, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x1000, "STOP", KEYCODE_PAUSE),
    port_key(0x2000, "BACKSPACE", KEYCODE_BACKSPACE, '\b'),
    port_key(0x4000, "SELECT", KEYCODE_END),
    port_key(0x8000, "ENTER", KEYCODE_ENTER, '\r'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x0002, "HOME", KEYCODE_HOME),
    port_key(0x0004, "INSERT", KEYCODE_INSERT),
    port_key(0x0008, "DEL", KEYCODE_DEL),
    port_key(0x0010, "LEFT", KEYCODE_LEFT),
    port_key(0x0020, "UP", KEYCODE_UP),
    port_key(0x0040, "DOWN", KEYCODE_DOWN),
    port_key(0x0080, "RIGHT", KEYCODE_RIGHT),
};

// ---- Rows 9 and 10.

constexpr PortDefinitionEntry keypad[] = {
    port_key(0x0100, "NUM *", KEYCODE_ASTERISK),
    port_key(0x0200, "NUM +", KEYCODE_PLUS_PAD),
    port_key(0x0400, "NUM /", KEYCODE_SLASH_PAD),
    port_key(0x0800, "NUM 0", KEYCODE_0_PAD),
    port_key(0x1000, "NUM 1", KEYCODE_1_PAD),
    port_key(0x2000, "NUM 2", KEYCODE_2_PAD),
    port_key(0x4000, "NUM 3", KEYCODE_3_PAD),
    port_key(0x8000, "NUM 4", KEYCODE_4_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "NUM 5", KEYCODE_5_PAD),
    port_key(0x0002, "NUM 6", KEYCODE_6_PAD),
    port_key(0x0004, "NUM 7", KEYCODE_7_PAD),
    port_key(0x0008, "NUM 8", KEYCODE_8_PAD),
    port_key(0x0010, "NUM 9", KEYCODE_9_PAD),
    port_key(0x0020, "NUM -", KEYCODE_MINUS_PAD),
    port_key(0x0040, "NUM ,", KEYCODE_ENTER_PAD),
    port_key(0x0080, "NUM .", KEYCODE_DEL_PAD),
    port_unused(0xFF00),
};

// It fills exactly the bits that the keypad would: the upper half of the port that common_keys
// leaves open (row 9), and one more port for row 10. Without that second port the keyboard would
// have five ports instead of six, and GAME_PORTS and SETTINGS_PORT would point at the wrong ones.
constexpr PortDefinitionEntry no_keypad[] = {
    port_unused(0xFF00),

    port_start(ACTIVE_LOW),
    port_unused(0xFFFF),
};

// ---- Everything else. A mouse can be chosen, but the machine still reads a joystick.

constexpr auto game_port(int player, const char* name) {
    // The directions and buttons are written for player 1, and ports_for_player adapts them to the
    // player asked for. This half holds the port_start, so it must come first in the join.
    const PortDefinitionEntry joystick[] = {
        port_start(ACTIVE_LOW),           port_bit(0x01, P1_JOYSTICK_UP),    port_bit(0x02, P1_JOYSTICK_DOWN),
        port_bit(0x04, P1_JOYSTICK_LEFT), port_bit(0x08, P1_JOYSTICK_RIGHT), port_bit(0x10, P1_BUTTON1),
        port_bit(0x20, P1_BUTTON2),
    };
    // These entries continue the joystick's port in bits 6 and 7. The switch can share the port
    // because msx_psg_port_a_r keeps only the lower seven bits and puts the tape's level into bit
    // 7.
    const PortDefinitionEntry rest[] = {
        port_unused(0x40),
        dip_switch(0x80, 0x00, name),
        dip_setting(0x00, "Joystick"),
        dip_setting(0x80, "Mouse"),
    };
    // Only the joystick goes through ports_for_player, since the rest names no player's control.
    return join(ports_for_player(player, joystick), rest);
}

// The masks come from the Setting enum, and setting() in the machine's code ANDs this port with
// the same values, so a switch moves in both places at once. RESOLUTION takes the lowest two bits,
// which lets its value of 0 to 2 be handed to the V9938 without a shift. The limit on sprites is
// the one switch here whose default is not zero.
constexpr PortDefinitionEntry settings[] = {
    port_start(),
    dip_switch(SWAP_GAME_PORTS, 0x00, "Swap game port 1 and 2"),
    dip_setting(0x00, "No"),
    dip_setting(SWAP_GAME_PORTS, "Yes"),
    dip_switch(SIMPL, 0x00, "SIMPL"),
    dip_setting(0x00, "Off"),
    dip_setting(SIMPL, "On"),
    dip_switch(LIMIT_SPRITES, LIMIT_SPRITES, "Enforce 4/8 sprites/line"),
    dip_setting(0x00, "No"),
    dip_setting(LIMIT_SPRITES, "Yes"),
    dip_switch(RESOLUTION, 0, "Render resolution"),
    dip_setting(0, "High"),
    dip_setting(1, "Low"),
    dip_setting(2, "Auto"),
};

// One port holds both axes: X in the upper byte and Y in the lower.
constexpr PortDefinitionEntry mouse[] = {
    port_start(),
    port_analog(0xFF00, 0, P1_TRACKBALL_X),
    port_analog(0x00FF, 0, P1_TRACKBALL_Y),
};

// The order is fixed by InputPortNumber. Behind the six keyboard ports, 0 to 5, the game ports
// become 6 and 7 and the settings 8, and the mice follow as 9 and 10. A port added before the
// settings would shift the numbers that the machine reads by.
constexpr auto controllers = join(game_port(1, "Game port 1"), game_port(2, "Game port 2"), settings,
                                  ports_for_player(1, mouse), ports_for_player(2, mouse));

// ---- The layouts. Their names are in Latin-1.

/// The key that selects a country's own script.
consteval auto with_script_key(const auto& layout, const char* name) {
    // Port 3 holds rows 6 and 7, and its bit 0x0010 is the key that common_keys calls CODE. Only
    // the label changes; the key stays on the right Alt.
    return replace_in_port(layout, 3, port_key(0x0010, name, KEYCODE_RALT));
}

// The parts join in the middle of ports: the signs end at bit 5 of port 1, where common_keys goes
// on, and common_keys ends at bit 7 of port 4, where the keypad or its filler goes on. Changing
// the order or adding a port_start at a seam would shift keys to other rows.
constexpr auto international = join(international_signs, common_keys, no_keypad, controllers);
// It differs from the layout above only in the upper half of port 4 and in port 5.
constexpr auto international_keypad = join(international_signs, common_keys, keypad, controllers);
// Port 1, bit 0x0002 is the key that has the grave accent in the international layout. It is
// labelled with the pound sign but types nothing unshifted, and still types a tilde with shift.
constexpr auto uk = replace_in_port(international, 1, port_key(0x0002, "\xA3 ~", KEYCODE_TILDE, 0, '~'));
// The script key is replaced after the join, when port 3 exists to be searched.
constexpr auto japanese = with_script_key(join(japanese_signs, common_keys, no_keypad, controllers), "KANA");
constexpr auto japanese_keypad = with_script_key(join(japanese_signs, common_keys, keypad, controllers), "KANA");
// It starts from the finished Japanese layout, so the script key is renamed a second time, from
// KANA to Hangul. Then the yen key in port 0 gets the won's label, while it types the same
// backslash and bar.
constexpr auto korean =
    replace_in_port(with_script_key(japanese, "Hangul"), 0, port_key(0x1000, "WON |", KEYCODE_BACKSLASH, '\\', '|'));

} // namespace

// These spans only refer to the arrays above, which live as long as the program. Being
// constant-initialised, they can be used by other static initialisers in whatever order those run.
constinit const InputPorts international_ports = international, uk_ports = uk;
constinit const InputPorts japanese_ports = japanese, korean_ports = korean;
constinit const InputPorts international_keypad_ports = international_keypad, japanese_keypad_ports = japanese_keypad;

} // namespace msx
