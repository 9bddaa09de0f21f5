// The controls of the computers: console keys, four joysticks with their buttons, the 64 keys of the keyboard and
// eight paddles; and of the 5200: four analog sticks with two buttons each and the keypad.
#include "input/port_definitions.h"
#include "systems/atari/atari.h"

namespace atari {
namespace {

// Shared by the paddles and the 5200's sticks, so a change here alters both. The maximum of 228
// fits the 0xFF mask that `paddle` and `stick` give their ports.
constexpr AnalogRange PADDLE = {.maximum = 228, .sensitivity = 30, .key_delta = 10};

/// A joystick in four bits: up, down, left, right.
template <int player, u16 shift>
constexpr auto joystick = join(std::array{
    port_bit(0x01 << shift, P1_JOYSTICK_UP).player(player),
    port_bit(0x02 << shift, P1_JOYSTICK_DOWN).player(player),
    port_bit(0x04 << shift, P1_JOYSTICK_LEFT).player(player),
    port_bit(0x08 << shift, P1_JOYSTICK_RIGHT).player(player),
});

// Low bits mean pressed: with 0 written to CONSOL, Start held alone makes `MRA_GTIA` return 6.
// That read masks with 7, so the Reset key on bit 3 never shows in it. Bit 0x80 is no console key:
// while it is set, `a800_handle_keyboard` leaves the four cursor keys out of its scan.
constexpr auto console = join(std::array{
    port_start(ACTIVE_LOW),
    config_switch(0x80, 0x80, "Cursor keys act as"),
    config_setting(0x80, "Joystick"),
    config_setting(0x00, "Cursor"),
    config_switch(0x40, 0x00, "Television Artifacts"),
    config_setting(0x00, "Off"),
    config_setting(0x40, "On"),
    port_unused(0x30),
    port_key(0x08, "CONS.3: Reset", KEYCODE_F4),
    port_key(0x04, "CONS.2: Option", KEYCODE_F3),
    port_key(0x02, "CONS.1: Select", KEYCODE_F2),
    port_key(0x01, "CONS.0: Start", KEYCODE_F1),
});

// `gtia_update_triggers` takes bit n as trigger n, 0 while pressed, so the first buttons must stay
// in the low four bits in player order. Player 3's is 0x04, bit 2, and clears TRIG0 + 2. The
// second buttons, in the upper four bits, are not looked at there.
constexpr auto buttons_of_four = join(std::array{
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON1),
    port_bit(0x02, P1_BUTTON1).player(2),
    port_bit(0x04, P1_BUTTON1).player(3),
    port_bit(0x08, P1_BUTTON1).player(4),
    port_bit(0x10, P1_BUTTON2),
    port_bit(0x20, P1_BUTTON2).player(2),
    port_bit(0x40, P1_BUTTON2).player(3),
    port_bit(0x80, P1_BUTTON2).player(4),
});

// The place of an entry is its key number, 16 * port + bit, which `key_down` takes apart again and
// which picks the row of `atari_keycode_table`. "a A" is bit 13 of the second port, so key 29,
// whose row starts with 0x3F. Moving an entry therefore needs its row moved too. The cursor keys
// must stay last, as keys 60 to 63, because the scan stops at 60 when they act as a joystick.
// Shift and control are missing here since the scan reads them by key code.
constexpr auto keyboard = join(std::array{
    port_start(ACTIVE_HIGH),
    port_unused(0x0001),
    port_key(0x0002, "Escape", KEYCODE_ESC),
    port_key(0x0004, "1 !", KEYCODE_1, '1'),
    port_key(0x0008, "2 \"", KEYCODE_2, '2'),
    port_key(0x0010, "3 #", KEYCODE_3, '3'),
    port_key(0x0020, "4 $", KEYCODE_4, '4'),
    port_key(0x0040, "5 %", KEYCODE_5, '5'),
    port_key(0x0080, "6 ^", KEYCODE_6, '6'),
    port_key(0x0100, "7 &", KEYCODE_7, '7'),
    port_key(0x0200, "8 *", KEYCODE_8, '8'),
    port_key(0x0400, "9 (", KEYCODE_9, '9'),
    port_key(0x0800, "0 )", KEYCODE_0, '0'),
    port_key(0x1000, "- _", KEYCODE_MINUS, '-'),
    port_key(0x2000, "= +", KEYCODE_EQUALS, '='),
    port_key(0x4000, "Backsp", KEYCODE_BACKSPACE),
    port_key(0x8000, "Tab", KEYCODE_TAB),

    port_start(ACTIVE_HIGH),
    port_key(0x0001, "q Q", KEYCODE_Q, 'q'),
    port_key(0x0002, "w W", KEYCODE_W, 'w'),
    port_key(0x0004, "e E", KEYCODE_E, 'e'),
    port_key(0x0008, "r R", KEYCODE_R, 'r'),
    port_key(0x0010, "t T", KEYCODE_T, 't'),
    port_key(0x0020, "y Y", KEYCODE_Y, 'y'),
    port_key(0x0040, "u U", KEYCODE_U, 'u'),
    port_key(0x0080, "i I", KEYCODE_I, 'i'),
    port_key(0x0100, "o O", KEYCODE_O, 'o'),
    port_key(0x0200, "p P", KEYCODE_P, 'p'),
    port_key(0x0400, "[ {", KEYCODE_OPENBRACE),
    port_key(0x0800, "] }", KEYCODE_CLOSEBRACE),
    port_key(0x1000, "Enter", KEYCODE_ENTER, '\r'),
    port_key(0x2000, "a A", KEYCODE_A, 'a'),
    port_key(0x4000, "s S", KEYCODE_S, 's'),
    port_key(0x8000, "d D", KEYCODE_D, 'd'),

    port_start(ACTIVE_HIGH),
    port_key(0x0001, "f F", KEYCODE_F, 'f'),
    port_key(0x0002, "g G", KEYCODE_G, 'g'),
    port_key(0x0004, "h H", KEYCODE_H, 'h'),
    port_key(0x0008, "j J", KEYCODE_J, 'j'),
    port_key(0x0010, "k K", KEYCODE_K, 'k'),
    port_key(0x0020, "l L", KEYCODE_L, 'l'),
    port_key(0x0040, "; :", KEYCODE_COLON, ';'),
    port_key(0x0080, "+ \\", KEYCODE_QUOTE),
    port_key(0x0100, "* ^", KEYCODE_TILDE),
    port_unused(0x0200),
    port_key(0x0400, "z Z", KEYCODE_Z, 'z'),
    port_key(0x0800, "x X", KEYCODE_X, 'x'),
    port_key(0x1000, "c C", KEYCODE_C, 'c'),
    port_key(0x2000, "v V", KEYCODE_V, 'v'),
    port_key(0x4000, "b B", KEYCODE_B, 'b'),
    port_key(0x8000, "n N", KEYCODE_N, 'n'),

    port_start(ACTIVE_HIGH),
    port_key(0x0001, "m M", KEYCODE_M, 'm'),
    port_key(0x0002, ", [", KEYCODE_COMMA, ','),
    port_key(0x0004, ". ]", KEYCODE_STOP, '.'),
    port_key(0x0008, "/ ?", KEYCODE_SLASH, '/'),
    port_key(0x0010, "\\ |", KEYCODE_BACKSLASH2),
    port_key(0x0020, "Atari", KEYCODE_LALT),
    port_key(0x0040, "Space", KEYCODE_SPACE, ' '),
    port_key(0x0080, "Caps", KEYCODE_CAPSLOCK),
    port_key(0x0100, "Clear", KEYCODE_HOME),
    port_key(0x0200, "Insert", KEYCODE_INSERT),
    port_key(0x0400, "Delete", KEYCODE_DEL),
    port_key(0x0800, "Break", KEYCODE_PGUP),
    port_key(0x1000, "(Left)", KEYCODE_LEFT),
    port_key(0x2000, "(Right)", KEYCODE_RIGHT),
    port_key(0x4000, "(Up)", KEYCODE_UP),
    port_key(0x8000, "(Down)", KEYCODE_DOWN),
});

// Each use opens a port of its own, so its place in a control list decides the port number.
template <int player>
constexpr auto paddle = join(std::array{
    port_start(ACTIVE_HIGH),
    port_analog(0xFF, 116, P1_PADDLE, PADDLE).player(player),
});

// One axis fills a whole port, so a stick takes two. The value 114 is half of the range's maximum
// of 228.
template <PortType axis, int player>
constexpr auto stick = join(std::array{
    port_start(ACTIVE_HIGH),
    port_analog(0xFF, 114, axis, PADDLE).player(player),
});

// Holds a place in a control list, so that the ports after it keep their numbers; all eight bits
// read as 1.
constexpr auto all_high = join(std::array{port_start(ACTIVE_LOW), port_unused(0xFF)});

// Counted from 0, the ports are the console, two pairs of joysticks, the buttons, four of keys
// from port 4 and eight of paddles from port 8. `joystick` opens no port itself, hence the
// `port_start` before each pair; the shift of 4 puts the second stick in the upper half, its up at
// 0x10.
constexpr auto a800_controls =
    join(console, std::array{port_start(ACTIVE_LOW)}, joystick<1, 0>, joystick<2, 4>,
         std::array{port_start(ACTIVE_LOW)}, joystick<3, 0>, joystick<4, 4>, buttons_of_four, keyboard, paddle<1>,
         paddle<2>, paddle<3>, paddle<4>, paddle<1>, paddle<1>, paddle<1>, paddle<1>);

// Keeps the 800's port numbers. Port 2 has no joysticks, as the PIA's port B controls the memory
// here and gets a constant 0xFF as its input. Only two triggers are read from the buttons; 0xCC
// covers the bits of players 3 and 4.
constexpr auto a800xl_controls =
    join(console, std::array{port_start(ACTIVE_LOW)}, joystick<1, 0>, joystick<2, 4>, all_high,
         std::array{
             port_start(ACTIVE_LOW),
             port_bit(0x01, P1_BUTTON1),
             port_bit(0x02, P1_BUTTON1).player(2),
             port_bit(0x10, P1_BUTTON2),
             port_bit(0x20, P1_BUTTON2).player(2),
             port_unused(0xCC),
         },
         keyboard, paddle<1>, paddle<2>, paddle<3>, paddle<4>, paddle<1>, paddle<1>, paddle<1>, paddle<1>);

// The keypad's bit number gives the code in `a5200_handle_keypads`: "[5]" is bit 10, and 2 * 10 |
// 0x21 is 0x35. Bit 0 goes out as the break key instead, and the lowest bit set wins. The keypad
// needs one port where the computers have four of keys, so three filled ones follow and the sticks
// start at port 8, X before Y for each player.
constexpr auto a5200_controls = join(
    std::array{
        port_start(ACTIVE_LOW),
        config_switch(0x40, 0x00, "Television Artifacts"),
        config_setting(0x00, "Off"),
        config_setting(0x40, "On"),
        port_unused(0xBF),
    },
    all_high, all_high, buttons_of_four,
    std::array{
        port_start(ACTIVE_HIGH),
        port_key(0x0001, "(Break)", KEYCODE_PAUSE),
        port_key(0x0002, "[#]", KEYCODE_ENTER_PAD),
        port_key(0x0004, "[0]", KEYCODE_0_PAD),
        port_key(0x0008, "[*]", KEYCODE_PLUS_PAD),
        port_key(0x0010, "Reset", KEYCODE_F3),
        port_key(0x0020, "[9]", KEYCODE_9_PAD),
        port_key(0x0040, "[8]", KEYCODE_8_PAD),
        port_key(0x0080, "[7]", KEYCODE_7_PAD),
        port_key(0x0100, "Pause", KEYCODE_F2),
        port_key(0x0200, "[6]", KEYCODE_6_PAD),
        port_key(0x0400, "[5]", KEYCODE_5_PAD),
        port_key(0x0800, "[4]", KEYCODE_4_PAD),
        port_key(0x1000, "Start", KEYCODE_F1),
        port_key(0x2000, "[3]", KEYCODE_3_PAD),
        port_key(0x4000, "[2]", KEYCODE_2_PAD),
        port_key(0x8000, "[1]", KEYCODE_1_PAD),
    },
    all_high, all_high, all_high, stick<P1_AD_STICK_X, 1>, stick<P1_AD_STICK_Y, 1>, stick<P1_AD_STICK_X, 2>,
    stick<P1_AD_STICK_Y, 2>, stick<P1_AD_STICK_X, 3>, stick<P1_AD_STICK_Y, 3>, stick<P1_AD_STICK_X, 4>,
    stick<P1_AD_STICK_Y, 4>);

} // namespace

// The lists differ in length and so in type; spans give them a common one. They only point at the
// arrays, which must stay objects that last as long as the program.
constinit const std::span<const PortDefinitionEntry> a800_ports = a800_controls, a800xl_ports = a800xl_controls,
                                                     a5200_ports = a5200_controls;

} // namespace atari
