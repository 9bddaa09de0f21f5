// The C64's controls: two gameports with joysticks, paddles or a mouse, their settings, and the keyboard, whose
// eight columns CIA 1 scans.
#include "systems/c64/machine.h"

#include "base/bits.h"
#include "input/ports.h"

#include <array>

namespace c64 {
namespace {

// Shared by the four paddles, whose position is the low byte of their port.
constexpr AnalogRange PADDLE = {.maximum = 0xFF, .sensitivity = 30, .key_delta = 20};

// A port's number is its place in the joined table, counted from 0 at the first port_start. This
// table makes ports 0 to 7, the settings follow as port 8 and the keyboard from port 9, and the
// contacts further down hold those numbers as literals: a port added here would shift them all. In
// port 0 the second stick repeats the first one's layout eight bits lower (left is 0x8000 and
// 0x0080), which joystick_byte relies on.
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
    // The switches of this file, this one and the shift and caps locks of the C64, the C128 and the C65, are toggle
    // keys that their host key flips: the machines' lists name their two states ("No" and "Yes", "Off" and "On"),
    // which no toggle key carries here.
    port_key(0x0100, "Swap Gameport 1 and 2", KEYCODE_NUMLOCK).with(IPF_TOGGLE).resting(0),
};

// This fragment and the four after it hold no port_start, so that each model can join the ones it
// needs into its single settings port. Their masks must not overlap within one port.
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

// Both drives are present by default, the second argument of each switch being its own mask.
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

/// Programs do not need it: they load through the quickload device.
constexpr PortDefinitionEntry quickload_key[] = {port_key(0x8000, "Quickload", KEYCODE_F8)};

// The port_start has to come first: entries joined before it would fall into the gameports' port.
// The fragments after it bring their own masks, so their order sets the order of the menu and not
// the bits.
constexpr auto c64_settings =
    join(std::array{port_start()}, quickload_key, tape_settings, sid_setting, cartridge_setting, drive_settings);
// The tape's bits are given as unused rather than dropped, and the other settings keep the places
// they have on the C64, so the same masks read them on either machine.
constexpr auto sx64_settings = join(std::array{port_start()}, quickload_key, std::array{port_unused(0x7F00)},
                                    sid_setting, cartridge_setting, drive_settings);
// With neither tape, quickload nor drives, only the SID and the cartridge type are left to choose.
// The port still exists, since the keyboard has to start at port 9.
constexpr auto c64gs_settings = join(std::array{port_start()}, std::array{port_unused(0xFF00)}, sid_setting,
                                     cartridge_setting, std::array{port_unused(0x0003)});
// The cartridge type is not offered here. Instead the port starts from 0x0004, the value that
// cartridge_setting names "Ultimax (GAME)", and the bits of the cartridge and the drives are
// marked unused.
constexpr auto ultimax_settings =
    join(std::array{port_start(0x0004)}, quickload_key, tape_settings, sid_setting, std::array{port_unused(0x001F)});

// Ports 9 to 13. The first four have one entry for the start and sixteen for keys, a count that
// first_keyboard_ports depends on, and entries_with_keys walks the same order. RESTORE, at port 10
// 0x0002, appears in no matrix: it is a line of its own that the machine reads for its NMI. The
// two "Special" keys of port 13 have no contact of their own either and work through extras.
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
    // The shift lock is a switch that stays where it is put. It is a key that toggles, here and on the other
    // keyboards below, rather than a setting of two positions, so that Caps Lock works it as it does the others.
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

// Here and in the next two tables the keyboard begins at port 9, after eight ports of controls and
// one of settings, so one matrix serves the three machines.
constexpr auto c64 = join(controllers, c64_settings, keyboard);
constexpr auto sx64 = join(controllers, sx64_settings, keyboard);
constexpr auto ultimax = join(controllers, ultimax_settings, keyboard);

// The Swedish keyboard labels a few keys otherwise, on the C64 and on the Swedish portable.
template <const auto& base> consteval auto swedish_keyboard() {
    // Joining a single table gives a copy that can be changed; the base stays as it is for the
    // other models.
    auto table = join(base);
    // The number is the port, and the mask inside the entry picks the key there. Masks and host
    // keys are those of the C64's keyboard, so the contacts in the matrix still hold and only the
    // label and the typed character differ. An entry without a character, such as "Diaresis-O",
    // types nothing.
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
// The base is a template argument because a consteval function's ordinary parameter is no constant
// inside it. It has to be a table with static storage, as these are.
constexpr auto swedish = swedish_keyboard<c64>();
constexpr auto vip64 = swedish_keyboard<sx64>();

// The games system has no keyboard.
constexpr PortDefinitionEntry no_keyboard[] = {
    port_start(ACTIVE_LOW), port_unused(0xFFFF), port_start(ACTIVE_LOW), port_unused(0xFFFF),
    port_start(ACTIVE_LOW), port_unused(0xFFFF), port_start(ACTIVE_LOW), port_unused(0xFFFF),
    port_start(ACTIVE_LOW), port_unused(0xFFFF),
};
// Five empty ports stand where the keyboard would be, because the scan reads ports 9 to 13 by
// number.
constexpr auto c64gs = join(controllers, c64gs_settings, no_keyboard);

// ---- The C128: the C64's keyboard and gameports, its settings, and the keys it adds in two ports more.

constexpr PortDefinitionEntry c128_own_settings[] = {
    port_start(),
    port_key(0x8000, "Quickload", KEYCODE_SLASH_PAD),
    config_switch(TAPE_ON, TAPE_ON, "Tape Drive/Device 1"),
    config_setting(0x0000, "Off"),
    config_setting(TAPE_ON, "On"),
    config_switch(TAPE_SOUND, 0x0000, " Tape Sound"),
    config_setting(0x0000, "Off"),
    config_setting(TAPE_SOUND, "On"),
    port_key(TAPE_PLAY, "Tape Drive Play", CODE_DEFAULT),
    port_key(TAPE_RECORD, "Tape Drive Record", CODE_DEFAULT),
    port_key(TAPE_STOP, "Tape Drive Stop", CODE_DEFAULT),
    config_switch(0x0300, 0x0000, "Main Memory/MMU Version"),
    config_setting(0x0000, "128 KByte"),
    config_setting(0x0100, "256 KByte"),
    config_setting(0x0200, "1024 KByte"),
    config_switch(SID_8580, SID_8580, "Sid Chip Type"),
    config_setting(0x00, "MOS6581"),
    config_setting(SID_8580, "MOS8580"),
    config_switch(0x0040, 0x0040, "VDC Memory (RGBI)"),
    config_setting(0x0000, "16 KByte"),
    config_setting(0x0040, "64 KByte"),
    port_key(C128_RGBI, "DIN,TV/RGBI Monitor (switch)", KEYCODE_ENTER_PAD).with(IPF_TOGGLE).resting(C128_RGBI),
};
// No port_start is joined here, unlike in the C64's settings: c128_own_settings brings its own as
// its first entry.
constexpr auto c128_settings = join(c128_own_settings, cartridge_setting, drive_settings);

/// The C64's keys as the C128 names them, in the order of the C64's keyboard up to the space bar.
constexpr const char* c64_keys_on_c128[] = {
    "(64)Arrow-Left",
    "(64)1 !  BLK   ORNG",
    "(64)2 \"  WHT   BRN",
    "(64)3 #  RED   L RED",
    "(64)4 $  CYN   D GREY",
    "(64)5 %  PUR   GREY",
    "(64)6 &  GRN   L GRN",
    "(64)7 '  BLU   L BLU",
    "(64)8 (  YEL   L GREY",
    "(64)9 )  RVS-ON",
    "(64)0    RVS-OFF",
    "(64)+",
    "(64)-",
    "(64)Pound",
    "(64)HOME CLR",
    "(64)DEL INST",

    "(64)CONTROL",
    "(64)Q",
    "(64)W",
    "(64)E",
    "(64)R",
    "(64)T",
    "(64)Y",
    "(64)U",
    "(64)I",
    "(64)O",
    "(64)P",
    "(64)At",
    "(64)*",
    "(64)Arrow-Up Pi",
    "(64)RESTORE",
    "(64)STOP RUN",

    "(64)(Left-Shift)SHIFT-LOCK (switch)",
    "(64)A",
    "(64)S",
    "(64)D",
    "(64)F",
    "(64)G",
    "(64)H",
    "(64)J",
    "(64)K",
    "(64)L",
    "(64): [",
    "(64); ]",
    "(64)=",
    "(64)RETURN",
    "(64)CBM",
    "(64)Left-Shift",

    "(64)Z",
    "(64)X",
    "(64)C",
    "(64)V",
    "(64)B",
    "(64)N",
    "(64)M",
    "(64), <",
    "(64). >",
    "(64)/ ?",
    "(64)Right-Shift",
    "(64)CRSR-DOWN",
    "(64)CRSR-RIGHT",
    "(64)Space",
};

/// The entries of the C64's keyboard that hold its first `keys` keys, with the starts of their ports.
consteval std::size_t entries_with_keys(std::size_t keys) {
    // Counts keys down and entries up, so a port's start adds an entry without using up a key. The
    // C128's 62 names take 66 entries: 16 keys in each of three ports, 14 in the fourth, and four
    // starts. The loop ends right after the last key, in the middle of the fourth port. Asking for
    // more keys than the keyboard has would read past its end, which fails to compile.
    std::size_t entries = 0;
    for (; keys > 0; ++entries)
        if (keyboard[entries].type != PORT_START) --keys;
    return entries;
}

/// The first keys of the C64's keyboard, under the names of `names`.
template <std::size_t N> consteval auto renamed_keys(const char* const (&names)[N]) {
    std::array<PortDefinitionEntry, entries_with_keys(N)> table{};
    // The two counters part at each port's start, which is copied as it is and takes no name.
    // Names are matched by position alone, so leaving one out of the list would put each later
    // name on the wrong key.
    for (std::size_t i = 0, name = 0; i < table.size(); ++i)
        table[i] = keyboard[i].type == PORT_START ? keyboard[i] : keyboard[i].named(names[name++]);
    return table;
}

/// The keys the C128 adds: the rest of the C64's fourth port, and the ports after it.
constexpr PortDefinitionEntry c128_keys[] = {
    port_unused(0x0003),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "ESC", KEYCODE_ESC),
    port_key(0x4000, "TAB", KEYCODE_F5),
    port_key(0x2000, "ALT", KEYCODE_F6),
    port_key(C128_CAPSLOCK, "CAPSLOCK (switch)", CODE_DEFAULT).with(IPF_TOGGLE).resting(0),
    port_key(0x0800, "HELP", KEYCODE_F7),
    port_key(0x0400, "LINE FEED", KEYCODE_F8),
    port_key(C128_80_COLUMNS, "40 80 Display (switch)(booting)", CODE_DEFAULT)
        .with(IPF_TOGGLE)
        .resting(C128_80_COLUMNS),
    port_key(0x0100, "NO SCROLL (switch)", KEYCODE_F9).with(IPF_TOGGLE), // at rest off, as a key not pressed
    port_key(0x0080, "Up", CODE_DEFAULT),
    port_key(0x0040, "Down", CODE_DEFAULT),
    port_key(0x0020, "Left", CODE_DEFAULT),
    port_key(0x0010, "Right", CODE_DEFAULT),
    port_key(0x0008, "(64)f1 f2", KEYCODE_F1),
    port_key(0x0004, "(64)f3 f4", KEYCODE_F2),
    port_key(0x0002, "(64)f5 f6", KEYCODE_F3),
    port_key(0x0001, "(64)f7 f8", KEYCODE_F4),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "Numericblock 7", CODE_DEFAULT),
    port_key(0x4000, "Numericblock 8", CODE_DEFAULT),
    port_key(0x2000, "Numericblock 9", CODE_DEFAULT),
    port_key(0x1000, "Numericblock +", CODE_DEFAULT),
    port_key(0x0800, "Numericblock 4", CODE_DEFAULT),
    port_key(0x0400, "Numericblock 5", CODE_DEFAULT),
    port_key(0x0200, "Numericblock 6", CODE_DEFAULT),
    port_key(0x0100, "Numericblock -", CODE_DEFAULT),
    port_key(0x0080, "Numericblock 1", CODE_DEFAULT),
    port_key(0x0040, "Numericblock 2", CODE_DEFAULT),
    port_key(0x0020, "Numericblock 3", CODE_DEFAULT),
    port_key(0x0010, "Numericblock 0", CODE_DEFAULT),
    port_key(0x0008, "Numericblock .", CODE_DEFAULT),
    port_key(0x0004, "Numericblock Enter", CODE_DEFAULT),
    port_key(0x0002, "Special (Right-Shift CRSR-DOWN) CRSR-UP", KEYCODE_8_PAD),
    port_key(0x0001, "Special (Right-Shift CRSR-RIGHT) CRSR-LEFT", KEYCODE_4_PAD),
};

