// The VIC-20's controls: the joystick, two paddles and a light pen on the control port, the RAM expansion and the
// other settings, and the keyboard, whose eight columns the second VIA selects on port B and reads on port A.
#include "base/bits.h"
#include "input/ports.h"
#include "systems/vic20/vic20.h"

#include <array>

namespace vic20 {
namespace {

// Both paddles share this range, 0 to 0xFF, and their ports below rest at 128, the middle, with
// the direction reversed.
constexpr AnalogRange PADDLE = {.maximum = 0xFF, .sensitivity = 30, .key_delta = 20};

// Builds the five ports of the control port in a fixed order: the buttons, the two paddles, then
// the pen's x and y. Ports are told apart by their place in the joined table, so adding or
// dropping a port_start here would shift the keyboard and the settings behind it. The pen's y
// takes its mask as a parameter because a PAL picture has more lines than eight bits can count,
// while x fits 0xFF on both standards.
consteval auto controllers(u16 pen_x_maximum, u16 pen_y_mask, u16 pen_y_maximum) {
    const AnalogRange pen_x = {.maximum = pen_x_maximum, .sensitivity = 30, .key_delta = 2};
    const AnalogRange pen_y = {.maximum = pen_y_maximum, .sensitivity = 30, .key_delta = 2};
    return std::array{
        port_start(ACTIVE_LOW),
        port_bit(JOY_UP, P1_JOYSTICK_UP, "Joystick Up"),
        port_bit(JOY_DOWN, P1_JOYSTICK_DOWN, "Joystick Down"),
        port_bit(JOY_LEFT, P1_JOYSTICK_LEFT, "Joystick Left"),
        port_bit(JOY_RIGHT, P1_JOYSTICK_RIGHT, "Joystick Right"),
        port_bit(JOY_BUTTON, P1_BUTTON1, "Joystick Button"),
        port_bit(PADDLE_1_BUTTON, P1_BUTTON2, "Paddle 1 Button", KEYCODE_INSERT),
        port_bit(PADDLE_2_BUTTON, P1_BUTTON3, "Paddle 2 Button", KEYCODE_DEL),
        port_bit(LIGHTPEN_SIGNAL, P1_BUTTON4, "Lightpen Signal", KEYCODE_LALT),

        port_start(),
        port_analog(0xFF, 128, P1_PADDLE | IPF_REVERSE, PADDLE).keys(KEYCODE_HOME, KEYCODE_PGUP),
        port_start(),
        port_analog(0xFF, 128, P1_PADDLE | IPF_REVERSE, PADDLE).player(2).keys(KEYCODE_END, KEYCODE_PGDN),
        port_start(),
        port_analog(0xFF, 0, P1_PADDLE, pen_x)
            .player(3)
            .keys({KEYCODE_LEFT, JOYCODE_1_LEFT}, {KEYCODE_RIGHT, JOYCODE_1_RIGHT}),
        port_start(),
        port_analog(pen_y_mask, 0, P1_PADDLE, pen_y)
            .player(4)
            .keys({KEYCODE_UP, JOYCODE_1_UP}, {KEYCODE_DOWN, JOYCODE_1_DOWN}),
    };
}

// The pen's y ends at 247, which fits in eight bits.
constexpr auto ntsc_controllers = controllers(199, 0xFF, 247);
// The pen's y runs to 295, past 255, hence the nine-bit mask 0x1FF; with 0xFF a position such as
// 295 would read as 39.
constexpr auto pal_controllers = controllers(223, 0x1FF, 295);

// Five active-low ports, in which a pressed key reads as 0. The keys stand in the order of the
// keyboard's rows, not of the electrical matrix; the table of contacts further down ties a port
// and mask to a column and row, so moving a key to another mask here means changing it there too.
// RESTORE and the tape keys are in no column: the machine code reads them straight from their
// ports.
constexpr PortDefinitionEntry keyboard[] = {
    port_start(ACTIVE_LOW),
    port_key(0x8000, "Arrow-Left", KEYCODE_TILDE),
    port_key(0x4000, "1 !   BLK", KEYCODE_1, '1', '!'),
    port_key(0x2000, "2 \"   WHT", KEYCODE_2, '2', '"'),
    port_key(0x1000, "3 #   RED", KEYCODE_3, '3', '#'),
    port_key(0x0800, "4 $   CYN", KEYCODE_4, '4', '$'),
    port_key(0x0400, "5 %   PUR", KEYCODE_5, '5', '%'),
    port_key(0x0200, "6 &   GRN", KEYCODE_6, '6', '&'),
    port_key(0x0100, "7 '   BLU", KEYCODE_7, '7', '\''),
    port_key(0x0080, "8 (   YEL", KEYCODE_8, '8', '('),
    port_key(0x0040, "9 )   RVS-ON", KEYCODE_9, '9', ')'),
    port_key(0x0020, "0     RVS-OFF", KEYCODE_0, '0'),
    port_key(0x0010, "+", KEYCODE_PLUS_PAD, '+'),
    port_key(0x0008, "-", KEYCODE_MINUS_PAD, '-'),
    port_key(0x0004, "Pound", KEYCODE_MINUS, U'\u00A3'),
    port_key(0x0002, "HOME CLR", KEYCODE_EQUALS),
    port_key(0x0001, "DEL INST", KEYCODE_BACKSPACE, '\b'),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "CTRL", KEYCODE_RCONTROL),
    port_key(0x4000, "Q", KEYCODE_Q, 'Q'),
    port_key(0x2000, "W", KEYCODE_W, 'W'),
    port_key(0x1000, "E", KEYCODE_E, 'E'),
    port_key(0x0800, "R", KEYCODE_R, 'R'),
    port_key(0x0400, "T", KEYCODE_T, 'T'),
    port_key(0x0200, "Y", KEYCODE_Y, 'Y'),
    port_key(0x0100, "U", KEYCODE_U, 'U'),
    port_key(0x0080, "I", KEYCODE_I, 'I'),
    port_key(0x0040, "O", KEYCODE_O, 'O'),
    port_key(0x0020, "P", KEYCODE_P, 'P'),
    port_key(0x0010, "At", KEYCODE_OPENBRACE, '@'),
    port_key(0x0008, "*", KEYCODE_ASTERISK, '*'),
    port_key(0x0004, "Arrow-Up Pi", KEYCODE_CLOSEBRACE, '^'),
    port_key(RESTORE_KEY, "RESTORE", KEYCODE_PRTSCR),
    port_unused(0x0001),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "STOP RUN", KEYCODE_TAB),
    port_key(SHIFT_LOCK, "SHIFT-LOCK (switch)", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x2000, "A", KEYCODE_A, 'A'),
    port_key(0x1000, "S", KEYCODE_S, 'S'),
    port_key(0x0800, "D", KEYCODE_D, 'D'),
    port_key(0x0400, "F", KEYCODE_F, 'F'),
    port_key(0x0200, "G", KEYCODE_G, 'G'),
    port_key(0x0100, "H", KEYCODE_H, 'H'),
    port_key(0x0080, "J", KEYCODE_J, 'J'),
    port_key(0x0040, "K", KEYCODE_K, 'K'),
    port_key(0x0020, "L", KEYCODE_L, 'L'),
    port_key(0x0010, ": [", KEYCODE_COLON, ':', '['),
    port_key(0x0008, "; ]", KEYCODE_QUOTE, ';', ']'),
    port_key(0x0004, "=", KEYCODE_BACKSLASH, '='),
    port_key(0x0002, "RETURN", KEYCODE_ENTER, '\r'),
    port_unused(0x0001),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "CBM", KEYCODE_RALT),
    port_key(0x4000, "Left-Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x2000, "Z", KEYCODE_Z, 'Z'),
    port_key(0x1000, "X", KEYCODE_X, 'X'),
    port_key(0x0800, "C", KEYCODE_C, 'C'),
    port_key(0x0400, "V", KEYCODE_V, 'V'),
    port_key(0x0200, "B", KEYCODE_B, 'B'),
    port_key(0x0100, "N", KEYCODE_N, 'N'),
    port_key(0x0080, "M", KEYCODE_M, 'M'),
    port_key(0x0040, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0020, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0010, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0008, "Right-Shift", KEYCODE_RSHIFT),
    port_key(0x0004, "CRSR-DOWN UP", KEYCODE_2_PAD),
    port_key(0x0002, "CRSR-RIGHT LEFT", KEYCODE_6_PAD),
    port_unused(0x0001),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "Space", KEYCODE_SPACE, ' '),
    port_key(0x4000, "f1 f2", KEYCODE_F1),
    port_key(0x2000, "f3 f4", KEYCODE_F2),
    port_key(0x1000, "f5 f6", KEYCODE_F3),
    port_key(0x0800, "f7 f8", KEYCODE_F4),
    port_key(0x0400, "Special CRSR Up", KEYCODE_8_PAD),
    port_key(0x0200, "Special CRSR Left", KEYCODE_4_PAD),
    port_unused(0x01F0),
    // Programs do not need it: they load through the quickload device.
    port_key(0x0008, "Quickload", KEYCODE_F8),
    port_key(TAPE_PLAY, "Tape Drive Play", KEYCODE_F5),
    port_key(TAPE_RECORD, "Tape Drive Record", KEYCODE_F6),
    port_key(TAPE_STOP, "Tape Drive Stop", KEYCODE_F7),
};

