// The Oric's keyboard, eight rows of up to eight keys, read through the AY's port and the 6522; and the switches.
#include "base/tables.h"
#include "input/port_definitions.h"
#include "systems/oric/oric.h"

namespace oric {
namespace {

// clang-format off
constexpr PortDefinitionEntry unused_port[] = {
    port_start(),
    port_unused(0xFF),
};

/// Keys are active high; a bit with no key reads 0.
constexpr PortDefinitionEntry keyboard_top[] = {
    port_start(), // row 0
    port_key(0x80, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x40, "x X", KEYCODE_X, 'x', 'X'),
    port_key(0x20, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x08, "v V", KEYCODE_V, 'v', 'V'),
    port_key(0x04, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x02, "n N", KEYCODE_N, 'n', 'N'),
    port_key(0x01, "7 ^", KEYCODE_7, '7', '^'),

    port_start(), // row 1
    port_key(0x80, "d D", KEYCODE_D, 'd', 'D'),
    port_key(0x40, "q Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x20, "ESC", KEYCODE_ESC, 0x1B),
    port_key(0x08, "f F", KEYCODE_F, 'f', 'F'),
    port_key(0x04, "r R", KEYCODE_R, 'r', 'R'),
    port_key(0x02, "t T", KEYCODE_T, 't', 'T'),
    port_key(0x01, "j J", KEYCODE_J, 'j', 'J'),

    port_start(), // row 2
    port_key(0x80, "c C", KEYCODE_C, 'c', 'C'),
    port_key(0x40, "2 @", KEYCODE_2, '2', '@'),
    port_key(0x20, "z Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x10, "CTRL", KEYCODE_LCONTROL),
    port_key(0x08, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x04, "b B", KEYCODE_B, 'b', 'B'),
    port_key(0x02, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x01, "m M", KEYCODE_M, 'm', 'M'),

    port_start(), // row 3; the pound sign of the minus key is named as Unicode has it, not as its Latin-1 byte 0xA3
    port_key(0x80, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x40, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x08, "- \u00A3", KEYCODE_MINUS, '-', U'\u00A3'),
    port_key(0x04, "; :", KEYCODE_COLON, ';', ':'),
    port_key(0x02, "9 (", KEYCODE_9, '9', '('),
    port_key(0x01, "k K", KEYCODE_K, 'k', 'K'),

};

/// Row 4, the arrows, the left shift and the space bar, which the Pravetz shares.
constexpr PortDefinitionEntry cursor_row[] = {
    port_start(), // row 4
    port_key(0x80, "RIGHT", KEYCODE_RIGHT),
    port_key(0x40, "DOWN", KEYCODE_DOWN),
    port_key(0x20, "LEFT", KEYCODE_LEFT),
    port_key(0x10, "LSHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x08, "UP", KEYCODE_UP),
    port_key(0x04, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x02, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x01, "SPACE", KEYCODE_SPACE, ' '),
};

// Row 5 stands in a table of its own and is left open at its end, because entries belong to the
// last port started: the Atmos and the Telestrat add FUNCT at the free bit 0x10 by joining one
// more entry straight after it. On the Oric-1 that bit has no key. As a trace, O held gives 0x04;
// with a column mask of 0xFB, via_in_b finds 0x04 & ~0xFB nonzero and returns 0x08 | 5 = 0x0D.
constexpr PortDefinitionEntry row_5[] = {
    port_start(),
    port_key(0x80, "[ {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x40, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x20, "DEL", KEYCODE_BACKSPACE, 8),
    port_key(0x08, "p P", KEYCODE_P, 'p', 'P'),
    port_key(0x04, "o O", KEYCODE_O, 'o', 'O'),
    port_key(0x02, "i I", KEYCODE_I, 'i', 'I'),
    port_key(0x01, "u U", KEYCODE_U, 'u', 'U'),

};

// The opening port_start closes row 5, so nothing meant for that row may be joined after this
// table. The right shift has bit 0x10 here, as the left one has in row 4, and both carry
// TYPED_SHIFT_1. Bits left out, such as 0x10 in row 6 and 0x40 in row 7, have no key and never
// make via_in_b report one.
constexpr PortDefinitionEntry keyboard_bottom[] = {
    port_start(), // row 6
    port_key(0x80, "w W", KEYCODE_W, 'w', 'W'),
    port_key(0x40, "s S", KEYCODE_S, 's', 'S'),
    port_key(0x20, "a A", KEYCODE_A, 'a', 'A'),
    port_key(0x08, "e E", KEYCODE_E, 'e', 'E'),
    port_key(0x04, "g G", KEYCODE_G, 'g', 'G'),
    port_key(0x02, "h H", KEYCODE_H, 'h', 'H'),
    port_key(0x01, "y Y", KEYCODE_Y, 'y', 'Y'),

    port_start(), // row 7
    port_key(0x80, "= +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x20, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x10, "RSHIFT", KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(0x08, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x04, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x02, "l L", KEYCODE_L, 'l', 'L'),
    port_key(0x01, "8 *", KEYCODE_8, '8', '*'),
};

/// The Atmos and the Telestrat have FUNCT in row 5.
constexpr PortDefinitionEntry atmos_row5_funct = port_key(0x10, "FUNCT", KEYCODE_INSERT);

/// The settings port: the disc interface, where the machine has a choice of them, then the vsync cable.
constexpr PortDefinitionEntry oric_discs[] = {
    port_start(),
    config_switch(DISC_INTERFACE, NO_DISC, "Floppy disc interface"),
    config_setting(NO_DISC, "None"),
    config_setting(MICRODISC, "Microdisc"),
    config_setting(JASMIN, "Jasmin"),
};

// There is no port_start here, because these entries continue the settings port that the table
// before them opens; adding one would split the port and move those after it. With the cable on,
// sample_tape feeds the vertical blank bit to CB1 in place of the tape level, so the tape is not
// heard meanwhile. The bits used here must stay clear of DISC_INTERFACE, which is read from the
// same port.
constexpr PortDefinitionEntry vsync_cable[] = {
    config_switch(VSYNC_CABLE, 0, "Vsync cable hardware"),
    config_setting(0, "Off"),
    config_setting(VSYNC_CABLE, "On"),
    port_bit(VERTICAL_BLANK, IPT_VBLANK),
};

// Two ports that follow the settings, at indexes 10 and 11. They are active low, so a held
// direction reads 0, the opposite of the keyboard rows. Both use the same P1 input types, and
// player(2) is what makes the second port a separate stick; an entry added there without it would
// answer to the first player.
constexpr PortDefinitionEntry telestrat_joysticks[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP, "JOYSTICK 0 UP", JOYCODE_1_RIGHT),
    port_bit(0x02, P1_JOYSTICK_DOWN, "JOYSTICK 0 DOWN", JOYCODE_1_LEFT),
    port_bit(0x04, P1_JOYSTICK_LEFT, "JOYSTICK 0 LEFT", JOYCODE_1_BUTTON1),
    port_bit(0x08, P1_JOYSTICK_RIGHT, "JOYSTICK 0 RIGHT", JOYCODE_1_DOWN),
    port_bit(0x10, P1_BUTTON1, "JOYSTICK 0 FIRE 1", JOYCODE_1_UP),
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP, "JOYSTICK 1 UP", JOYCODE_2_RIGHT).player(2),
    port_bit(0x02, P1_JOYSTICK_DOWN, "JOYSTICK 1 DOWN", JOYCODE_2_LEFT).player(2),
    port_bit(0x04, P1_JOYSTICK_LEFT, "JOYSTICK 1 LEFT", JOYCODE_2_BUTTON1).player(2),
    port_bit(0x08, P1_JOYSTICK_RIGHT, "JOYSTICK 1 RIGHT", JOYCODE_2_DOWN).player(2),
    port_bit(0x10, P1_BUTTON1, "JOYSTICK 1 FIRE 1", JOYCODE_2_UP).player(2),
};

/// The Pravetz 8D's keys, labelled for its Cyrillic letters, in the Oric's matrix.
constexpr PortDefinitionEntry pravetz_keyboard_top[] = {
    port_start(), // row 0
    port_key(0x80, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x40, "X (MYAGKEEY ZNAHK)", KEYCODE_X, 'X'),
    port_key(0x20, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x08, "V (ZHEH)", KEYCODE_V, 'V'),
    port_key(0x04, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x02, "N (EHN)", KEYCODE_N, 'N'),
    port_key(0x01, "7 '", KEYCODE_7, '7', '\''),

    port_start(), // row 1
    port_key(0x80, "D (DEH)", KEYCODE_D, 'D'),
    port_key(0x40, "Q (YAH)", KEYCODE_Q, 'Q'),
    port_key(0x20, "OCB", KEYCODE_ESC, 0x1B),
    port_key(0x08, "F (EHF)", KEYCODE_F, 'F'),
    port_key(0x04, "R (ERH)", KEYCODE_R, 'R'),
    port_key(0x02, "T (TEH)", KEYCODE_T, 'T'),
    port_key(0x01, "J (EE KRATKOYEH)", KEYCODE_J, 'J'),

    port_start(), // row 2
    port_key(0x80, "C (TSEH)", KEYCODE_C, 'C'),
    port_key(0x40, "2 \"", KEYCODE_2, '2', '"'),
    port_key(0x20, "Z (ZEH)", KEYCODE_Z, 'Z'),
    port_key(0x10, "MK", KEYCODE_LCONTROL),
    port_key(0x08, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x04, "B (BEH)", KEYCODE_B, 'B'),
    port_key(0x02, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x01, "M (EHM)", KEYCODE_M, 'M'),

    port_start(), // row 3
    port_key(0x80, "] (SCHYAH)", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x40, "; +", KEYCODE_EQUALS, ';', '+'),
    port_key(0x20, "C/L", KEYCODE_INSERT),
    port_key(0x08, ": *", KEYCODE_COLON, ':', '*'),
    port_key(0x04, "[ (SHAH)", KEYCODE_OPENBRACE, '['),
    port_key(0x02, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x01, "K (KAH)", KEYCODE_K, 'K'),

};

// Rows 5 to 7 can share one table here, as no Pravetz model adds a key to row 5 the way the Atmos
// does. Letters carry a single character, the capital, where the Oric's carry a small and a
// capital one. Some places in the matrix differ too: row 7's bit 0x80 is the minus key here and
// the equals key on the Oric, so the two bottom tables cannot be merged.
constexpr PortDefinitionEntry pravetz_keyboard_bottom[] = {
    port_start(), // row 5
    port_key(0x80, "@ (YOO)", KEYCODE_TILDE, '@'),
    port_key(0x40, "\\ (EH)", KEYCODE_BACKSLASH, '\\'),
    port_key(0x20, "DEL", KEYCODE_BACKSPACE, 8),
    port_key(0x08, "P (PEH)", KEYCODE_P, 'P'),
    port_key(0x04, "O (OH)", KEYCODE_O, 'O'),
    port_key(0x02, "I (EE)", KEYCODE_I, 'I'),
    port_key(0x01, "U (OO)", KEYCODE_U, 'U'),

    port_start(), // row 6
    port_key(0x80, "W (VEH)", KEYCODE_W, 'W'),
    port_key(0x40, "S (EHS)", KEYCODE_S, 'S'),
    port_key(0x20, "A (AH)", KEYCODE_A, 'A'),
    port_key(0x08, "E (YEH)", KEYCODE_E, 'E'),
    port_key(0x04, "G (GEH)", KEYCODE_G, 'G'),
    port_key(0x02, "H (KHAH)", KEYCODE_H, 'H'),
    port_key(0x01, "Y (TVYORDIY ZNAHK)", KEYCODE_Y, 'Y'),

    port_start(), // row 7
    port_key(0x80, "- =", KEYCODE_MINUS, '-', '='),
    port_key(0x40, "^ (CHEH)", KEYCODE_HOME, '^'),
    port_key(0x20, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x10, "RSHIFT", KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(0x08, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x04, "0", KEYCODE_0, '0'),
    port_key(0x02, "L (EHL)", KEYCODE_L, 'L'),
    port_key(0x01, "8 (", KEYCODE_8, '8', '('),
};

// Uses the same DISC_INTERFACE field as the Oric's list, so machine_init_oric can read one mask on
// either machine and pass the value to install_disc_interface. The port is left open for
// vsync_cable, which has to be joined next.
constexpr PortDefinitionEntry pravetz_discs[] = {
    port_start(),
    config_switch(DISC_INTERFACE, NO_DISC, "Floppy disc interface"),
    config_setting(NO_DISC, "None"),
    config_setting(LOW_8D_DOS, "Low 8D DOS"),
    config_setting(HIGH_8D_DOS, "High 8D DOS"),
};
// clang-format on

constexpr auto oric1 = join(unused_port, keyboard_top, cursor_row, row_5, keyboard_bottom, oric_discs, vsync_cable);
// The order of joining fixes each port's index, and the code reads ports by index. The unused port
// takes 0, which is why via_in_b reads keyboard_row + 1; rows 0 to 7 take 1 to 8, and the settings
// take 9. FUNCT must stand between row_5 and keyboard_bottom: placed after the latter it would
// fall in row 7, on the right shift's bit. It is wrapped in an array because it is a single entry
// among tables.
constexpr auto orica = join(unused_port, keyboard_top, cursor_row, row_5, std::array{atmos_row5_funct}, keyboard_bottom,
                            oric_discs, vsync_cable);

/// The Telestrat's settings have no disc interface: it has its own.
constexpr auto telstrat = join(unused_port, keyboard_top, cursor_row, row_5, std::array{atmos_row5_funct},
                               keyboard_bottom, std::array{port_start()}, vsync_cable, telestrat_joysticks);
// Four rows, the shared row 4 and three more again make eight, so the settings keep index 9 as on
// the Oric. A row added or dropped in one model's list would move its settings port away from
// SETTINGS_PORT.
constexpr auto prav8d =
    join(unused_port, pravetz_keyboard_top, cursor_row, pravetz_keyboard_bottom, pravetz_discs, vsync_cable);

} // namespace

// The spans only view the tables above, which have static storage and so outlive any use of them.
// Each span carries its own length, as the models' lists differ in size.
const std::span<const PortDefinitionEntry> oric1_controls = oric1, orica_controls = orica, prav8d_controls = prav8d,
                                           telstrat_controls = telstrat;

} // namespace oric