// The order is binding: renamed_keys stops inside port 12 after the space bar, and the first entry
// of c128_keys accounts for the two bits left there before it starts ports 13 and 14.
constexpr auto c128 = join(controllers, c128_settings, renamed_keys(c64_keys_on_c128), c128_keys);

// Names a key by its place. The port is counted from 0 over the whole joined table, so the
// keyboard's ports are 9 and up.
struct Label {
    int port;
    u16 mask;
    const char* name;
};

/// A copy of `base` whose keys at `labels` bear their names; they type nothing then, for what a relabelled key
/// types is not what its host key shows.
template <typename Table, std::size_t N> constexpr auto relabelled(const Table& base, const Label (&labels)[N]) {
    auto table = join(base);
    for (const Label& label : labels) {
        // Starts at -1 so that the first port_start makes it 0, the number by which the machine
        // reads that port.
        int current_port = -1;
        for (auto& entry : table) {
            if (entry.type == PORT_START) ++current_port;
            // The mask has to be equal, not just overlap. Port starts are left out, since they
            // have a mask field as well but are no keys. A label that matches no entry leaves the
            // table as it was.
            if (current_port == label.port && entry.mask == label.mask && entry.type != PORT_START) {
                entry.name = label.name;
                entry.text = {};
            }
        }
    }
    return table;
}