// One port. The first switch picks a size, and the five " Ram at" switches count only when it
// stands at Custom. 8k expands the block at 0x2000, 16k adds 0x4000, and 32k adds 0x6000 and
// 0xA000; 3k expands 0x0400 alone. On the IEEE model the block at 0xA000 stays ROM whatever is
// chosen. The machine's init reads this port, so a change shows when that next runs.
constexpr PortDefinitionEntry ram_settings[] = {
    port_start(),
    config_switch(RAM_CHOICE, RAM_NONE, "RAM Cartridge"),
    config_setting(RAM_NONE, "None"),
    config_setting(RAM_3K, "3k"),
    config_setting(RAM_8K, "8k"),
    config_setting(RAM_16K, "16k"),
    config_setting(RAM_32K, "32k"),
    config_setting(RAM_CUSTOM, "Custom"),
    config_switch(RAM_0400, 0, " Ram at 0x0400"),
    config_setting(0, "No"),
    config_setting(RAM_0400, "Yes"),
    config_switch(RAM_2000, 0, " Ram at 0x2000"),
    config_setting(0, "No"),
    config_setting(RAM_2000, "Yes"),
    config_switch(RAM_4000, 0, " Ram at 0x4000"),
    config_setting(0, "No"),
    config_setting(RAM_4000, "Yes"),
    config_switch(RAM_6000, 0, " Ram at 0x6000"),
    config_setting(0, "No"),
    config_setting(RAM_6000, "Yes"),
    config_switch(RAM_A000, 0, " Ram at 0xa000"),
    config_setting(0, "No"),
    config_setting(RAM_A000, "Yes"),
};

