// The C64's controls: two gameports with joysticks, paddles or a mouse, their settings, and the keyboard, whose
// eight columns CIA 1 scans.
#include "systems/c64/machine.h"

#include "base/bits.h"
#include "input/ports.h"

#include <array>

namespace c64 {
namespace {

constexpr AnalogRange PADDLE = {.maximum = 0xFF, .sensitivity = 30, .key_delta = 20};

constexpr PortDefinitionEntry controllers[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x8000, P1_JOYSTICK_LEFT),
    port_bit(0x4000, P1_JOYSTICK_RIGHT),
    port_bit(0x2000, P1_JOYSTICK_UP),
    port_bit(0x1000, P1_JOYSTICK_DOWN),
    port_bit(0x0800, P1_BUTTON1),
    port_bit(0x0400, P1_BUTTON2),
    port_unused(0x0300),
    port_bit(0x0080, P1_JOYSTICK_LEFT, "P2 Left", {KEYCODE_DEL, JOYCODE_2_LEFT}).player(2),
    port_bit(0x0040, P1_JOYSTICK_RIGHT, "P2 Right", {KEYCODE_PGDN, JOYCODE_2_RIGHT}).player(2),
    port_bit(0x0020, P1_JOYSTICK_UP, "P2 Up", {KEYCODE_HOME, JOYCODE_2_UP}).player(2),
    port_bit(0x0010, P1_JOYSTICK_DOWN, "P2 Down", {KEYCODE_END, JOYCODE_2_DOWN}).player(2),
    port_bit(0x0008, P1_BUTTON1, "P2 Button", {KEYCODE_INSERT, JOYCODE_2_BUTTON1}).player(2),
    port_bit(0x0004, P1_BUTTON2, "P2 Button 2", {KEYCODE_PGUP, JOYCODE_2_BUTTON2}).player(2),
    port_unused(0x0003),

    port_start(ACTIVE_LOW),
    port_bit(0x0100, P1_BUTTON1, "Paddle 1 Button", {KEYCODE_LCONTROL, JOYCODE_1_BUTTON1}),
    port_analog(0x00FF, 0x80, P1_PADDLE | IPF_REVERSE, PADDLE)
        .keys({KEYCODE_LEFT, JOYCODE_1_LEFT}, {KEYCODE_RIGHT, JOYCODE_1_RIGHT}),
    port_start(ACTIVE_LOW),
    port_bit(0x0100, P1_BUTTON2, "Paddle 2 Button", {KEYCODE_LALT, JOYCODE_1_BUTTON2}),
    port_analog(0x00FF, 0x80, P1_PADDLE | IPF_REVERSE, PADDLE)
        .player(2)
        .keys({KEYCODE_DOWN, JOYCODE_1_UP}, {KEYCODE_UP, JOYCODE_1_DOWN}),
    port_start(ACTIVE_LOW),
    port_bit(0x0100, P1_BUTTON1, "Paddle 3 Button", {KEYCODE_INSERT, JOYCODE_2_BUTTON1}).player(3),
    port_analog(0x00FF, 0x80, P1_PADDLE | IPF_REVERSE, PADDLE).player(3).keys(KEYCODE_HOME, KEYCODE_PGUP),
    port_start(ACTIVE_LOW),
    port_bit(0x0100, P1_BUTTON2, "Paddle 4 Button", {KEYCODE_DEL, JOYCODE_2_BUTTON2}).player(4),
    port_analog(0x00FF, 0x80, P1_PADDLE | IPF_REVERSE, PADDLE).player(4).keys(KEYCODE_END, KEYCODE_PGDN),