/// The national keyboards label keys otherwise (their host keys stay), and their switch at port 13 0x1000 chooses
/// the character set.
template <std::size_t N>
consteval auto national(const Label (&labels)[N], const char* character_set, bool eighty_columns) {
    // Starts from the finished C128 table, so that the labels' port numbers count the controls and
    // the settings too.
    auto table = relabelled(c128, labels);
    table =
        replace_in_port(table, 13, port_key(C128_CAPSLOCK, character_set, CODE_DEFAULT).with(IPF_TOGGLE).resting(0));
    // The last argument sets the position in which the display switch rests: the French and
    // Italian keyboards rest with the bit set, like the plain C128, the German and Swedish ones
    // with it clear.
    table = replace_in_port(table, 13,
                            port_key(C128_80_COLUMNS, "40 80 Display (switch)(booting)", CODE_DEFAULT)
                                .with(IPF_TOGGLE)
                                .resting(eighty_columns ? C128_80_COLUMNS : 0));
    // These keyboards have no NO SCROLL switch. Its bit becomes unused, while its contact in
    // c128_columns stays in place.
    return replace_in_port(table, 13, port_unused(0x0100));
}

// In most names the C64's legend follows "(64)" and the national one stands after the gap. Port 10
// 0x0200 is Y in the one and Z in the other, and port 12 0x8000 the reverse; the contact that the
// key closes does not move.
constexpr Label german_labels[] = {
    {9, 0x8000, "(64)_                    < >"},         {9, 0x1000, "(64)3 #  RED   L RED       Paragraph"},
    {9, 0x0100, "(64)7 '  BLU   L BLU\t      /"},        {9, 0x0020, "(64)0    RVS-OFF           ="},
    {9, 0x0010, "(64)+                    Sharp-S ?"},   {9, 0x0008, "(64)-                    '  `"},
    {9, 0x0004, "(64)\\                    [ Arrow-Up"}, {10, 0x0200, "(64)Y                    Z"},
    {10, 0x0010, "(64)Paragraph Arrow-Up   Diaresis-U"}, {10, 0x0008, "(64)* `                  + *"},
    {10, 0x0004, "(64)Sum Pi               ] \\"},       {11, 0x0020, "(64): [                  Diaresis-O"},
    {11, 0x0010, "(64); ]                  Diaresis-A"}, {11, 0x0008, "(64)=                    # '"},
    {12, 0x8000, "(64)Z                    Y"},          {12, 0x0100, "(64), <                    ;"},
    {12, 0x0080, "(64). >                    :"},        {12, 0x0040, "(64)/ ?                  - _"},
};