/// A setting that is "No" or "Yes".
consteval std::array<PortDefinitionEntry, 3> yes_no(u16 mask, bool yes, const char* name) {
    // The default has to equal one of the two setting values, 0 or the mask itself, which is why
    // it is built from the mask rather than passed in.
    return {config_switch(mask, yes ? mask : 0, name), config_setting(0, "No"), config_setting(mask, "Yes")};
}

// Opens the settings port and leaves it unfinished: the drive switches of serial_settings or
// ieee_settings carry on in the same port, so one of them must follow directly in the join.
constexpr auto device_settings =
    join(std::array{port_start()}, yes_no(JOYSTICK_ON, true, "Joystick"), yes_no(PADDLES_ON, true, "Paddles"),
         yes_no(LIGHTPEN_ON, false, "Lightpen"), yes_no(DRAW_POINTER, true, " Draw Pointer"),
         yes_no(TAPE_ON, true, "Tape Drive/Device 1"), yes_no(TAPE_SOUND, false, " Tape Sound"));
// Has no port_start, as these bits belong to the port that device_settings opens.
constexpr auto serial_settings =
    join(yes_no(DEVICE_8, true, "Serial/Dev 8/VC1541 Floppy"), yes_no(DEVICE_9, true, "Serial/Dev 9/VC1541 Floppy"));
// The IEEE model's init gives device 9 no drive, so its bit is marked unused instead of being
// offered as a switch.
constexpr auto ieee_settings = join(yes_no(DEVICE_8, true, "IEEE/Dev 8/Floppy Sim"), std::array{port_unused(DEVICE_9)});

