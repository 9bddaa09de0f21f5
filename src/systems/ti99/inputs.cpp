// The TI-99/4 and 4A's input ports: the configuration switches, the mouse, the keyboard and joysticks as one matrix
// of eight columns, two columns a port, the 4A's alpha lock and the 99/4's four infrared handsets. Then the 99/8's and
// the Geneve's.
#include "systems/ti99/inputs.h"

#include "input/pc_keyboard.h"
#include "input/port_definitions.h"
#include "systems/ti99/ti99.h"

#include <array>

namespace ti99 {
namespace {

// Both mouse axes use this range with the full byte mask 0xFF and a resting value of 0. The
// minimum is not named here, so it keeps the default that AnalogRange gives it. The pair of ports
// built on it, X before Y, is joined into the lists of the 4A, the 99/4, the 99/8 and the Geneve,
// so a new sensitivity here changes four machines at once.
constexpr AnalogRange MOUSE = {.maximum = 0, .sensitivity = 100, .key_delta = 0};
// The sticks run from 0 to 14 around a resting value of 7, seven steps to either side; with a
// maximum of 15 there would be no middle value. The top value 14 still fits the mask 0x0F of the
// axis ports. Eight ports share the range, an X and a Y for each of four players, and they stand
// in the 99/4's list alone.
constexpr AnalogRange STICK = {.minimum = 0, .maximum = 14, .sensitivity = 100, .key_delta = 1};

/// A switch of one bit, `mask`, that turns a card off or on.
constexpr std::array<PortDefinitionEntry, 3> on_off(u16 mask, u16 value, const char* name) {
    // The three entries are the switch itself and its two settings, 0 for off and the whole mask
    // for on. The starting value therefore has to be 0 or the mask, or it would match neither
    // setting: on_off(CONFIG_MOUSE, 0, ...) starts off, and on_off(CONFIG_RS232, CONFIG_RS232,
    // ...) starts on. No port is opened here, so the entries belong to whichever port_start()
    // comes before them in the join, which in each list below is port 0. Switches sharing that
    // port need masks that do not overlap.
    return {dip_switch(mask, value, name), dip_setting(0, "Off"), dip_setting(mask, "On")};
}

// Passing the mask as the value too makes speech start switched on. One constant serves the 4A,
// the 99/4, the 99/4P and the Geneve, so changing its start changes all four; the 99/8's list does
// not include it. machine_init_ti99 tests the same bit to decide between the speech handlers and
// the empty ones.
constexpr auto speech_switch = on_off(CONFIG_SPEECH, CONFIG_SPEECH, "Speech synthesis");

// clang-format off
/// The floppy disk controller's switch, starting at `value`.
constexpr std::array<PortDefinitionEntry, 5> fdc_switch(u16 value) {
    // The settings form a number kept in bits 4 and 5 of the switch port. machine_init_ti99 masks
    // the field and shifts it right by four, so 0x0000, 0x0010, 0x0020 and 0x0030 become 0, 1, 2
    // and 3 in ti99_state.fdc. A list that passes 0x0030 thus starts with controller 3, the HFDC,
    // while the 99/8 passes 0 and starts with none. Reordering the values would renumber the
    // controllers for whatever reads that field, so a new one needs a value of its own within
    // CONFIG_FDC.
    return {
        dip_switch(CONFIG_FDC, value, "Floppy disk controller"),
        dip_setting(0x0000, "none"),
        dip_setting(0x0010, "Texas Instruments SD"),
        dip_setting(0x0020, "SNUG's BwG"),
        dip_setting(0x0030, "Myarc's HFDC"),
    };
}

// Unlike the controller's field, this one is not shifted: machine_init_ti99 stores config &
// CONFIG_RAM as it stands and hands it to ram_card_install. Each RAM_ constant is therefore both
// the setting's bit pattern in the port and the card's identity in the machine, and has to lie
// inside CONFIG_RAM to survive the masking. The 4A and the 99/4 list this switch. The 99/4P has
// none, because its start-up puts RAM_SGCPU in ram_card whatever the port says.
constexpr PortDefinitionEntry ram_switch[] = {
    dip_switch(CONFIG_RAM, RAM_TI32, "RAM extension"),
    dip_setting(RAM_NONE, "none"),
    dip_setting(RAM_TI32, "Texas Instruments 32kb"),
    dip_setting(RAM_SAMS, "Super AMS 1Mb"),
    dip_setting(RAM_FOUNDATION128, "Foundation 128kb"),
    dip_setting(RAM_FOUNDATION512, "Foundation 512kb"),
    dip_setting(RAM_MYARC128, "Myarc look-alike 128kb"),
    dip_setting(RAM_MYARC512, "Myarc look-alike 512kb"),
};

/// The mouse's two ports, its X and its Y.
constexpr PortDefinitionEntry mouse_ports[] = {
    port_start(),
    port_analog(0xFF, 0, P1_TRACKBALL_X, MOUSE),
    port_start(),
    port_analog(0xFF, 0, P1_TRACKBALL_Y, MOUSE),
};

/// The 4A's keyboard, joysticks and alpha lock, from port 3 on.
constexpr PortDefinitionEntry ti99_4a_keyboard[] = {
    port_start(ACTIVE_LOW),
    port_key(0x0001, "= + QUIT", KEYCODE_EQUALS, '=', '+'),
    port_key(0x0002, "(SPACE)", KEYCODE_SPACE, ' '),
    port_key(0x0004, "ENTER", KEYCODE_ENTER, '\r'),
    port_unused(0x0008),
    port_key(0x0010, "FCTN", KEYCODE_LALT, TYPED_SHIFT_2),
    port_key(0x0020, "SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x0020, "SHIFT", KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(0x0040, "CTRL", KEYCODE_LCONTROL),
    port_unused(0x0080),
    port_key(0x0100, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0200, "l L", KEYCODE_L, 'l', 'L'),
    port_key(0x0400, "o O '", KEYCODE_O, 'o', 'O', '\''),
    port_key(0x0800, "9 ( BACK", KEYCODE_9, '9', '('),
    port_key(0x1000, "2 @ INS", KEYCODE_2, '2', '@'),
    port_key(0x2000, "s S (LEFT)", KEYCODE_S, 's', 'S'),
    port_key(0x4000, "w W ~", KEYCODE_W, 'w', 'W', '~'),
    port_key(0x8000, "x X (DOWN)", KEYCODE_X, 'x', 'X'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0002, "k K", KEYCODE_K, 'k', 'K'),
    port_key(0x0004, "i I ?", KEYCODE_I, 'i', 'I', '?'),
    port_key(0x0008, "8 * REDO", KEYCODE_8, '8', '*'),
    port_key(0x0010, "3 # ERASE", KEYCODE_3, '3', '#'),
    port_key(0x0020, "d D (RIGHT)", KEYCODE_D, 'd', 'D'),
    port_key(0x0040, "e E (UP)", KEYCODE_E, 'e', 'E'),
    port_key(0x0080, "c C `", KEYCODE_C, 'c', 'C', '`'),
    port_key(0x0100, "m M", KEYCODE_M, 'm', 'M'),
    port_key(0x0200, "j J", KEYCODE_J, 'j', 'J'),
    port_key(0x0400, "u U _", KEYCODE_U, 'u', 'U', '_'),
    port_key(0x0800, "7 & AID", KEYCODE_7, '7', '&'),
    port_key(0x1000, "4 $ CLEAR", KEYCODE_4, '4', '$'),
    port_key(0x2000, "f F {", KEYCODE_F, 'f', 'F', '{'),
    port_key(0x4000, "r R [", KEYCODE_R, 'r', 'R', '['),
    port_key(0x8000, "v V", KEYCODE_V, 'v', 'V'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "n N", KEYCODE_N, 'n', 'N'),
    port_key(0x0002, "h H", KEYCODE_H, 'h', 'H'),
    port_key(0x0004, "y Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x0008, "6 ^ PROC'D", KEYCODE_6, '6', '^'),
    port_key(0x0010, "5 % BEGIN", KEYCODE_5, '5', '%'),
    port_key(0x0020, "g G }", KEYCODE_G, 'g', 'G', '}'),
    port_key(0x0040, "t T ]", KEYCODE_T, 't', 'T', ']'),
    port_key(0x0080, "b B", KEYCODE_B, 'b', 'B'),
    port_key(0x0100, "/ -", KEYCODE_SLASH, '/', '-'),
    port_key(0x0200, "; :", KEYCODE_COLON, ';', ':'),
    port_key(0x0400, "p P \"", KEYCODE_P, 'p', 'P', '"'),
    port_key(0x0800, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x1000, "1 ! DEL", KEYCODE_1, '1', '!'),
    port_key(0x2000, "a A |", KEYCODE_A, 'a', 'A', '|'),
    port_key(0x4000, "q Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x8000, "z Z \\", KEYCODE_Z, 'z', 'Z', '\\'),

    port_start(ACTIVE_LOW),
    port_bit(0x0001, P1_BUTTON1),
    port_bit(0x0002, P1_JOYSTICK_LEFT),
    port_bit(0x0004, P1_JOYSTICK_RIGHT),
    port_bit(0x0008, P1_JOYSTICK_DOWN),
    port_bit(0x0010, P1_JOYSTICK_UP),
    port_unused(0x0020),
    port_unused(0x0040),
    port_unused(0x0080),
    port_bit(0x0100, P1_BUTTON1).player(2),
    port_bit(0x0200, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x0400, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x0800, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x1000, P1_JOYSTICK_UP).player(2),
    port_bit(0x2000, P1_BUTTON1),
    port_bit(0x4000, P1_BUTTON2),
    port_unused(0x8000),

    port_start(),
    port_key(0x10, "Alpha Lock", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
};
// clang-format on

constexpr auto ti99_4a_ports = join(
    std::array{port_start()}, ram_switch, speech_switch, fdc_switch(0x0030), on_off(CONFIG_IDE, CONFIG_IDE, "IDE card"),
    on_off(CONFIG_RS232, CONFIG_RS232, "TI RS232 card"), on_off(CONFIG_HSGPL, 0, "SNUG HSGPL card"),
    on_off(CONFIG_MOUSE, 0, "Mechatronics Mouse"), mouse_ports, ti99_4a_keyboard);

// clang-format off
constexpr PortDefinitionEntry ti99_4_keyboard[] = {
    port_start(ACTIVE_LOW),
    port_key(0x0001, "ENTER", KEYCODE_ENTER, '\r'),
    port_key(0x0002, "L =", KEYCODE_L, 'L', '='),
    port_key(0x0004, "P \"", KEYCODE_P, 'P', '"'),
    port_key(0x0008, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x0010, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x0020, "(SPACE)", KEYCODE_SPACE, ' '),
    port_key(0x0020, "SPACE", KEYCODE_SPACE),
    port_key(0x0040, "Q QUIT", KEYCODE_Q, 'Q'),
    port_key(0x0080, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x0100, ", .", KEYCODE_COMMA, ',', '.'),
    port_key(0x0200, "K /", KEYCODE_K, 'K', '/'),
    port_key(0x0400, "O +", KEYCODE_O, 'O', '+'),
    port_key(0x0800, "9 (", KEYCODE_9, '9', '('),
    port_key(0x1000, "Z BACK", KEYCODE_Z, 'Z'),
    port_key(0x2000, "A AID", KEYCODE_A, 'A'),
    port_key(0x4000, "W BEGIN", KEYCODE_W, 'W'),
    port_key(0x8000, "2 @", KEYCODE_2, '2', '@'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "M ;", KEYCODE_M, 'M', ';'),
    port_key(0x0002, "J ^", KEYCODE_J, 'J', '^'),
    port_key(0x0004, "I -", KEYCODE_I, 'I', '-'),
    port_key(0x0008, "8 *", KEYCODE_8, '8', '*'),
    port_key(0x0010, "X DOWN", KEYCODE_X, 'X'),
    port_key(0x0020, "S LEFT", KEYCODE_S, 'S'),
    port_key(0x0040, "E UP", KEYCODE_E, 'E'),
    port_key(0x0080, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x0100, "N :", KEYCODE_N, 'N', ':'),
    port_key(0x0200, "H <", KEYCODE_H, 'H', '<'),
    port_key(0x0400, "U _", KEYCODE_U, 'U', '_'),
    port_key(0x0800, "7 &", KEYCODE_7, '7', '&'),
    port_key(0x1000, "C CLEAR", KEYCODE_C, 'C'),
    port_key(0x2000, "D RIGHT", KEYCODE_D, 'D'),
    port_key(0x4000, "R REDO", KEYCODE_R, 'R'),
    port_key(0x8000, "4 $", KEYCODE_4, '4', '$'),

    port_start(ACTIVE_LOW),
    port_key(0x0001, "B ?", KEYCODE_B, 'B', '?'),
    port_key(0x0002, "G INS", KEYCODE_G, 'G'),
    port_key(0x0004, "Y >", KEYCODE_Y, 'Y', '>'),
    port_key(0x0008, "6 ^", KEYCODE_6, '6', '^'),
    port_key(0x0010, "V PROC'D", KEYCODE_V, 'V'),
    port_key(0x0020, "F DEL", KEYCODE_F, 'F'),
    port_key(0x0040, "T ERASE", KEYCODE_T, 'T'),
    port_key(0x0080, "5 %", KEYCODE_5, '5', '%'),
    port_bit(0x0100, P1_BUTTON1),
    port_bit(0x0200, P1_JOYSTICK_LEFT),
    port_bit(0x0400, P1_JOYSTICK_RIGHT),
    port_bit(0x0800, P1_JOYSTICK_DOWN),
    port_bit(0x1000, P1_JOYSTICK_UP),
    port_unused(0x2000),
    port_unused(0x4000),
    port_unused(0x8000),

    port_start(ACTIVE_LOW),
    port_bit(0x0001, P1_BUTTON1).player(2),
    port_bit(0x0002, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x0004, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x0008, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x0010, P1_JOYSTICK_UP).player(2),
    port_unused(0x0020),
    port_unused(0x0040),
    port_unused(0x0080),
    port_unused(0x0100),
    port_unused(0x0200),
    port_unused(0x0400),
    port_unused(0x0800),
    port_unused(0x1000),
    port_bit(0x2000, P1_BUTTON1),
    port_bit(0x4000, P1_BUTTON1).player(2),
    port_unused(0x8000),

    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_X, STICK),
    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_Y, STICK),
    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_X, STICK).player(2),
    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_Y, STICK).player(2),
    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_X, STICK).player(3),
    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_Y, STICK).player(3),
    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_X, STICK).player(4),
    port_start(),
    port_analog(0x0F, 7, P1_AD_STICK_Y, STICK).player(4),

    port_start(),
    port_key(0x0001, "1: CLR", CODE_DEFAULT),
    port_key(0x0002, "1: GO", CODE_DEFAULT),
    port_key(0x0004, "1: SET", CODE_DEFAULT),
    port_key(0x0008, "1: NEXT", CODE_DEFAULT),
    port_key(0x0010, "1: 7", CODE_DEFAULT),
    port_key(0x0020, "1: 4", CODE_DEFAULT),
    port_key(0x0040, "1: 1", CODE_DEFAULT),
    port_key(0x0080, "1: STOP", CODE_DEFAULT),
    port_key(0x0100, "1: 8", CODE_DEFAULT),
    port_key(0x0200, "1: 5", CODE_DEFAULT),
    port_key(0x0400, "1: 2", CODE_DEFAULT),
    port_key(0x0800, "1: 0", CODE_DEFAULT),
    port_key(0x1000, "1: 9", CODE_DEFAULT),
    port_key(0x2000, "1: 6", CODE_DEFAULT),
    port_key(0x4000, "1: 3", CODE_DEFAULT),
    port_key(0x8000, "1: E =", CODE_DEFAULT),
    port_start(),
    port_key(0x0001, "1: (div)", CODE_DEFAULT),
    port_key(0x0002, "1: (mul)", CODE_DEFAULT),
    port_key(0x0004, "1: NO -", CODE_DEFAULT),
    port_key(0x0008, "1: YES +", CODE_DEFAULT),
    port_key(0x0010, "2: CLR", CODE_DEFAULT),
    port_key(0x0020, "2: GO", CODE_DEFAULT),
    port_key(0x0040, "2: SET", CODE_DEFAULT),
    port_key(0x0080, "2: NEXT", CODE_DEFAULT),
    port_key(0x0100, "2: 7", CODE_DEFAULT),
    port_key(0x0200, "2: 4", CODE_DEFAULT),
    port_key(0x0400, "2: 1", CODE_DEFAULT),
    port_key(0x0800, "2: STOP", CODE_DEFAULT),
    port_key(0x1000, "2: 8", CODE_DEFAULT),
    port_key(0x2000, "2: 5", CODE_DEFAULT),
    port_key(0x4000, "2: 2", CODE_DEFAULT),
    port_key(0x8000, "2: 0", CODE_DEFAULT),
    port_start(),
    port_key(0x0001, "2: 9", CODE_DEFAULT),
    port_key(0x0002, "2: 6", CODE_DEFAULT),
    port_key(0x0004, "2: 3", CODE_DEFAULT),
    port_key(0x0008, "2: E =", CODE_DEFAULT),
    port_key(0x0010, "2: (div)", CODE_DEFAULT),
    port_key(0x0020, "2: (mul)", CODE_DEFAULT),
    port_key(0x0040, "2: NO -", CODE_DEFAULT),
    port_key(0x0080, "2: YES +", CODE_DEFAULT),
    port_key(0x0100, "3: CLR", CODE_DEFAULT),
    port_key(0x0200, "3: GO", CODE_DEFAULT),
    port_key(0x0400, "3: SET", CODE_DEFAULT),
    port_key(0x0800, "3: NEXT", CODE_DEFAULT),
    port_key(0x1000, "3: 7", CODE_DEFAULT),
    port_key(0x2000, "3: 4", CODE_DEFAULT),
    port_key(0x4000, "3: 1", CODE_DEFAULT),
    port_key(0x8000, "3: STOP", CODE_DEFAULT),
    port_start(),
    port_key(0x0001, "3: 8", CODE_DEFAULT),
    port_key(0x0002, "3: 5", CODE_DEFAULT),
    port_key(0x0004, "3: 2", CODE_DEFAULT),
    port_key(0x0008, "3: 0", CODE_DEFAULT),
    port_key(0x0010, "3: 9", CODE_DEFAULT),
    port_key(0x0020, "3: 6", CODE_DEFAULT),
    port_key(0x0040, "3: 3", CODE_DEFAULT),
    port_key(0x0080, "3: E =", CODE_DEFAULT),
    port_key(0x0100, "3: (div)", CODE_DEFAULT),
    port_key(0x0200, "3: (mul)", CODE_DEFAULT),
    port_key(0x0400, "3: NO -", CODE_DEFAULT),
    port_key(0x0800, "3: YES +", CODE_DEFAULT),
    port_key(0x1000, "4: CLR", CODE_DEFAULT),
    port_key(0x2000, "4: GO", CODE_DEFAULT),
    port_key(0x4000, "4: SET", CODE_DEFAULT),
    port_key(0x8000, "4: NEXT", CODE_DEFAULT),
    port_start(),
    port_key(0x0001, "4: 7", CODE_DEFAULT),
    port_key(0x0002, "4: 4", CODE_DEFAULT),
    port_key(0x0004, "4: 1", CODE_DEFAULT),
    port_key(0x0008, "4: STOP", CODE_DEFAULT),
    port_key(0x0010, "4: 8", CODE_DEFAULT),
    port_key(0x0020, "4: 5", CODE_DEFAULT),
    port_key(0x0040, "4: 2", CODE_DEFAULT),
    port_key(0x0080, "4: 0", CODE_DEFAULT),
    port_key(0x0100, "4: 9", CODE_DEFAULT),
    port_key(0x0200, "4: 6", CODE_DEFAULT),
    port_key(0x0400, "4: 3", CODE_DEFAULT),
    port_key(0x0800, "4: E =", CODE_DEFAULT),
    port_key(0x1000, "4: (div)", CODE_DEFAULT),
    port_key(0x2000, "4: (mul)", CODE_DEFAULT),
    port_key(0x4000, "4: NO -", CODE_DEFAULT),
    port_key(0x8000, "4: YES +", CODE_DEFAULT),
};
// clang-format on