// Q and A change places, and so do W and Z, each through a pair of entries. M moves to the key of
// the colon, and its old key takes the comma and the question mark.
constexpr Label french_labels[] = {
    {9, 0x8000, "(64)_                    < >"},
    {9, 0x4000, "(64)1 !  BLK   ORNG      & 1"},
    {9, 0x2000, "(64)2 \"  WHT   BRN       Acute-e 2"},
    {9, 0x1000, "(64)3 #  RED   L RED     \" 3"},
    {9, 0x0800, "(64)4 $  CYN   D GREY    ' 4"},
    {9, 0x0400, "(64)5 %  PUR   GREY      ( 5"},
    {9, 0x0200, "(64)6 &  GRN   L GRN     Paragraph 6"},
    {9, 0x0100, "(64)7 '  BLU   L BLU     Grave-e 7"},
    {9, 0x0080, "(64)8 (  YEL   L GREY    ! 8"},
    {9, 0x0040, "(64)9 )  RVS-ON          Cedilla-c 9"},
    {9, 0x0020, "(64)0    RVS-OFF         Grave-a 0"},
    {9, 0x0010, "(64)+ Diaresis-e         ) Overcircle"},
    {9, 0x0008, "(64)- Overcircle         - _"},
    {9, 0x0004, "(64)\\                    At #"},
    {10, 0x4000, "(64)Q                    A"},
    {10, 0x2000, "(64)W                    Z"},
    {10, 0x0010, "(64)At Circumflex-u      Circumflex Diaresis"},
    {10, 0x0008, "(64)* `                  $ ["},
    {10, 0x0004, "(64)Arrow-Up Pi          * ]"},
    {11, 0x4000, "(64)A                    Q"},
    {11, 0x0080, "(64)K Large-\\"},
    {11, 0x0020, "(64): [                  M Large-/"},
    {11, 0x0010, "(64); ]                  Grave-u %"},
    {11, 0x0008, "(64)=                    Arrow-Up \\"},
    {12, 0x8000, "(64)Z                    W"},
    {12, 0x0200, "(64)M Large-/            , ?"},
    {12, 0x0100, "(64), <                  ; ."},
    {12, 0x0080, "(64). >                  : /"},
    {12, 0x0040, "(64)/ ?                  = +"},
};

// W and Z change places as on the French keyboard, but Q and A stay and so have no entry here.
constexpr Label italian_labels[] = {
    {9, 0x8000, "(64)_                    < >"},          {9, 0x4000, "(64)1 !  BLK   ORNG      Pound 1"},
    {9, 0x2000, "(64)2 \"  WHT   BRN       Acute-e 2"},   {9, 0x1000, "(64)3 #  RED   L RED     \" 3"},
    {9, 0x0800, "(64)4 $  CYN   D GREY    ' 4"},          {9, 0x0400, "(64)5 %  PUR   GREY      ( 5"},
    {9, 0x0200, "(64)6 &  GRN   L GRN     _ 6"},          {9, 0x0100, "(64)7 '  BLU   L BLU     Grave-e 7"},
    {9, 0x0080, "(64)8 (  YEL   L GREY    & 8"},          {9, 0x0040, "(64)9 )  RVS-ON          Cedilla-c 9"},
    {9, 0x0020, "(64)0    RVS-OFF         Grave-a 0"},    {9, 0x0010, "(64)+ Diaresis-e         ) Overcircle"},
    {9, 0x0008, "(64)- Overcircle         - +"},          {9, 0x0004, "(64)\\                    At #"},
    {10, 0x2000, "(64)W                    Z"},           {10, 0x0010, "(64)At Circumflex-u      Grave-i ="},
    {10, 0x0008, "(64)* `                  $ ["},         {10, 0x0004, "(64)Arrow-Up Pi          * ]"},
    {11, 0x0020, "(64): [                  M"},           {11, 0x0010, "(64); ]                  Grave-u %"},
    {11, 0x0008, "(64)=                    Arrow-Up \\"}, {12, 0x8000, "(64)Z                    W"},
    {12, 0x0200, "(64)M Large-/            , ?"},         {12, 0x0100, "(64), <                  ; ."},
    {12, 0x0080, "(64). >                  : /"},         {12, 0x0040, "(64)/ ?                  Grave-o !"},
};

// Where the name has a single legend, it is the one the Swedish C64 keyboard also carries, as with
// "; +" at port 11 0x0008.
constexpr Label swedish_labels[] = {
    {9, 0x8000, "(64)_                    < >"},
    {9, 0x1000, "(64)3 #  RED   L RED       Paragraph"},
    {9, 0x0100, "(64)7 '  BLU   L BLU\t      /"},
    {9, 0x0010, "(64)-"},
    {9, 0x0008, "(64)="},
    {9, 0x0004, "(64): *"},
    {10, 0x0010, "(64)]                    Circumflex-A"},
    {10, 0x0008, "(64)@"},
    {11, 0x0020, "(64)Pound                Diaresis-O"},
    {11, 0x0010, "(64)[                    Diaresis-A"},
    {11, 0x0008, "(64); +"},
};

constexpr auto c128ger = national(german_labels, "ASCII DIN (switch)", false);
constexpr auto c128fra = national(french_labels, "ASCII ?French? (switch)", true);
constexpr auto c128ita = national(italian_labels, "Capslock (switch)", true);
constexpr auto c128swe = national(swedish_labels, "ASCII Swedish/Finnish (switch)", false);

// ---- The C65: the C64's keyboard with its cursor keys and Control moved, and a port of keys it adds.