// The order of the join numbers the ports: five for the controls, five for the keyboard, one for
// the RAM and one for the devices.
constexpr auto ntsc = join(ntsc_controllers, keyboard, ram_settings, device_settings, serial_settings);
constexpr auto pal = join(pal_controllers, keyboard, ram_settings, device_settings, serial_settings);
constexpr auto ieee = join(ntsc_controllers, keyboard, ram_settings, device_settings, ieee_settings);

// Starts from the NTSC table and swaps three keys of the first keyboard port. The masks stay as
// they were, so the matrix needs no Japanese version.
consteval auto japanese_keyboard() {
    auto table = join(ntsc);
    table = replace_in_port(table, KEYBOARD_PORT, port_key(0x0040, "9 )", KEYCODE_9, '9', ')'));
    table = replace_in_port(table, KEYBOARD_PORT, port_key(0x0020, "0", KEYCODE_0, '0'));
    return replace_in_port(table, KEYBOARD_PORT, port_key(0x0004, "Yen", KEYCODE_MINUS, U'\u00A5'));
}
constexpr auto japanese = japanese_keyboard();

// The Swedish keyboard labels a few keys otherwise.
consteval auto swedish_keyboard() {
    // Starts from the PAL table, as the Swedish model is a PAL machine.
    auto table = join(pal);
    // Port and replacement. Each entry keeps the mask and host key of the one it replaces, so just
    // the label and the typed character change: mask 0x0010 of the first port still closes column
    // 0, row 5, but types '-' instead of '+'.
    const std::pair<int, PortDefinitionEntry> renamed[] = {
        {KEYBOARD_PORT, port_key(0x0010, "-", KEYCODE_PLUS_PAD, '-')},
        {KEYBOARD_PORT, port_key(0x0008, "=", KEYCODE_MINUS_PAD, '=')},
        {KEYBOARD_PORT, port_key(0x0004, ":     *", KEYCODE_MINUS, ':', '*')},
        {KEYBOARD_PORT + 1, port_key(0x0010, "Overcircle-A", KEYCODE_OPENBRACE)},
        {KEYBOARD_PORT + 1, port_key(0x0008, "At", KEYCODE_ASTERISK, '@')},
        {KEYBOARD_PORT + 2, port_key(0x0010, "Diaresis-O", KEYCODE_COLON)},
        {KEYBOARD_PORT + 2, port_key(0x0008, "Diaresis-A", KEYCODE_QUOTE)},
        {KEYBOARD_PORT + 2, port_key(0x0004, ";        +", KEYCODE_BACKSLASH, ';', '+')},
    };
    // Each call returns a whole new table, which the next one edits in turn.
    for (const auto& [port, entry] : renamed) table = replace_in_port(table, port, entry);
    return table;
}
constexpr auto swedish = swedish_keyboard();

// ---- The matrix. Column c is selected by port B bit c at 0, and row r reads on port A bit r.

struct Contact {
    // One key: a port and the single bit in it that reads 0 while the key is held.
    u8 port;
    u16 mask;
};

// The keyboard's five ports in the order of their port_start entries above. The matrix is written
// as matrix[column][row].
constexpr u8 K5 = KEYBOARD_PORT, K6 = K5 + 1, K7 = K5 + 2, K8 = K5 + 3, K9 = K5 + 4;

// clang-format off
constexpr Contact matrix[8][8] = {
    {{K5, 0x4000}, {K5, 0x1000}, {K5, 0x0400}, {K5, 0x0100}, {K5, 0x0040}, {K5, 0x0010}, {K5, 0x0004}, {K5, 0x0001}},
    {{K5, 0x8000}, {K6, 0x2000}, {K6, 0x0800}, {K6, 0x0200}, {K6, 0x0080}, {K6, 0x0020}, {K6, 0x0008}, {K7, 0x0002}},
    {{K6, 0x8000}, {K7, 0x2000}, {K7, 0x0800}, {K7, 0x0200}, {K7, 0x0080}, {K7, 0x0020}, {K7, 0x0008}, {K8, 0x0002}},
    {{K7, 0x8000}, {K8, 0x4000}, {K8, 0x1000}, {K8, 0x0400}, {K8, 0x0100}, {K8, 0x0040}, {K8, 0x0010}, {K8, 0x0004}},
    {{K9, 0x8000}, {K8, 0x2000}, {K8, 0x0800}, {K8, 0x0200}, {K8, 0x0080}, {K8, 0x0020}, {K8, 0x0008}, {K9, 0x4000}},
    {{K8, 0x8000}, {K7, 0x1000}, {K7, 0x0400}, {K7, 0x0100}, {K7, 0x0040}, {K7, 0x0010}, {K7, 0x0004}, {K9, 0x2000}},
    {{K6, 0x4000}, {K6, 0x1000}, {K6, 0x0400}, {K6, 0x0100}, {K6, 0x0040}, {K6, 0x0010}, {K6, 0x0004}, {K9, 0x1000}},
    {{K5, 0x2000}, {K5, 0x0800}, {K5, 0x0200}, {K5, 0x0080}, {K5, 0x0020}, {K5, 0x0008}, {K5, 0x0002}, {K9, 0x0800}},
};
// clang-format on