    port_start(ACTIVE_LOW),
    port_bit(0x8000, P1_BUTTON1, "Mouse Button Left", {KEYCODE_LCONTROL, JOYCODE_1_BUTTON1}),
    port_bit(0x4000, P1_BUTTON2, "Mouse Button Right", {KEYCODE_LALT, JOYCODE_1_BUTTON2}),
    port_analog(0x007E, 0, P1_TRACKBALL_X, {.maximum = 0, .sensitivity = 100, .key_delta = 0}),
    port_start(),
    port_analog(0x007E, 0, P1_TRACKBALL_Y | IPF_REVERSE, {.maximum = 0, .sensitivity = 100, .key_delta = 0}),

    port_start(),
    config_switch(0xE000, 0x2000, "Gameport A"),
    config_setting(0x0000, "None"),
    config_setting(0x2000, "Joystick 1"),
    config_setting(0x4000, "Paddles 1, 2"),
    config_setting(0x6000, "Mouse Joystick Emulation/2 Button Joystick"),
    config_setting(0x8000, "Mouse"),
    config_switch(0x0E00, 0x0200, "Gameport B"),
    config_setting(0x0000, "None"),
    config_setting(0x0200, "Joystick 2"),
    config_setting(0x0400, "Paddles 3, 4"),
    config_setting(0x0600, "Mouse Joystick Emulation/2 Button Joystick"),
    config_setting(0x0800, "Mouse"),
    port_key(0x0100, "Swap Gameport 1 and 2", KEYCODE_NUMLOCK).with(IPF_TOGGLE).resting(0),
};

constexpr PortDefinitionEntry sid_setting[] = {
    config_switch(SID_8580, 0x00, "Sid Chip Type"),
    config_setting(0x00, "MOS6581"),
    config_setting(SID_8580, "MOS8580"),
};

constexpr PortDefinitionEntry cartridge_setting[] = {
    config_switch(CARTRIDGE_TYPE, 0x00, "Cartridge Type"),
    config_setting(0x00, "Automatic"),
    config_setting(0x04, "Ultimax (GAME)"),
    config_setting(0x08, "C64 (EXROM)"),
};

constexpr PortDefinitionEntry drive_settings[] = {
    config_switch(SERIAL_DEVICE_8, SERIAL_DEVICE_8, "Serial Bus/Device 8"),
    config_setting(0x00, "None"),
    config_setting(SERIAL_DEVICE_8, "VC1541 Floppy Drive"),
    config_switch(SERIAL_DEVICE_9, SERIAL_DEVICE_9, "Serial Bus/Device 9"),
    config_setting(0x00, "None"),
    config_setting(SERIAL_DEVICE_9, "VC1541 Floppy Drive"),
};

constexpr PortDefinitionEntry tape_settings[] = {
    config_switch(TAPE_ON, TAPE_ON, "Tape Drive/Device 1"),
    config_setting(0x0000, "Off"),
    config_setting(TAPE_ON, "On"),
    config_switch(TAPE_SOUND, 0x0000, " Tape Sound"),
    config_setting(0x0000, "Off"),
    config_setting(TAPE_SOUND, "On"),
    port_key(TAPE_PLAY, "Tape Drive Play", KEYCODE_F5),
    port_key(TAPE_RECORD, "Tape Drive Record", KEYCODE_F6),
    port_key(TAPE_STOP, "Tape Drive Stop", KEYCODE_F7),
};

constexpr auto c64_settings =
    join(std::array{port_start()}, tape_settings, sid_setting, cartridge_setting, drive_settings);
constexpr auto sx64_settings = join(std::array{port_start()}, sid_setting, cartridge_setting, drive_settings);
constexpr auto c64gs_settings = join(std::array{port_start()}, sid_setting, cartridge_setting);
constexpr auto ultimax_settings =
    join(std::array{port_start(0x0004)}, tape_settings, sid_setting, std::array{port_unused(0x001F)});

constexpr PortDefinitionEntry keyboard[] = {
    port_start(ACTIVE_LOW),
    port_key(0x8000, "Arrow-Left", KEYCODE_TILDE),
    port_key(0x4000, "1 !   BLK   ORNG", KEYCODE_1, '1', '!'),
    port_key(0x2000, "2 \"   WHT   BRN", KEYCODE_2, '2', '"'),
    port_key(0x1000, "3 #   RED   L RED", KEYCODE_3, '3', '#'),
    port_key(0x0800, "4 $   CYN   D GREY", KEYCODE_4, '4', '$'),
    port_key(0x0400, "5 %   PUR   GREY", KEYCODE_5, '5', '%'),
    port_key(0x0200, "6 &   GRN   L GRN", KEYCODE_6, '6', '&'),
    port_key(0x0100, "7 '   BLU   L BLU", KEYCODE_7, '7', '\''),
    port_key(0x0080, "8 (   YEL   L GREY", KEYCODE_8, '8', '('),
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
    port_key(0x0002, "RESTORE", KEYCODE_PRTSCR),
    port_key(0x0001, "STOP RUN", KEYCODE_TAB),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "SHIFT-LOCK (switch)", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x4000, "A", KEYCODE_A, 'A'),
    port_key(0x2000, "S", KEYCODE_S, 'S'),
    port_key(0x1000, "D", KEYCODE_D, 'D'),
    port_key(0x0800, "F", KEYCODE_F, 'F'),
    port_key(0x0400, "G", KEYCODE_G, 'G'),
    port_key(0x0200, "H", KEYCODE_H, 'H'),
    port_key(0x0100, "J", KEYCODE_J, 'J'),
    port_key(0x0080, "K", KEYCODE_K, 'K'),
    port_key(0x0040, "L", KEYCODE_L, 'L'),
    port_key(0x0020, ": [", KEYCODE_COLON, ':', '['),
    port_key(0x0010, "; ]", KEYCODE_QUOTE, ';', ']'),
    port_key(0x0008, "=", KEYCODE_BACKSLASH, '='),
    port_key(0x0004, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x0002, "CBM", KEYCODE_RALT),
    port_key(0x0001, "Left-Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "Z", KEYCODE_Z, 'Z'),
    port_key(0x4000, "X", KEYCODE_X, 'X'),
    port_key(0x2000, "C", KEYCODE_C, 'C'),
    port_key(0x1000, "V", KEYCODE_V, 'V'),
    port_key(0x0800, "B", KEYCODE_B, 'B'),
    port_key(0x0400, "N", KEYCODE_N, 'N'),
    port_key(0x0200, "M", KEYCODE_M, 'M'),
    port_key(0x0100, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0080, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0040, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0020, "Right-Shift", KEYCODE_RSHIFT),
    port_key(0x0010, "CRSR-DOWN UP", KEYCODE_2_PAD),
    port_key(0x0008, "CRSR-RIGHT LEFT", KEYCODE_6_PAD),
    port_key(0x0004, "Space", KEYCODE_SPACE, ' '),
    port_key(0x0002, "f1 f2", KEYCODE_F1),
    port_key(0x0001, "f3 f4", KEYCODE_F2),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "f5 f6", KEYCODE_F3),
    port_key(0x4000, "f7 f8", KEYCODE_F4),
    port_key(0x2000, "(Right-Shift Cursor-Down)Special CRSR Up", KEYCODE_8_PAD),
    port_key(0x1000, "(Right-Shift Cursor-Right)Special CRSR Left", KEYCODE_4_PAD),
    port_unused(0x0FFF),
};

