// The CPC's keyboard: ten rows of eight keys, read through the sound chip's port A, the joystick in the last row;
// the settings that the PPI reads; and the Multiface's switch and stop button.
#include "systems/cpc/cpc.h"

namespace cpc {
namespace {

// The cursor keys are named by the arrows printed on them, which the machine's own character set holds at 0x18-0x1B;
// a host shows them only as the Unicode arrows. The pound sign, 0xA3 in that set, is Unicode's too.
// clang-format off
constexpr PortDefinitionEntry keyboard[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "↑",             KEYCODE_UP),
    port_key(0x02, "→",             KEYCODE_RIGHT),
    port_key(0x04, "↓",             KEYCODE_DOWN),
    port_key(0x08, "Keypad 9",      KEYCODE_9_PAD),
    port_key(0x10, "Keypad 6",      KEYCODE_6_PAD),
    port_key(0x20, "Keypad 3",      KEYCODE_3_PAD),
    port_key(0x40, "Keypad Enter",  KEYCODE_ENTER_PAD),
    port_key(0x80, "Keypad .",      KEYCODE_DEL_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "←",             KEYCODE_LEFT),
    port_key(0x02, "Copy",          KEYCODE_LALT),
    port_key(0x04, "Keypad 7",      KEYCODE_7_PAD),
    port_key(0x08, "Keypad 8",      KEYCODE_8_PAD),
    port_key(0x10, "Keypad 5",      KEYCODE_5_PAD),
    port_key(0x20, "Keypad 1",      KEYCODE_1_PAD),
    port_key(0x40, "Keypad 2",      KEYCODE_2_PAD),
    port_key(0x80, "Keypad 0",      KEYCODE_0_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Clr",           KEYCODE_HOME),
    port_key(0x02, "@ |",           KEYCODE_ASTERISK, '@', '|'),
    port_key(0x04, "Enter",         KEYCODE_ENTER, '\r'),
    port_key(0x08, "]",             KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x10, "Keypad 4",      KEYCODE_4_PAD),
    port_key(0x20, "Left Shift",    KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x20, "Right Shift",   KEYCODE_RSHIFT),
    port_key(0x40, "\\",            KEYCODE_BACKSLASH, '\\', '`'),
    port_key(0x80, "Ctrl",          KEYCODE_LCONTROL),

    port_start(ACTIVE_LOW),
    port_key(0x01, "^ £",           KEYCODE_SLASH_PAD, '^', U'£'),
    port_key(0x02, "- =",           KEYCODE_MINUS, '-', '='),
    port_key(0x04, "[",             KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x08, "p P",           KEYCODE_P, 'p', 'P'),
    port_key(0x10, "; +",           KEYCODE_QUOTE, ';', '+'),
    port_key(0x20, ": *",           KEYCODE_COLON, ':', '*'),
    port_key(0x40, "/ ?",           KEYCODE_SLASH, '/', '?'),
    port_key(0x80, ". >",           KEYCODE_STOP, '.', '>'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "0 _",           KEYCODE_0, '0', '_'),
    port_key(0x02, "9 )",           KEYCODE_9, '9', ')'),
    port_key(0x04, "o O",           KEYCODE_O, 'o', 'O'),
    port_key(0x08, "i I",           KEYCODE_I, 'i', 'I'),
    port_key(0x10, "l L",           KEYCODE_L, 'l', 'L'),
    port_key(0x20, "k K",           KEYCODE_K, 'k', 'K'),
    port_key(0x40, "m M",           KEYCODE_M, 'm', 'M'),
    port_key(0x80, ", <",           KEYCODE_COMMA, ',', '<'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8 (",           KEYCODE_8, '8', '('),
    port_key(0x02, "7 '",           KEYCODE_7, '7', '\''),
    port_key(0x04, "u U",           KEYCODE_U, 'u', 'U'),
    port_key(0x08, "y Y",           KEYCODE_Y, 'y', 'Y'),
    port_key(0x10, "h H",           KEYCODE_H, 'h', 'H'),
    port_key(0x20, "j J",           KEYCODE_J, 'j', 'J'),
    port_key(0x40, "n N",           KEYCODE_N, 'n', 'N'),
    port_key(0x80, "Space",         KEYCODE_SPACE, ' '),

    port_start(ACTIVE_LOW),
    port_key(0x01, "6 &",           KEYCODE_6, '6', '&'),
    port_key(0x02, "5 %",           KEYCODE_5, '5', '%'),
    port_key(0x04, "r R",           KEYCODE_R, 'r', 'R'),
    port_key(0x08, "t T",           KEYCODE_T, 't', 'T'),
    port_key(0x10, "g G",           KEYCODE_G, 'g', 'G'),
    port_key(0x20, "f F",           KEYCODE_F, 'f', 'F'),
    port_key(0x40, "b B",           KEYCODE_B, 'b', 'B'),
    port_key(0x80, "v V",           KEYCODE_V, 'v', 'V'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "4 $",           KEYCODE_4, '4', '$'),
    port_key(0x02, "3 #",           KEYCODE_3, '3', '#'),
    port_key(0x04, "e E",           KEYCODE_E, 'e', 'E'),
    port_key(0x08, "w W",           KEYCODE_W, 'w', 'W'),
    port_key(0x10, "s S",           KEYCODE_S, 's', 'S'),
    port_key(0x20, "d D",           KEYCODE_D, 'd', 'D'),
    port_key(0x40, "c C",           KEYCODE_C, 'c', 'C'),
    port_key(0x80, "x X",           KEYCODE_X, 'x', 'X'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "1 !",           KEYCODE_1, '1', '!'),
    port_key(0x02, "2 \"",          KEYCODE_2, '2', '"'),
    port_key(0x04, "Esc",           KEYCODE_ESC),
    port_key(0x08, "q Q",           KEYCODE_Q, 'q', 'Q'),
    port_key(0x10, "Tab",           KEYCODE_TAB, '\t'),
    port_key(0x20, "a A",           KEYCODE_A, 'a', 'A'),
    port_key(0x40, "Caps Lock",     KEYCODE_CAPSLOCK),
    port_key(0x80, "z Z",           KEYCODE_Z, 'z', 'Z'),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_DOWN),
    port_bit(0x04, P1_JOYSTICK_LEFT),
    port_bit(0x08, P1_JOYSTICK_RIGHT),
    port_bit(0x10, P1_BUTTON1),
    port_bit(0x20, P1_BUTTON2),
    port_bit(0x40, P1_BUTTON3),
    port_key(0x80, "Del",           KEYCODE_BACKSPACE, '\b'),
};
// clang-format on

constexpr PortDefinitionEntry settings[] = {
    port_start(),
    dip_switch(0x07, 0x07, "Manufacturer Name").with(IPF_TOGGLE),
    dip_setting(0x00, "Isp"),
    dip_setting(0x01, "Triumph"),
    dip_setting(0x02, "Saisho"),
    dip_setting(0x03, "Solavox"),
    dip_setting(0x04, "Awa"),
    dip_setting(0x05, "Schneider"),
    dip_setting(0x06, "Orion"),
    dip_setting(0x07, "Amstrad"),
    dip_switch(0x10, 0x10, "TV Refresh Rate").with(IPF_TOGGLE),
    dip_setting(0x00, "60 Hz"),
    dip_setting(0x10, "50 Hz"),

    port_start(),
    dip_switch(0x01, 0x00, "Multiface Hardware").with(IPF_TOGGLE),
    dip_setting(0x00, "Off"),
    dip_setting(0x01, "On"),
    port_key(0x02, "Multiface Stop", KEYCODE_F1),
};

// The place of a port_start in the joined list is the port's number, so the order is tied to
// InputPortNumber in cpc.h. The keyboard has ten of them and takes ports 0 to 9, one for each row;
// the first block of the settings is then SETTINGS_PORT, 10, and the second MULTIFACE_PORT, 11. A
// port added to the keyboard, or the arrays joined the other way round, would make
// machine_init_amstrad and amstrad_video_eof read the wrong bits. The keyboard rows are active
// low, so an idle row reads 0xFF and the up arrow alone turns row 0 into 0xFE.
constexpr auto cpc_ports = join(keyboard, settings);

} // namespace

// With the default settings SETTINGS_PORT reads 0x17, maker 7 in bits 0-2 and 50 Hz in bit 4, from
// which machine_init_amstrad makes 0x1E for port B. MULTIFACE_PORT starts at 0, as the Multiface
// is off; its stop key sets bit 1 while held, the opposite sense to the keyboard's rows, and
// amstrad_video_eof tests it that way. The span only points at cpc_ports, which lasts as long as
// the program, so it stays valid. constinit has it filled in before any start-up code runs, so
// tables built from it do not depend on the order of the files.
constinit const std::span<const PortDefinitionEntry> cpc_input_ports = cpc_ports;
// The KC Compact gets the keyboard alone, ports 0 to 9, with no settings or Multiface entries. Its
// maker and refresh rate therefore cannot come from switches, and machine_init_kccomp passes them
// as the constant 0x1A: maker 5 moved up one bit is 0x0A, and 0x10 is 50 Hz. The span views the
// same array that cpc_ports is joined from, so a key changed there changes on both machines. The
// extern declarations in cpc.h give this const span and the one above external linkage; without
// them in view, both would be local to this file and no other could link to them.
constinit const std::span<const PortDefinitionEntry> kccomp_input_ports = keyboard;

} // namespace cpc