constexpr PortDefinitionEntry c65_settings[] = {
    port_start(),
    port_key(0x8000, "Quickload", KEYCODE_SLASH_PAD),
    port_unused(0x7C00),
    config_switch(0x0300, 0x0000, "Memory Expansion"),
    config_setting(0x0000, "None"),
    config_setting(0x0100, "512 KByte"),
    config_setting(0x0200, "4 MByte"),
    // Offered as on the C64, but the C65 never reads it: its two SIDs are the 8580s that the board declares.
    config_switch(SID_8580, SID_8580, "Sid Chip Type"),
    config_setting(0x00, "MOS6581"),
    config_setting(SID_8580, "MOS8580"),
    port_unused(0x007C),
    config_switch(SERIAL_DEVICE_8, SERIAL_DEVICE_8, "Serial Bus/Device 10"),
    config_setting(0x00, "None"),
    config_setting(SERIAL_DEVICE_8, "Floppy Drive Simulation"),
    config_switch(SERIAL_DEVICE_9, SERIAL_DEVICE_9, "Serial Bus/Device 11"),
    config_setting(0x00, "None"),
    config_setting(SERIAL_DEVICE_9, "Floppy Drive Simulation"),
};

// Port 13, in the place of the C64's fifth keyboard port. Caps lock rests at 0 although the port
// is active low, so a set bit means that it is on, the opposite of the keys around it. The machine
// reads it directly, as the processor port's sense bit, and no contact of the C65 names it: the
// scan would take its resting state for a key held down.
constexpr PortDefinitionEntry c65_keys[] = {
    port_start(ACTIVE_LOW),
    port_key(0x8000, "STOP RUN", KEYCODE_ESC),
    port_key(0x4000, "(C65)ESC", KEYCODE_F1),
    port_key(0x2000, "(C65)ALT", KEYCODE_F2),
    // A toggle key: its two states are not named, "Off" and "On" here or "ASC" and "DIN" on the German keyboard, as
    // no toggle key's are.
    port_key(C65_CAPSLOCK, "(C65)CAPSLOCK(switch)", KEYCODE_F3).with(IPF_TOGGLE).resting(0),
    port_key(0x0800, "(C65)NO SCRL", KEYCODE_F4),
    port_key(0x0400, "f1 f2", KEYCODE_F5),
    port_key(0x0200, "f3 f4", KEYCODE_F6),
    port_key(0x0100, "f5 f6", KEYCODE_F7),
    port_key(0x0080, "f7 f8", KEYCODE_F8),
    port_key(0x0040, "(C65)f9 f10", KEYCODE_F9),
    port_key(0x0020, "(C65)f11 f12", KEYCODE_F10),
    port_key(0x0010, "(C65)f13 f14", KEYCODE_F11),
    port_key(0x0008, "(C65)HELP", KEYCODE_F12),
    port_unused(0x0007),
};

/// The C64's ports 9 to 12, without the fifth keyboard port.
consteval auto first_keyboard_ports() {
    // Four ports of one start and sixteen keys: 68 entries, ending just before the start of port
    // 13. The assertion below proves that the keyboard is longer than that, not that its ports
    // keep this size, so a key split or merged in ports 9 to 12 needs this number changed.
    constexpr std::size_t count = 4 * 17;
    static_assert(std::size(keyboard) > count);
    std::array<PortDefinitionEntry, count> ports{};
    for (std::size_t i = 0; i < count; ++i) ports[i] = keyboard[i];
    return ports;
}

consteval auto c65_keyboard() {
    // c65_keys has to come last, directly after the four ports copied from the C64, to become port
    // 13.
    auto table = join(controllers, c65_settings, first_keyboard_ports(), c65_keys);
    // Some keys trade bits here, and c65_matrix has to follow. TAB takes the bit that was CTRL,
    // CTRL that of STOP RUN, and STOP RUN is in port 13. In port 12 Space goes from 0x0004 to
    // 0x0008, and the cursor keys down and right take the two bits of f1 and f3. An entry changed
    // here alone would close the contact of another key.
    const std::pair<int, PortDefinitionEntry> changed[] = {
        {10, port_key(0x8000, "(C65)TAB", KEYCODE_TAB)},
        {10, port_key(0x0001, "CTRL", KEYCODE_RCONTROL)},
        {11, port_key(0x8000, "(Left-Shift) SHIFT-LOCK (switch)", KEYCODE_CAPSLOCK).with(IPF_TOGGLE)},
        {12, port_key(0x0010, "(Right-Shift Cursor-Down)CRSR-UP", KEYCODE_8_PAD)},
        {12, port_key(0x0008, "Space", KEYCODE_SPACE, ' ')},
        {12, port_key(0x0004, "(Right-Shift Cursor-Right)CRSR-LEFT", KEYCODE_4_PAD)},
        {12, port_key(0x0002, "CRSR-DOWN", KEYCODE_2_PAD)},
        {12, port_key(0x0001, "CRSR-RIGHT", KEYCODE_6_PAD)},
    };
    for (const auto& [port, entry] : changed) table = replace_in_port(table, port, entry);
    return table;
}
constexpr auto c65 = c65_keyboard();

/// The German keyboard labels keys as the German C128 does.
consteval auto c65_german() {
    // These bear no "(64)", unlike the C128's. The last one renames the caps lock switch, whose
    // mask and toggling stay.
    const Label labels[] = {
        {9, 0x8000, "_                    < >"},
        {9, 0x4000, "1 !  BLK   ORNG"},
        {9, 0x2000, "2 \"  WHT   BRN"},
        {9, 0x1000, "3 #  RED   L RED       Paragraph"},
        {9, 0x0800, "4 $  CYN   D GREY"},
        {9, 0x0400, "5 %  PUR   GREY"},
        {9, 0x0200, "6 &  GRN   L GRN"},
        {9, 0x0100, "7 '  BLU   L BLU\t      /"},
        {9, 0x0080, "8 (  YEL   L GREY"},
        {9, 0x0040, "9 )  RVS-ON"},
        {9, 0x0020, "0    RVS-OFF           ="},
        {9, 0x0010, "+                    Sharp-S ?"},
        {9, 0x0008, "-                    '  `"},
        {9, 0x0004, "\\                    [ Arrow-Up"},
        {10, 0x0200, "Y                    Z"},
        {10, 0x0010, "Paragraph Arrow-Up   Diaresis-U"},
        {10, 0x0008, "* `                  + *"},
        {10, 0x0004, "Sum Pi               ] \\"},
        {11, 0x8000, "(Left-Shift)SHIFT-LOCK (switch)"},
        {11, 0x0020, ": [                  Diaresis-O"},
        {11, 0x0010, "; ]                  Diaresis-A"},
        {11, 0x0008, "=                    # '"},
        {12, 0x8000, "Z                    Y"},
        {12, 0x0100, ", <                    ;"},
        {12, 0x0080, ". >                    :"},
        {12, 0x0040, "/ ?                  - _"},
        {13, C65_CAPSLOCK, "(C65)DIN ASC(switch)"},
    };
    return relabelled(c65, labels);
}
constexpr auto c65ger = c65_german();

