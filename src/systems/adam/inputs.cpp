// The Adam's controls: the ColecoVision's hand controllers and rollers, and the typewriter keyboard.
#include "systems/adam/machine.h"

namespace adam {
namespace {

// clang-format off
constexpr PortDefinitionEntry controllers[] = {
    port_start(ACTIVE_LOW),
    dip_switch(0x0F, 0x00, "Controllers"),
    dip_setting(0x00, "None"),
    dip_setting(0x01, "Driving Controller"),
    dip_setting(0x02, "Roller Controller"),
    dip_setting(0x04, "Super Action Controllers"),
    dip_setting(0x08, "Standard Controllers"),
    port_bit(0x10, P1_BUTTON3, "SAC Blue Button P1", KEYCODE_Z),
    port_bit(0x20, P1_BUTTON4, "SAC Purple Button P1", KEYCODE_X),
    port_bit(0x40, P1_BUTTON3, "SAC Blue Button P2", KEYCODE_Q).player(2),
    port_bit(0x80, P1_BUTTON4, "SAC Purple Button P2", KEYCODE_W).player(2),
};

// The order of the ports and bits is fixed by exploreKeyboard, which numbers a key as its port's
// place here times 8 plus its bit and matches that number against the Key values in keyboard.cpp.
// D sits in the first port at mask 0x10, bit 4, so it is key 4 and gives 0x64 plain, 0x44 with
// shift and 0x04 with control; SHIFT LOCK, in the tenth port at bit 2, is key 74. Moving an entry
// without changing Key makes it give another key's code, while its KEYCODE can change freely. A
// held key reads 0, so exploreKeyboard inverts each port before testing it.
constexpr PortDefinitionEntry keyboard[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "WP/ESCAPE", KEYCODE_ESC),
    port_key(0x02, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x04, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x40, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x80, "G", KEYCODE_G, 'g', 'G'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x08, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x10, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x40, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x80, "O", KEYCODE_O, 'o', 'O'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "S", KEYCODE_S, 's', 'S'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x40, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x80, "W", KEYCODE_W, 'w', 'W'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x02, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x10, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x20, "^ ~", KEYCODE_TILDE, '^', '~'),
    port_key(0x40, "- `", KEYCODE_MINUS, '-', '`'),
    port_key(0x80, "; :", KEYCODE_COLON, ';', ':'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x02, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x04, "2 @", KEYCODE_2, '2', '@'),
    port_key(0x08, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x20, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x40, "6 _", KEYCODE_6, '6', '_'),
    port_key(0x80, "7 &", KEYCODE_7, '7', '&'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8 *", KEYCODE_8, '8', '*'),
    port_key(0x02, "9 (", KEYCODE_9, '9', '('),
    port_key(0x04, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x08, "+ =", KEYCODE_EQUALS, '+', '='),
    port_key(0x10, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x40, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, "[ {", KEYCODE_OPENBRACE, '[', '{'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "SoftKey I", KEYCODE_F1),
    port_key(0x02, "SoftKey II", KEYCODE_F2),
    port_key(0x04, "SoftKey III", KEYCODE_F3),
    port_key(0x08, "SoftKey IV", KEYCODE_F4),
    port_key(0x10, "SoftKey V", KEYCODE_F5),
    port_key(0x20, "SoftKey VI", KEYCODE_F6),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x80, "RETURN", KEYCODE_ENTER, '\r'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "WILD CARD", KEYCODE_F7),
    port_key(0x02, "UNDO", KEYCODE_F8),
    port_key(0x04, "MOVE", KEYCODE_HOME),
    port_key(0x08, "STORE", KEYCODE_END),
    port_key(0x10, "INSERT", KEYCODE_INSERT),
    port_key(0x20, "PRINT", KEYCODE_PRTSCR),
    port_key(0x40, "CLEAR", KEYCODE_DEL),
    port_key(0x80, "DELETE", KEYCODE_BACKSPACE, '\b'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "HOME", KEYCODE_5_PAD),
    port_key(0x02, "UP ARROW", KEYCODE_UP),
    port_key(0x04, "DOWN ARROW", KEYCODE_DOWN),
    port_key(0x08, "LEFT ARROW", KEYCODE_LEFT),
    port_key(0x10, "RIGHT ARROW", KEYCODE_RIGHT),
    port_key(0x20, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x40, "LSHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x80, "RSHIFT", KEYCODE_RSHIFT),

    port_start(ACTIVE_LOW),
    port_key(0x01, "LCONTROL", KEYCODE_LCONTROL),
    port_key(0x02, "RCONTROL", KEYCODE_RCONTROL),
    port_key(0x04, "SHIFT LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_unused(0xF8),
};
// clang-format on

constexpr auto ports = join(coleco_hand_controller_ports, controllers, coleco_roller_ports, keyboard);

} // namespace

// The order of the join matters because ports are read by index: KEYBOARD_PORT is COLECO_ROLLER_Y
// + 1, so the keyboard has to follow the roller ports directly, and adam_paddle_r finds the
// controller choice at COLECO_EXTRA_CONTROLLERS. A port put in before the keyboard would shift all
// ten of its ports, and exploreKeyboard would take one port's bits for another's keys. An eleventh
// keyboard port would go unread until KEYBOARD_PORTS grew with it. The span owns nothing and views
// the joined table, which has static storage and so lasts as long as the program. The extern
// declaration in machine.h gives this const object external linkage; without it the name would be
// local to this source file.
const std::span<const PortDefinitionEntry> input_ports = ports;

} // namespace adam