constexpr auto c64 = join(controllers, c64_settings, keyboard);
constexpr auto sx64 = join(controllers, sx64_settings, keyboard);
constexpr auto ultimax = join(controllers, ultimax_settings, keyboard);

// The Swedish keyboard labels a few keys otherwise.
consteval auto swedish_keyboard() {
    auto table = join(c64);
    const std::pair<int, PortDefinitionEntry> renamed[] = {
        {9, port_key(0x0010, "-", KEYCODE_PLUS_PAD, '-')},
        {9, port_key(0x0008, "=", KEYCODE_MINUS_PAD, '=')},
        {9, port_key(0x0004, ": *", KEYCODE_MINUS, ':', '*')},
        {10, port_key(0x0010, "Overcircle-A", KEYCODE_OPENBRACE)},
        {10, port_key(0x0008, "At", KEYCODE_ASTERISK, '@')},
        {11, port_key(0x0020, "Diaresis-O", KEYCODE_COLON)},
        {11, port_key(0x0010, "Diaresis-A", KEYCODE_QUOTE)},
        {11, port_key(0x0008, "; +", KEYCODE_BACKSLASH, ';', '+')},
    };
    for (const auto& [port, entry] : renamed) table = replace_in_port(table, port, entry);
    return table;
}
constexpr auto swedish = swedish_keyboard();