// ---- The matrix. Column c is CIA 1 port A bit c, and the row bit is what port B reads.

struct Contact {
    // Number of the port in the machine's joined table, 9 to 14. The same number can mean other
    // keys on another machine: port 13 0x8000 is f5 on the C64, ESC on the C128 and STOP RUN on
    // the C65.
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
    // The place in the matrix that is closed, in addition to the key that matrix itself puts
    // there.
    int column, row;
    Contact contact;
};
// The shift lock closes column 1 row 7, the place of the left shift. A "Special" cursor key needs
// two entries: the one for up closes column 0 row 7, cursor down, and column 6 row 4, the right
// shift, so the program sees a shifted cursor down.
constexpr Extra extras[] = {
    {1, 7, {11, 0x8000}}, {0, 2, {13, 0x1000}}, {0, 7, {13, 0x2000}}, {6, 4, {13, 0x2000}}, {6, 4, {13, 0x1000}},
};

/// The C128 moved the function keys to port 13 and its cursor keys' shifted twins to port 14.
consteval auto c128_matrix() {
    // A std::array, since a function cannot return a built-in one; sample_inputs takes either, as
    // it just indexes twice.
    std::array<std::array<Contact, 8>, 8> table{};
    for (int column = 0; column < 8; ++column)
        for (int row = 0; row < 8; ++row) table[column][row] = matrix[column][row];
    // Rows 3 to 6 of column 0 are f7, f1, f3 and f5. The old contacts have to go, for on the C128
    // port 13 0x8000 and 0x4000 are ESC and TAB, which would otherwise press f5 and f7.
    table[0][3] = {13, 0x0001};
    table[0][4] = {13, 0x0008};
    table[0][5] = {13, 0x0004};
    table[0][6] = {13, 0x0002};
    return table;
}
constexpr auto c128_contacts = c128_matrix();
// The places closed are the C64's; the contacts differ, because on the C128 port 13 0x2000 and
// 0x1000 are ALT and the caps lock.
constexpr Extra c128_extras[] = {
    {1, 7, {11, 0x8000}}, {0, 7, {14, 0x0002}}, {0, 2, {14, 0x0001}}, {6, 4, {14, 0x0002}}, {6, 4, {14, 0x0001}},
};

// The three columns that the VIC-IIe's keyboard lines select, bits 7 to 0.
// clang-format off
constexpr Contact c128_columns[3][8] = {
    {{14, 0x0080}, {14, 0x8000}, {14, 0x0800}, {14, 0x0040}, {13, 0x4000}, {14, 0x0400}, {14, 0x4000}, {13, 0x0800}},
    {{14, 0x0020}, {14, 0x2000}, {14, 0x0200}, {14, 0x0004}, {13, 0x0400}, {14, 0x0100}, {14, 0x1000}, {13, 0x8000}},
    {{13, 0x0100}, {13, 0x0010}, {13, 0x0020}, {13, 0x0040}, {13, 0x0080}, {14, 0x0008}, {14, 0x0010}, {13, 0x2000}},
};
// clang-format on

/// The C65 moved the cursor keys, Space, the function keys and Control.
consteval auto c65_matrix() {
    // Starts from the C64's contacts and replaces those whose key has another bit in c65_keyboard.
    // The places stay, so a program that scans for Space still finds it at column 7 row 4.
    std::array<std::array<Contact, 8>, 8> table{};
    for (int column = 0; column < 8; ++column)
        for (int row = 0; row < 8; ++row) table[column][row] = matrix[column][row];
    // Column 0, rows 2 to 7: cursor right, f7, f1, f3, f5 and cursor down.
    table[0][2] = {12, 0x0001};
    table[0][3] = {13, 0x0080};
    table[0][4] = {13, 0x0400};
    table[0][5] = {13, 0x0200};
    table[0][6] = {13, 0x0100};
    table[0][7] = {12, 0x0002};
    // Column 7: Control, Space and STOP RUN. Control now has the port bit that STOP RUN has on the
    // C64.
    table[7][2] = {10, 0x0001};
    table[7][4] = {12, 0x0008};
    table[7][7] = {13, 0x8000};
    return table;
}
constexpr auto c65_contacts = c65_matrix();
// On the C65 up and left are ordinary keys of port 12, but they reach the program as on the C64,
// as the opposite cursor key together with the right shift.
constexpr Extra c65_extras[] = {
    {1, 7, {11, 0x8000}}, {0, 7, {12, 0x0010}}, {0, 2, {12, 0x0004}}, {6, 4, {12, 0x0010}}, {6, 4, {12, 0x0004}},
};
/// The column that the 6511 port's bit 1 selects, bits 7 to 0.
constexpr Contact c65_column[8] = {{13, 0x4000}, {13, 0x0010}, {13, 0x0020}, {13, 0x0040},
                                   {13, 0x0008}, {13, 0x2000}, {10, 0x8000}, {13, 0x0800}};