/// The contacts that a second key closes as well: the shift lock, and the two keys that press a cursor key with
/// the right shift.
struct Extra {
    // The cell to close in the matrix, and the key that closes it in addition to the cell's own.
    int column, row;
    Contact contact;
};
constexpr Contact SPECIAL_UP = {K9, 0x0400}, SPECIAL_LEFT = {K9, 0x0200};
// Shift lock closes Left-Shift at column 3, row 1. Special Left closes CRSR-RIGHT at 2, 7 and
// Right-Shift at 4, 6; special Up closes CRSR-DOWN at 3, 7 and the same Right-Shift. Shifted, the
// two cursor keys move the other way.
constexpr Extra extras[] = {
    {3, 1, {K7, SHIFT_LOCK}}, {2, 7, SPECIAL_LEFT}, {3, 7, SPECIAL_UP}, {4, 6, SPECIAL_UP}, {4, 6, SPECIAL_LEFT},
};

// One byte per column, with bit r at 0 while the contact in row r is closed. 0xFF, no key down,
// holds until the first sample.
struct Keyboard {
    std::array<u8, 8> columns{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// Refreshed once a frame by the frame interrupt, so the firmware's scans between two samples see
// the same keys.
Keyboard keys;

bool down(const Contact& contact) { return !(readinputport(contact.port) & contact.mask); }

} // namespace

constinit const InputPorts ntsc_ports = ntsc, japanese_ports = japanese, pal_ports = pal, swedish_ports = swedish,
                           ieee_ports = ieee;

// Builds the columns afresh from the input ports, so a released key vanishes at the next sample.
void vic20_sample_keyboard() {
    for (int column = 0; column < 8; ++column) {
        u8 rows = 0xFF;
        for (int row = 0; row < 8; ++row)
            if (down(matrix[column][row])) rows &= ~(1 << row);
        keys.columns[column] = rows;
    }
    // Has to come after the loop above, which overwrites whole columns. With just the shift lock
    // on, column 3 is stored as 0xFF and becomes 0xFD here.
    for (const Extra& extra : extras)
        if (down(extra.contact)) keys.columns[extra.column] &= ~(1 << extra.row);
}

// Combines the selected columns by AND, so a row reads 0 if a key is down in at least one of them.
// With Space held, column 4 is 0xFE: selecting it with 0xEF gives 0xFE, as does 0x00, which
// selects them all, while 0xFF selects none and gives 0xFF.
u8 vic20_keyboard_rows(u8 columns) {
    u8 rows = 0xFF;
    for (int column = 0; column < 8; ++column)
        if (!bit(columns, column)) rows &= keys.columns[column];
    return rows;
}

// The same matrix scanned the other way, for firmware that drives port A and reads port B. With
// Space held, rows 0xFE gives columns 0xEF. Just direct contacts count in both directions: three
// keys on the corners of a rectangle do not close the fourth.
u8 vic20_keyboard_columns(u8 rows) {
    u8 columns = 0xFF;
    for (int row = 0; row < 8; ++row) {
        // A row at 1 is not driven and pulls no column down; a latch of 0xFF, as after a reset,
        // gives 0xFF.
        if (bit(rows, row)) continue;
        for (int column = 0; column < 8; ++column)
            if (!bit(keys.columns[column], row)) columns &= ~(1 << column);
    }
    return columns;
}

} // namespace vic20