// The games system has no keyboard.
constexpr PortDefinitionEntry no_keyboard[] = {
    port_start(ACTIVE_LOW), port_unused(0xFFFF), port_start(ACTIVE_LOW), port_unused(0xFFFF),
    port_start(ACTIVE_LOW), port_unused(0xFFFF), port_start(ACTIVE_LOW), port_unused(0xFFFF),
    port_start(ACTIVE_LOW), port_unused(0xFFFF),
};
constexpr auto c64gs = join(controllers, c64gs_settings, no_keyboard);

// ---- The matrix. Column c is CIA 1 port A bit c, and the row bit is what port B reads.

struct Contact {
    u8 port;
    u16 mask;
};

// clang-format off
constexpr Contact matrix[8][8] = {
    {{9, 0x0001}, {11, 0x0004}, {12, 0x0008}, {13, 0x4000}, {12, 0x0002}, {12, 0x0001}, {13, 0x8000}, {12, 0x0010}},
    {{9, 0x1000}, {10, 0x2000}, {11, 0x4000}, {9, 0x0800},  {12, 0x8000}, {11, 0x2000}, {10, 0x1000}, {11, 0x0001}},
    {{9, 0x0400}, {10, 0x0800}, {11, 0x1000}, {9, 0x0200},  {12, 0x2000}, {11, 0x0800}, {10, 0x0400}, {12, 0x4000}},
    {{9, 0x0100}, {10, 0x0200}, {11, 0x0400}, {9, 0x0080},  {12, 0x0800}, {11, 0x0200}, {10, 0x0100}, {12, 0x1000}},
    {{9, 0x0040}, {10, 0x0080}, {11, 0x0100}, {9, 0x0020},  {12, 0x0200}, {11, 0x0080}, {10, 0x0040}, {12, 0x0400}},
    {{9, 0x0010}, {10, 0x0020}, {11, 0x0040}, {9, 0x0008},  {12, 0x0080}, {11, 0x0020}, {10, 0x0010}, {12, 0x0100}},
    {{9, 0x0004}, {10, 0x0008}, {11, 0x0010}, {9, 0x0002},  {12, 0x0020}, {11, 0x0008}, {10, 0x0004}, {12, 0x0040}},
    {{9, 0x4000}, {9, 0x8000},  {10, 0x8000}, {9, 0x2000},  {12, 0x0004}, {11, 0x0002}, {10, 0x4000}, {10, 0x0001}},
};
// clang-format on

/// The contacts that a second key closes as well: the shift lock, and the two keys that shift a cursor key.
struct Extra {
    int column, row;
    Contact contact;
};
constexpr Extra extras[] = {
    {1, 7, {11, 0x8000}}, {0, 2, {13, 0x1000}}, {0, 7, {13, 0x2000}}, {6, 4, {13, 0x2000}}, {6, 4, {13, 0x1000}},
};

enum GameportMode { NONE, JOYSTICK, PADDLES, TWO_BUTTONS, MOUSE };

struct Inputs {
    std::array<u8, 8> columns{};
    std::array<u8, 2> joysticks{0xFF, 0xFF};     // gameports A and B
    std::array<std::array<int, 2>, 2> paddles{}; // X and Y of each gameport
    bool swapped = false;
};

Inputs inputs;