// The order has to match the values of the gameport settings, since mode_of yields the setting's
// field as a number: "Mouse" is 0x8000 >> 13 = 4 for gameport A and 0x0800 >> 9 = 4 for B.
enum GameportMode { NONE, JOYSTICK, PADDLES, TWO_BUTTONS, MOUSE };

/// Until the first frame samples the ports, no key is down and no paddle turned, as on a machine whose keyboard no one
/// touches; a program that scans at once, before that frame ends, then finds nothing pressed.
struct Inputs {
    // Bit r of a byte is 0 while the key at row r of that column is down, the levels the CIA would
    // see.
    std::array<u8, 8> columns{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<u8, 3> c128_columns{0xFF, 0xFF, 0xFF};
    // Bits as in columns, but kept apart because this column is selected by the 6511 port and not
    // by CIA 1.
    u8 c65_column = 0xFF;
    std::array<u8, 2> joysticks{0xFF, 0xFF};                                 // gameports A and B
    std::array<std::array<int, 2>, 2> paddles{{{0xFF, 0xFF}, {0xFF, 0xFF}}}; // X and Y of each gameport
    bool swapped = false;
};

// The one snapshot that links the two halves of this file: the sampling functions fill it from the
// host's ports, and the CIA and SID callbacks read it. Whatever the program scans between two
// samples is therefore consistent. A machine whose frame routine did not sample would keep these
// values unchanged.
Inputs inputs;

// Keys are active low, so a clear bit is a pressed key. A contact whose bit rests at 0 would count
// as down all the time.
bool down(const Contact& contact) { return !(readinputport(contact.port) & contact.mask); }

int mode_of(int gameport) {
    const u16 settings = readinputport(GAMEPORTS_PORT);
    // Gameport A's field is the top three bits and needs no mask; B's has A's above it and does.
    // The default 0x2200 gives 0x2200 >> 13 = 1 for A, and 0x2200 >> 9 = 0x11, masked to 1, for B:
    // a joystick in both.
    return gameport == 0 ? settings >> 13 : (settings >> 9) & 7;
}

/// Bits 0 to 4: up, down, left, right, fire; a pressed one is 0.
u8 joystick_byte(int gameport) {
    const int mode = mode_of(gameport);
    // Inverted, so that a set bit is a pressed button. The u16 cuts off the high bits that the
    // inversion of an int sets.
    const u16 sticks = ~readinputport(JOYSTICKS_PORT);
    const int shift = gameport == 0 ? 8 : 0;
    // Takes a mask as in the second stick's low byte and shifts it to the byte of the wanted
    // stick, so 0x80, left, becomes 0x8000 for gameport A.
    const auto pressed = [&](u16 mask) { return bool(sticks & (mask << shift)); };
    const u16 mouse = ~readinputport(MOUSE_X_PORT);
    u8 bits = 0;
    switch (mode) {
    case JOYSTICK:
    case TWO_BUTTONS:
        // Reorders the port's bits into the gameport's lines. With stick 1 held left and its
        // button pressed, port 0 reads 0x77FF and sticks is 0x8800; left sets bit 2 and fire bit
        // 4, bits is 0x14, and the inverted result is 0xEB. The second button is not among these
        // lines: sample_paddles reports it.
        bits = pressed(0x20) | pressed(0x10) << 1 | pressed(0x80) << 2 | pressed(0x40) << 3 | pressed(0x08) << 4;
        break;
    case PADDLES: {
        const int first = PADDLE_1_PORT + 2 * gameport;
        // The paddles' buttons lie on the lines for left and right, bits 2 and 3. Gameport B takes
        // the ports of paddles 3 and 4, two further on. The `!` binds before the shift, so each
        // term is a single bit.
        bits = !(readinputport(first) & 0x100) << 2 | !(readinputport(first + 1) & 0x100) << 3;
        break;
    }
    // The left button takes the line of fire, the right one that of up.
    case MOUSE: bits = bool(mouse & 0x8000) << 4 | bool(mouse & 0x4000); break;
    // An empty gameport pulls no line low. Field values 5 to 7, which no setting offers, end here
    // too.
    default: return 0xFF;
    }
    // Bits 5 to 7 were never set and so come out as 1. The keyboard's levels are ANDed with this
    // byte, and those three must pass unchanged.
    return ~bits;
}

void sample_paddles(int gameport) {
    // References into inputs, so the assignments below store the sample directly.
    auto& [x, y] = inputs.paddles[gameport];
    // Set first, so that modes without a position read 0xFF, and a gameport switched from paddles
    // to a joystick keeps no old value.
    x = y = 0xFF;
    switch (mode_of(gameport)) {
    case PADDLES: {
        const int first = PADDLE_1_PORT + 2 * gameport;
        x = readinputport(first) & 0xFF;
        y = readinputport(first + 1) & 0xFF;
        break;
    }
    case MOUSE:
        // The mask keeps the two mouse buttons, at 0x8000 and 0x4000 of the same port, out of the
        // position. The Y port has no buttons and needs none.
        x = readinputport(MOUSE_X_PORT) & 0x3FF;
        y = readinputport(MOUSE_Y_PORT);
        break;
    case TWO_BUTTONS:
        // The second button pulls the Y input from 0xFF to 0, so a program reads it through the
        // SID rather than the CIA. The masks are button 2 of stick 1 and of stick 2.
        if (!(readinputport(JOYSTICKS_PORT) & (gameport == 0 ? 0x0400 : 0x0004))) y = 0;
        break;
    default: break;
    }
}

// The contacts' type is left open because the C64 passes a built-in array and the C128 and C65 a
// std::array. The caller has to pass the tables of its own machine, for the port numbers and masks
// in them fit no other keyboard for certain.
void sample_inputs(const auto& contacts, std::span<const Extra> extra_contacts) {
    for (int column = 0; column < 8; ++column) {
        u8 rows = 0xFF;
        for (int row = 0; row < 8; ++row)
            if (down(contacts[column][row])) rows &= ~(1 << row);
        // Overwrites the column's last sample, which is how released keys go up again.
        inputs.columns[column] = rows;
    }
    // Has to follow the loop above, which assigns whole columns and would wipe out these contacts.
    // Clearing a bit that is already 0 changes nothing, so holding a shift and the shift lock
    // together does no harm.
    for (const Extra& extra : extra_contacts)
        if (down(extra.contact)) inputs.columns[extra.column] &= ~(1 << extra.row);
    inputs.joysticks = {joystick_byte(0), joystick_byte(1)};
    // Kept with the sample rather than read during a scan, so the gameports cannot change places
    // in the middle of one.
    inputs.swapped = readinputport(GAMEPORTS_PORT) & SWAP_GAMEPORTS;
    sample_paddles(0);
    sample_paddles(1);
}

} // namespace

