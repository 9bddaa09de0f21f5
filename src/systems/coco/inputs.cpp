// The keyboards, joysticks and switches. A key's bit is its column.
#include "systems/coco/inputs.h"

#include "input/ports.h"

namespace coco {
namespace {

// ---- Keys.

/// Three rows, and the start of a fourth.
constexpr PortDefinitionEntry letter_rows[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "@", KEYCODE_ASTERISK, '@'),
    port_key(0x02, "A", KEYCODE_A, 'A'),
    port_key(0x04, "B", KEYCODE_B, 'B'),
    port_key(0x08, "C", KEYCODE_C, 'C'),
    port_key(0x10, "D", KEYCODE_D, 'D'),
    port_key(0x20, "E", KEYCODE_E, 'E'),
    port_key(0x40, "F", KEYCODE_F, 'F'),
    port_key(0x80, "G", KEYCODE_G, 'G'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "H", KEYCODE_H, 'H'),
    port_key(0x02, "I", KEYCODE_I, 'I'),
    port_key(0x04, "J", KEYCODE_J, 'J'),
    port_key(0x08, "K", KEYCODE_K, 'K'),
    port_key(0x10, "L", KEYCODE_L, 'L'),
    port_key(0x20, "M", KEYCODE_M, 'M'),
    port_key(0x40, "N", KEYCODE_N, 'N'),
    port_key(0x80, "O", KEYCODE_O, 'O'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "P", KEYCODE_P, 'P'),
    port_key(0x02, "Q", KEYCODE_Q, 'Q'),
    port_key(0x04, "R", KEYCODE_R, 'R'),
    port_key(0x08, "S", KEYCODE_S, 'S'),
    port_key(0x10, "T", KEYCODE_T, 'T'),
    port_key(0x20, "U", KEYCODE_U, 'U'),
    port_key(0x40, "V", KEYCODE_V, 'V'),
    port_key(0x80, "W", KEYCODE_W, 'W'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "X", KEYCODE_X, 'X'),
    port_key(0x02, "Y", KEYCODE_Y, 'Y'),
    port_key(0x04, "Z", KEYCODE_Z, 'Z'),
};

// Has no port_start: it goes on with the row that letter_rows leaves open after X, Y and Z, so it
// must be joined straight after that table.
constexpr PortDefinitionEntry arrows_and_space[] = {
    port_key(0x08, "UP", KEYCODE_UP, '^'),
    port_key(0x10, "DOWN", KEYCODE_DOWN, '\n'),
    port_key(0x20, "LEFT", {KEYCODE_LEFT, KEYCODE_BACKSPACE}, '\b'),
    port_key(0x40, "RIGHT", KEYCODE_RIGHT, '\t'),
    port_key(0x80, "SPACE", KEYCODE_SPACE, ' '),
};

// Two whole rows, so a machine can place them before or after the letters. The second character is
// the shifted one.
constexpr PortDefinitionEntry digit_rows[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "0   ", KEYCODE_0, '0'),
    port_key(0x02, "1  !", KEYCODE_1, '1', '!'),
    port_key(0x04, "2  \"", KEYCODE_2, '2', '"'),
    port_key(0x08, "3  #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "5  %", KEYCODE_5, '5', '%'),
    port_key(0x40, "6  &", KEYCODE_6, '6', '&'),
    port_key(0x80, "7  '", KEYCODE_7, '7', '\''),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8  (", KEYCODE_8, '8', '('),
    port_key(0x02, "9  )", KEYCODE_9, '9', ')'),
    port_key(0x04, ":  *", KEYCODE_COLON, ':', '*'),
    port_key(0x08, ";  +", KEYCODE_QUOTE, ';', '+'),
    port_key(0x10, ",  <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, "-  =", KEYCODE_MINUS, '-', '='),
    port_key(0x40, ".  >", KEYCODE_STOP, '.', '>'),
    port_key(0x80, "/  ?", KEYCODE_SLASH, '/', '?'),
};

// Index 1 counts from zero and means the row that starts with 8; in the row before it, bit 0x20 is
// the 5. The added '_' goes with TYPED_SHIFT_2, which CTRL bears in coco3_extra_keys.
constexpr auto coco3_digit_rows = replace_in_port(digit_rows, 1, port_key(0x20, "-  =", KEYCODE_MINUS, '-', '=', '_'));

// Shared by last_row and mc10_last_row, as it has the same bit in both.
constexpr PortDefinitionEntry break_key = port_key(0x04, "BREAK", {KEYCODE_END, KEYCODE_ESC}, 0x1B);

// Both shift keys drive one bit, but only the left one is marked for typed text. Bits 0x08 to 0x40
// are left to the table joined next.
constexpr PortDefinitionEntry last_row[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "ENTER", KEYCODE_ENTER, '\r'),
    port_key(0x02, "CLEAR", KEYCODE_HOME, '\f'),
    break_key,
    port_key(0x80, "L-SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x80, "R-SHIFT", KEYCODE_RSHIFT),
};

// The bits that last_row leaves free: 0x87 | 0x78 = 0xFF.
constexpr PortDefinitionEntry no_extra_keys[] = {port_unused(0x78)};

// Takes the place of no_extra_keys and fills the same four bits. F1 and F2 have no character, so
// they are typed by key code.
constexpr PortDefinitionEntry coco3_extra_keys[] = {
    port_key(0x08, "ALT", KEYCODE_LALT),
    port_key(0x10, "CTRL", KEYCODE_LCONTROL, TYPED_SHIFT_2),
    port_key(0x20, "F1", KEYCODE_F1, typed_key(KEYCODE_F1)),
    port_key(0x40, "F2", KEYCODE_F2, typed_key(KEYCODE_F2)),
};

/// The space bar types a space: were it a line feed, pasted text would lose its spaces and break its lines with them.
constexpr PortDefinitionEntry mc10_enter_and_space[] = {
    port_unused(0x38),
    port_key(0x40, "ENTER", KEYCODE_ENTER, '\r'),
    port_key(0x80, "SPACE", KEYCODE_SPACE, ' '),
};

// CONTROL has the bit that is ENTER in last_row. The used bits, 0x85, and the unused 0x7A make up
// 0xFF.
constexpr PortDefinitionEntry mc10_last_row[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "CONTROL", KEYCODE_LCONTROL),
    break_key,
    port_key(0x80, "SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_unused(0x7A),
};

// ---- Joysticks.

// clang-format off
constexpr PortDefinitionEntry joysticks[] = {
    port_start(), port_analog(0xFF, 0x80, P1_AD_STICK_X),
    port_start(), port_analog(0xFF, 0x80, P1_AD_STICK_Y),
    port_start(), port_analog(0xFF, 0x80, P1_AD_STICK_X).player(2),
    port_start(), port_analog(0xFF, 0x80, P1_AD_STICK_Y).player(2),
};
// clang-format on

constexpr PortDefinitionEntry buttons[] = {
    port_start(),
    port_bit(0x01, P1_BUTTON1, "Right Button"),
    port_bit(0x02, P1_BUTTON1, "Left Button").player(2),
};

// A bit's number is also the keyboard row that the button pulls low, in keyboard_rows of io.cpp:
// 0x04, the second right button, clears row 2.
constexpr PortDefinitionEntry coco3_buttons[] = {
    port_start(),
    port_bit(0x01, P1_BUTTON1, "Right Button 1"),
    port_bit(0x04, P1_BUTTON2, "Right Button 2"),
    port_bit(0x02, P1_BUTTON1, "Left Button 1").player(2),
    port_bit(0x08, P1_BUTTON2, "Left Button 2").player(2),
};

// ---- Switches.

template <u16 artifacts>
constexpr PortDefinitionEntry switches[] = {
    port_start(),
    config_switch(ARTIFACTING, artifacts, "Artifacting"),
    config_setting(0, "Off"),
    config_setting(1, "Standard"),
    config_setting(2, "Reverse"),
    config_switch(AUTOCENTER, 0, "Autocenter Joysticks"),
    config_setting(0, "Off"),
    config_setting(AUTOCENTER, "On"),
};

// Has no port_start either: it adds to the port that switches opened, so its bits must stay clear
// of ARTIFACTING and AUTOCENTER. JOYSTICK_COCOMAX (0x30) contains the bit of JOYSTICK_HIRES
// (0x10), so a reader must compare the whole masked field.
constexpr PortDefinitionEntry coco3_switches[] = {
    config_switch(RGB_MONITOR, 0, "Video type"),
    config_setting(0, "Composite"),
    config_setting(RGB_MONITOR, "RGB"),
    config_switch(JOYSTICK_TYPE, JOYSTICK_NORMAL, "Joystick Type"),
    config_setting(JOYSTICK_NORMAL, "Normal"),
    config_setting(JOYSTICK_HIRES, "Hi-Res Interface"),
    config_setting(JOYSTICK_COCOMAX, "Hi-Res Interface (CoCoMax 3 Style)"),
};

// A port of its own, which has to follow the switches to be number 13, CLOCK_PORT.
constexpr PortDefinitionEntry clock_switch[] = {
    port_start(),
    config_switch(CLOCK_MASK, CLOCK_DISTO, "Real Time Clock"),
    config_setting(CLOCK_DISTO, "Disto"),
    config_setting(CLOCK_CLOUD9, "Cloud-9"),
};

// With no joystick tables before it, this comes right after the seven rows, as port 7.
constexpr PortDefinitionEntry mc10_switches[] = {
    port_start(),
    config_switch(MC10_RAM_MODULE, 0, "16K RAM module"),
    config_setting(0, "No"),
    config_setting(MC10_RAM_MODULE, "Yes"),
    config_switch(MC10_DOS_EXTENSION, 0, "DOS extension"),
    config_setting(0, "No"),
    config_setting(MC10_DOS_EXTENSION, "Yes"),
    config_switch(ARTIFACTING, 1, "Artifacting"),
    config_setting(0, "Off"),
    config_setting(1, "Red"),
    config_setting(2, "Blue"),
};

// ---- The machines.

constexpr auto coco_controls = join(letter_rows, arrows_and_space, digit_rows, last_row, no_extra_keys, joysticks,
                                    buttons, switches<1>, clock_switch);
// The order of the tables fixes the port numbers: rows 0 to 6, axes 7 to 10, buttons 11, switches
// 12, clock 13. Tables without a port_start do not count.
constexpr auto coco3_controls = join(letter_rows, arrows_and_space, coco3_digit_rows, last_row, coco3_extra_keys,
                                     joysticks, coco3_buttons, switches<1>, coco3_switches, clock_switch);
// The digits are rows 0 and 1 here, and the letters start at row 2. The list ends at port 12, so
// there is no CLOCK_PORT to read.
constexpr auto dragon_controls =
    join(digit_rows, letter_rows, arrows_and_space, last_row, no_extra_keys, joysticks, buttons, switches<0>);
constexpr auto mc10_controls = join(letter_rows, mc10_enter_and_space, digit_rows, mc10_last_row, mc10_switches);

} // namespace

// Views of the tables, not copies. Being constinit, they are ready before any dynamic
// initialisation runs.
constinit const std::span<const PortDefinitionEntry> coco_ports = coco_controls, coco3_ports = coco3_controls,
                                                     dragon_ports = dragon_controls, mc10_ports = mc10_controls;

// A key reads 0 while it is down. OR-ing in the strobe forces the columns that are not selected to
// 1, so a row gives 0xFF unless a key in a selected column is down. With A held on a CoCo (row 0,
// bit 0x02), strobe 0xFD leaves row 0 at 0xFD, and seven rows return 0x7E; strobe 0xFE returns
// 0x7F. The result has room for eight rows.
u8 scan_keyboard(u8 strobe, int rows) {
    u8 levels = 0;
    for (int row = 0; row < rows; ++row)
        if (u8(readinputport(row) | strobe) == 0xFF) levels |= 1 << row;
    return levels;
}

} // namespace coco