bool down(const Contact& contact) { return !(readinputport(contact.port) & contact.mask); }

int mode_of(int gameport) {
    const u16 settings = readinputport(GAMEPORTS_PORT);
    return gameport == 0 ? settings >> 13 : (settings >> 9) & 7;
}

/// Bits 0 to 4: up, down, left, right, fire; a pressed one is 0.
u8 joystick_byte(int gameport) {
    const int mode = mode_of(gameport);
    const u16 sticks = ~readinputport(JOYSTICKS_PORT);
    const int shift = gameport == 0 ? 8 : 0;
    const auto pressed = [&](u16 mask) { return bool(sticks & (mask << shift)); };
    const u16 mouse = ~readinputport(MOUSE_X_PORT);
    u8 bits = 0;
    switch (mode) {
    case JOYSTICK:
    case TWO_BUTTONS:
        bits = pressed(0x20) | pressed(0x10) << 1 | pressed(0x80) << 2 | pressed(0x40) << 3 | pressed(0x08) << 4;
        break;
    case PADDLES: {
        const int first = PADDLE_1_PORT + 2 * gameport;
        bits = !(readinputport(first) & 0x100) << 2 | !(readinputport(first + 1) & 0x100) << 3;
        break;
    }
    case MOUSE: bits = bool(mouse & 0x8000) << 4 | bool(mouse & 0x4000); break;
    default: return 0xFF;
    }
    return ~bits;
}

void sample_paddles(int gameport) {
    auto& [x, y] = inputs.paddles[gameport];
    x = y = 0xFF;
    switch (mode_of(gameport)) {
    case PADDLES: {
        const int first = PADDLE_1_PORT + 2 * gameport;
        x = readinputport(first) & 0xFF;
        y = readinputport(first + 1) & 0xFF;
        break;
    }
    case MOUSE:
        x = readinputport(MOUSE_X_PORT) & 0x3FF;
        y = readinputport(MOUSE_Y_PORT);
        break;
    case TWO_BUTTONS:
        if (!(readinputport(JOYSTICKS_PORT) & (gameport == 0 ? 0x0400 : 0x0004))) y = 0;
        break;
    default: break;
    }
}

} // namespace

constinit const InputPorts c64_ports = c64, ultimax_ports = ultimax, c64gs_ports = c64gs, swedish_ports = swedish,
                           sx64_ports = sx64;

void c64_sample_inputs() {
    for (int column = 0; column < 8; ++column) {
        u8 rows = 0xFF;
        for (int row = 0; row < 8; ++row)
            if (down(matrix[column][row])) rows &= ~(1 << row);
        inputs.columns[column] = rows;
    }
    for (const Extra& extra : extras)
        if (down(extra.contact)) inputs.columns[extra.column] &= ~(1 << extra.row);
    inputs.joysticks = {joystick_byte(0), joystick_byte(1)};
    inputs.swapped = readinputport(GAMEPORTS_PORT) & SWAP_GAMEPORTS;
    sample_paddles(0);
    sample_paddles(1);
}

u8 c64_keyboard_rows(u8 columns) {
    u8 rows = 0xFF;
    for (int column = 0; column < 8; ++column)
        if (!bit(columns, column)) rows &= inputs.columns[column];
    return rows & inputs.joysticks[inputs.swapped ? 1 : 0];
}

u8 c64_keyboard_columns(u8 rows) {
    u8 columns = 0xFF;
    for (int row = 0; row < 8; ++row) {
        if (bit(rows, row)) continue;
        for (int column = 0; column < 8; ++column)
            if (!bit(inputs.columns[column], row)) columns &= ~(1 << column);
    }
    return columns & inputs.joysticks[inputs.swapped ? 0 : 1];
}

int c64_paddle(u8 select, int which) {
    switch (select >> 6) {
    case 1: return inputs.paddles[0][which & 1];
    case 2: return inputs.paddles[1][which & 1];
    default: return 0;
    }
}

} // namespace c64