constexpr auto ti99_4_ports =
    join(std::array{port_start()}, ram_switch, speech_switch, fdc_switch(0x0030), on_off(CONFIG_IDE, 0, "IDE card"),
         on_off(CONFIG_RS232, CONFIG_RS232, "TI RS232 card"), on_off(CONFIG_HSGPL, 0, "SNUG HSGPL card"),
         on_off(CONFIG_MOUSE, 0, "Mechatronics Mouse"), on_off(CONFIG_HANDSET, 0, "I/R remote handset"), mouse_ports,
         ti99_4_keyboard);

// ---- The TI-99/8: its switches, the mouse, and sixteen keyboard columns of rows 0-4, one a port, the joysticks in
// the last two.

// clang-format off
constexpr PortDefinitionEntry ti99_8_keyboard[] = {
    port_start(),
    port_bit(0x2000, P1_BUTTON1),
    port_bit(0x4000, P1_BUTTON1).player(2),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "LSHIFT", {KEYCODE_LSHIFT}, TYPED_SHIFT_1),
    port_key(0x04, "CTRL", KEYCODE_LCONTROL),
    port_key(0x08, "FCTN", KEYCODE_LALT, TYPED_SHIFT_2),
    port_key(0x10, "ALPHA LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "z Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x04, "a A", KEYCODE_A, 'a', 'A'),
    port_key(0x08, "q Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x10, "1 ! DEL", KEYCODE_1, '1', '!'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "x X (DOWN)", KEYCODE_X, 'x', 'X'),
    port_key(0x04, "s S (LEFT)", KEYCODE_S, 's', 'S'),
    port_key(0x08, "w W", KEYCODE_W, 'w', 'W'),
    port_key(0x10, "2 @ INS", KEYCODE_2, '2', '@'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "c C", KEYCODE_C, 'c', 'C'),
    port_key(0x04, "d D (RIGHT)", KEYCODE_D, 'd', 'D'),
    port_key(0x08, "e E (UP)", KEYCODE_E, 'e', 'E'),
    port_key(0x10, "3 #", KEYCODE_3, '3', '#'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "v V", KEYCODE_V, 'v', 'V'),
    port_key(0x04, "f F", KEYCODE_F, 'f', 'F'),
    port_key(0x08, "r R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "4 $ CLEAR", KEYCODE_4, '4', '$'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "b B", KEYCODE_B, 'b', 'B'),
    port_key(0x04, "g G", KEYCODE_G, 'g', 'G'),
    port_key(0x08, "t T", KEYCODE_T, 't', 'T'),
    port_key(0x10, "5 % BEGIN", KEYCODE_5, '5', '%'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "n N", KEYCODE_N, 'n', 'N'),
    port_key(0x04, "h H", KEYCODE_H, 'h', 'H'),
    port_key(0x08, "y Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x10, "6 ^ PROC'D", KEYCODE_6, '6', '^'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "m M", KEYCODE_M, 'm', 'M'),
    port_key(0x04, "j J", KEYCODE_J, 'j', 'J'),
    port_key(0x08, "u U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "7 & AID", KEYCODE_7, '7', '&'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x04, "k K", KEYCODE_K, 'k', 'K'),
    port_key(0x08, "i I", KEYCODE_I, 'i', 'I'),
    port_key(0x10, "8 * REDO", KEYCODE_8, '8', '*'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x04, "l L", KEYCODE_L, 'l', 'L'),
    port_key(0x08, "o O", KEYCODE_O, 'o', 'O'),
    port_key(0x10, "9 ( BACK", KEYCODE_9, '9', '('),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x04, "; :", KEYCODE_COLON, ';', ':'),
    port_key(0x08, "p P", KEYCODE_P, 'p', 'P'),
    port_key(0x10, "0 )", KEYCODE_0, '0', ')'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "RSHIFT", KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(0x04, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x08, "[ {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x10, "= + QUIT", KEYCODE_EQUALS, '=', '+'),

    port_start(ACTIVE_LOW),
    port_unused(0x01),
    port_key(0x02, "(SPACE)", KEYCODE_SPACE, ' '),
    port_key(0x04, "ENTER", KEYCODE_ENTER, '\r'),
    port_key(0x08, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x10, "- _", KEYCODE_MINUS, '-', '_'),

    port_start(ACTIVE_LOW),
    port_unused(0x07),
    port_key(0x08, "` ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x10, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON1),
    port_bit(0x02, P1_JOYSTICK_UP),
    port_bit(0x04, P1_JOYSTICK_LEFT),
    port_bit(0x08, P1_JOYSTICK_RIGHT),
    port_bit(0x10, P1_JOYSTICK_DOWN),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON1).player(2),
    port_bit(0x02, P1_JOYSTICK_UP).player(2),
    port_bit(0x04, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x08, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x10, P1_JOYSTICK_DOWN).player(2),
};
// clang-format on

constexpr auto ti99_8_ports = join(std::array{port_start()}, fdc_switch(0), on_off(CONFIG_IDE, 0, "IDE card"),
                                   on_off(CONFIG_RS232, 0, "TI RS232 card"), on_off(CONFIG_HSGPL, 0, "SNUG HSGPL card"),
                                   on_off(CONFIG_MOUSE, 0, "Mechatronics Mouse"), mouse_ports, ti99_8_keyboard);

// ---- The Geneve: its switches, two joysticks, the mouse, and a PC keyboard whose key c is bit c % 16 of port
// 5 + c / 16. The key codes are the scan codes, with the 101-key board's extra keys at 0x60-0x6F.

// clang-format off
constexpr PcKey geneve_101_keys[] = {
    {0x57, "(101)F11", KEYCODE_F11},                 {0x58, "(101)F12", KEYCODE_F12},
    {0x60, "(101)KP Enter", KEYCODE_ENTER_PAD},      {0x61, "(101)R-Control", KEYCODE_RCONTROL},
    {0x62, "(101)ALTGR", KEYCODE_RALT},              {0x63, "(101)KP /", KEYCODE_SLASH_PAD},
    {0x64, "(101)Home", KEYCODE_HOME},               {0x65, "(101)Cursor Up", KEYCODE_UP},
    {0x66, "(101)Page Up", KEYCODE_PGUP},            {0x67, "(101)Cursor Left", KEYCODE_LEFT},
    {0x68, "(101)Cursor Right", KEYCODE_RIGHT},      {0x69, "(101)End", KEYCODE_END},
    {0x6A, "(101)Cursor Down", KEYCODE_DOWN},        {0x6B, "(101)Page Down", KEYCODE_PGDN},
    {0x6C, "(101)Insert", KEYCODE_INSERT},           {0x6D, "(101)Delete", KEYCODE_DEL},
    {0x6E, "(101)PrtScr (F13)", KEYCODE_PRTSCR},     {0x6F, "(101)Pause (F15)", KEYCODE_PAUSE},
};
// clang-format on

/// The PC's keys, three of them named for the Geneve's board, and its own 101-key extras.
constexpr auto geneve_keys = [] {
    // The joined array is a fresh local one, so the renaming below leaves the shared PC table as
    // it was for its other users. The PC's keys come first and the sixteen codes 0x60-0x6F, with
    // F11 and F12, come after them. The place of a key in this array does not matter to the port
    // it ends up in, since that follows from its code.
    auto keys = join(pc_keys_keypad_alone, geneve_101_keys);
    // The loop variable is a reference because the names are changed in the array itself; a copy
    // would drop each change at the end of its turn. Keys are found by code and not by index, so
    // the PC table may be reordered or extended freely. The cost is that a code missing from the
    // table is passed over silently and its new name goes nowhere.
    for (PcKey& key : keys) {
        // Code 0x0E is 14, so this key sits at bit 14, mask 0x4000, of port 5, the first of the
        // keyboard ports. Changing the name leaves the code and the host key as they were, and so
        // the bit the machine reads.
        if (key.code == 0x0E) key.name = "Backspace";
        // Code 0x46 is 70, and 70 / 16 is 4 with 6 left over, which puts the key at bit 6, mask
        // 0x0040, of port 9. The F14 in the label goes with the F13 and F15 that the extra table
        // gives to PrtScr and Pause.
        if (key.code == 0x46) key.name = "ScrLock (F14)";
        // Code 0x56 is 86, which gives 5 with 6 left over: bit 6 of port 10, just below F11 at bit
        // 7 of the same port. The doubled backslash is one character in the label.
        if (key.code == 0x56) key.name = "<102> \\ |";
    }
    // The finished list is later given to scan_code_ports as a template argument, so it has to be
    // a constant expression. Whatever is added to this lambda must stay within what the compiler
    // can evaluate, and a step that it cannot evaluate stops the build instead of failing at run
    // time.
    return keys;
}();

// clang-format off
constexpr PortDefinitionEntry geneve_joysticks[] = {
    port_start(ACTIVE_LOW),
    port_unused(0x0007),
    port_bit(0x0008, P1_BUTTON1),
    port_bit(0x0010, P1_JOYSTICK_LEFT),
    port_bit(0x0020, P1_JOYSTICK_RIGHT),
    port_bit(0x0040, P1_JOYSTICK_DOWN),
    port_bit(0x0080, P1_JOYSTICK_UP),
    port_unused(0x0700),
    port_bit(0x0800, P1_BUTTON1).player(2),
    port_bit(0x1000, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x2000, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x4000, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x8000, P1_JOYSTICK_UP).player(2),

    port_start(),
    port_bit(0x0004, P1_BUTTON2, "mouse button 1"),
    port_bit(0x0002, P1_BUTTON3, "mouse button 2"),
};
// clang-format on

constexpr auto geneve_controls =
    join(std::array{port_start()}, speech_switch, fdc_switch(0x0030), on_off(CONFIG_IDE, 0, "IDE card"),
         on_off(CONFIG_RS232, 0, "TI RS232 card"), geneve_joysticks, mouse_ports);

// The order of this join fixes the port numbers. The controls fill ports 0 to 4: switches,
// joysticks, mouse buttons, mouse X and mouse Y. The scan codes follow from port 5, so R-Control,
// code 0x61 or 97, gives 97 / 16 = 6 with 1 left over and lands at bit 1 of port 11. One more
// port_start() among the controls would push each key up by a port and break the rule that readers
// of the keyboard count on.
constexpr auto geneve_ports = join(geneve_controls, scan_code_ports<geneve_keys>());

/// The 99/4P's switches; its ports 1 and 2 carry nothing, so the mouse never moves.
constexpr auto ti99_4p_ports =
    join(std::array{port_start()}, speech_switch, fdc_switch(0x0030), on_off(CONFIG_RS232, 0, "TI RS232 card"),
         on_off(CONFIG_MOUSE, 0, "Mechatronics Mouse"), std::array{port_start(), port_start()}, ti99_4a_keyboard);

} // namespace

// The 99/4P reuses the 4A's keyboard, which has to begin at port 3. The two bare port_start()
// entries hold the places of the mouse's X and Y; without them the keys would slide down to port 1
// and key_column_byte would read the wrong ports. The list has no switch for RAM, the IDE card or
// the HSGPL card, and machine_init_ti99 sets the RAM and HSGPL choices of this model itself.
const std::span<const PortDefinitionEntry> ti99_4p_inputs = ti99_4p_ports;
// Ports run as switches at 0, mouse at 1 and 2, the matrix at 3 to 6 and alpha lock at 7. Columns
// go two to a port, the even one in the low byte: Z has mask 0x8000 in port 5, so it is row 7 of
// column 5. Port 6 holds the joysticks as columns 6 and 7, with two more buttons at 0x2000 and
// 0x4000. This is the one list of the five whose IDE card starts switched on. The span views an
// array of static lifetime, so it stays valid for the whole run.
const std::span<const PortDefinitionEntry> ti99_4a_inputs = ti99_4a_ports;
// After the matrix at ports 3 to 6 come the sticks at 7 to 14 and the handset keys at 15 to 19.
// Each handset has twenty keys packed without gaps, so key k of handset h, both counted from 0, is
// bit (20h + k) % 16 of port 15 + (20h + k) / 16. The third handset's CLR is number 40, which
// gives bit 8, mask 0x0100, of port 17. Inserting a key anywhere shifts the ones after it.
const std::span<const PortDefinitionEntry> ti99_4_inputs = ti99_4_ports;
// The switches and mouse fill ports 0 to 2 and the two extra buttons port 3, so column c of the
// keyboard is port 4 + c and uses bits 0 to 4. The left shift is in column 0 and the right shift
// in column 11, ports 4 and 15, so the two are told apart here, unlike in the 4A's and 99/4's
// matrices. The joysticks are ports 18 and 19. Speech and RAM have no switch in this list, and the
// cards that do have one start switched off.
const std::span<const PortDefinitionEntry> ti99_8_inputs = ti99_8_ports;
// These five names are declared extern in inputs.h, and that declaration gives them external
// linkage. A const object at namespace scope would otherwise be private to this translation unit,
// and users elsewhere would fail to link if the include were dropped. The arrays have different
// lengths and therefore different types; the span hides that, so the machines can all be described
// with one type. This list has mouse ports but no mouse switch.
const std::span<const PortDefinitionEntry> geneve_inputs = geneve_ports;

} // namespace ti99