// constinit has these ready before code that runs at startup, so a system record in another source
// file can take them whatever the order in which the files are initialised.
constinit const InputPorts c64_ports = c64, ultimax_ports = ultimax, c64gs_ports = c64gs, swedish_ports = swedish,
                           sx64_ports = sx64, vip64_ports = vip64;
constinit const InputPorts c65_ports = c65, c65ger_ports = c65ger;
constinit const InputPorts c128_ports = c128, c128ger_ports = c128ger, c128fra_ports = c128fra, c128ita_ports = c128ita,
                           c128swe_ports = c128swe;

// `{}` brings back the members' defaults, 0xFF and not zero. Zeroed columns would read as the
// whole keyboard held down.
void c64_start_inputs() { inputs = {}; }

void c64_sample_inputs() { sample_inputs(matrix, extras); }

void c128_sample_inputs() {
    sample_inputs(c128_contacts, c128_extras);
    // The three added columns are sampled besides the common eight and kept apart, since CIA 1
    // does not select them.
    for (int column = 0; column < 3; ++column) {
        u8 rows = 0xFF;
        // The table lists its contacts from bit 7 down, so entry 0 clears 0x80. ESC, the last
        // entry of the second column, clears 0x80 >> 7 = 0x01, and that column reads 0xFE.
        for (int row = 0; row < 8; ++row)
            if (down(c128_columns[column][row])) rows &= ~(0x80 >> row);
        inputs.c128_columns[column] = rows;
    }
}

void c65_sample_inputs() {
    // Fills the eight common columns, the gameports and the paddles; what follows adds the column
    // that the C65 alone has.
    sample_inputs(c65_contacts, c65_extras);
    u8 rows = 0xFF;
    // Listed from bit 7 down, like the C128's added columns: TAB, entry 6, clears 0x80 >> 6 = 0x02
    // and the column reads 0xFD.
    for (int row = 0; row < 8; ++row)
        if (down(c65_column[row])) rows &= ~(0x80 >> row);
    inputs.c65_column = rows;
}

u8 c65_keyboard_rows(u8 columns, bool extra_column) {
    // A column that is not selected contributes 0xFF, which leaves the AND unchanged. The C65
    // passes true while bit 1 of its 6511 port is low, so this column can be read alone, with all
    // eight CIA columns high, or mixed with them.
    return c64_keyboard_rows(columns) & (extra_column ? inputs.c65_column : 0xFF);
}

u8 c128_keyboard_rows(u8 columns, u8 lines) {
    // Begins with the C64's scan, joystick included, and lets the added columns pull further rows
    // low. As with CIA 1's columns, a line that is low selects, so lines = 7 gives the plain C64
    // result.
    u8 rows = c64_keyboard_rows(columns);
    for (int column = 0; column < 3; ++column)
        if (!bit(lines, column)) rows &= inputs.c128_columns[column];
    return rows;
}

// A column bit of 0 selects that column, and the selected ones are ANDed, as keys that share a
// wire would pull it low. With columns 0xFE and DEL held, column 0 is 0xFE and so is the result.
// With columns 0x00 a result other than 0xFF means that something is pressed, though not which
// key.
u8 c64_keyboard_rows(u8 columns) {
    u8 rows = 0xFF;
    for (int column = 0; column < 8; ++column)
        if (!bit(columns, column)) rows &= inputs.columns[column];
    // Gameport A shares the row lines, or B when they are swapped. The stick counts even if no
    // column is selected, so its fire button looks like a key in row 4 of whichever column is
    // scanned.
    return rows & inputs.joysticks[inputs.swapped ? 1 : 0];
}

// The scan turned round: rows are driven low and columns read. With rows 0xFE and DEL held, column
// 0 has its bit 0 clear and the result is 0xFE. The added columns of the C128 and the C65 take no
// part.
u8 c64_keyboard_columns(u8 rows) {
    u8 columns = 0xFF;
    for (int row = 0; row < 8; ++row) {
        // A high row drives nothing, so its keys are not looked at.
        if (bit(rows, row)) continue;
        for (int column = 0; column < 8; ++column)
            if (!bit(inputs.columns[column], row)) columns &= ~(1 << column);
    }
    // The index is the reverse of the one in c64_keyboard_rows, so the two sticks are always on
    // different CIA ports, swapped or not.
    return columns & inputs.joysticks[inputs.swapped ? 0 : 1];
}

// The top two bits of CIA 1's port A choose the gameport: 0x7F >> 6 = 1 is A, 0xBF >> 6 = 2 is B.
// With both bits equal, as when the port is at 0xFF, the reading is 0. An even `which` reads X and
// an odd one Y.
int c64_paddle(u8 select, int which) {
    switch (select >> 6) {
    case 1: return inputs.paddles[0][which & 1];
    case 2: return inputs.paddles[1][which & 1];
    default: return 0;
    }
}

} // namespace c64
