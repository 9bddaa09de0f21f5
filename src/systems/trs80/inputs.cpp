// The TRS-80's switches, and its keyboard: a port for each row, and a bit for each column.
#include "systems/trs80/machine.h"

namespace trs80 {
namespace {

// Ports are numbered by their order here, each port_start opening the next: port 0 holds the
// switches and the emulator-side keys, and ports 1 to 8 hold keyboard rows 0 to 7. A port put in
// or moved before the end would shift the rows after it. A label gives row and column, so "5.3" is
// in port 6 with mask 1 << 3 = 0x08. Where two characters follow a host key, the second is the
// shifted one, as '1' and '!' at 4.1. In port 0 the named masks share one byte with the literal
// ones, so their bits must stay distinct.
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    dip_switch(0x80, 0x80, "Floppy Disc Drives"),
    dip_setting(0x00, "Off"),
    dip_setting(0x80, "On"),
    dip_switch(SEVEN_BIT_VIDEO_RAM, SEVEN_BIT_VIDEO_RAM, "Video RAM"),
    dip_setting(SEVEN_BIT_VIDEO_RAM, "7 bit"),
    dip_setting(0, "8 bit"),
    dip_switch(VIRTUAL_TAPE, 0, "Virtual Tape"),
    dip_setting(0, "Off"),
    dip_setting(VIRTUAL_TAPE, "On"),
    port_key(0x10, "Reset", KEYCODE_F3).with(IPF_RESETCPU),
    port_key(NMI_KEY, "NMI", KEYCODE_F4),
    port_key(0x04, "Tape start", KEYCODE_F5),
    port_key(0x02, "Tape stop", KEYCODE_F6),
    port_key(0x01, "Tape rewind", KEYCODE_F7),

    port_start(),
    port_key(0x01, "0.0: @", KEYCODE_ASTERISK, '@'),
    port_key(0x02, "0.1: A  a", KEYCODE_A, 'A'),
    port_key(0x04, "0.2: B  b", KEYCODE_B, 'B'),
    port_key(0x08, "0.3: C  c", KEYCODE_C, 'C'),
    port_key(0x10, "0.4: D  d", KEYCODE_D, 'D'),
    port_key(0x20, "0.5: E  e", KEYCODE_E, 'E'),
    port_key(0x40, "0.6: F  f", KEYCODE_F, 'F'),
    port_key(0x80, "0.7: G  g", KEYCODE_G, 'G'),

    port_start(),
    port_key(0x01, "1.0: H  h", KEYCODE_H, 'H'),
    port_key(0x02, "1.1: I  i", KEYCODE_I, 'I'),
    port_key(0x04, "1.2: J  j", KEYCODE_J, 'J'),
    port_key(0x08, "1.3: K  k", KEYCODE_K, 'K'),
    port_key(0x10, "1.4: L  l", KEYCODE_L, 'L'),
    port_key(0x20, "1.5: M  m", KEYCODE_M, 'M'),
    port_key(0x40, "1.6: N  n", KEYCODE_N, 'N'),
    port_key(0x80, "1.7: O  o", KEYCODE_O, 'O'),

    port_start(),
    port_key(0x01, "2.0: P  p", KEYCODE_P, 'P'),
    port_key(0x02, "2.1: Q  q", KEYCODE_Q, 'Q'),
    port_key(0x04, "2.2: R  r", KEYCODE_R, 'R'),
    port_key(0x08, "2.3: S  s", KEYCODE_S, 'S'),
    port_key(0x10, "2.4: T  t", KEYCODE_T, 'T'),
    port_key(0x20, "2.5: U  u", KEYCODE_U, 'U'),
    port_key(0x40, "2.6: V  v", KEYCODE_V, 'V'),
    port_key(0x80, "2.7: W  w", KEYCODE_W, 'W'),

    port_start(),
    port_key(0x01, "3.0: X  x", KEYCODE_X, 'X'),
    port_key(0x02, "3.1: Y  y", KEYCODE_Y, 'Y'),
    port_key(0x04, "3.2: Z  z", KEYCODE_Z, 'Z'),
    port_key(0x08, "3.3: [", KEYCODE_OPENBRACE, '['),
    port_key(0x10, "3.4: \\", KEYCODE_BACKSLASH, '\\'),
    port_key(0x20, "3.5: ]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x40, "3.6: ^", KEYCODE_TILDE, '^'),
    port_key(0x80, "3.7: _", KEYCODE_EQUALS, '_'),

    port_start(),
    port_key(0x01, "4.0: 0", KEYCODE_0, '0'),
    port_key(0x02, "4.1: 1  !", KEYCODE_1, '1', '!'),
    port_key(0x04, "4.2: 2  \"", KEYCODE_2, '2', '"'),
    port_key(0x08, "4.3: 3  #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4.4: 4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "4.5: 5  %", KEYCODE_5, '5', '%'),
    port_key(0x40, "4.6: 6  &", KEYCODE_6, '6', '&'),
    port_key(0x80, "4.7: 7  '", KEYCODE_7, '7', '\''),

    port_start(),
    port_key(0x01, "5.0: 8  (", KEYCODE_8, '8', '('),
    port_key(0x02, "5.1: 9  )", KEYCODE_9, '9', ')'),
    port_key(0x04, "5.2: :  *", KEYCODE_COLON, ':', '*'),
    port_key(0x08, "5.3: ;  +", KEYCODE_QUOTE, ';', '+'),
    port_key(0x10, "5.4: ,  <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, "5.5: -  =", KEYCODE_MINUS, '-', '='),
    port_key(0x40, "5.6: .  >", KEYCODE_STOP, '.', '>'),
    port_key(0x80, "5.7: /  ?", KEYCODE_SLASH, '/', '?'),

    port_start(),
    port_key(0x01, "6.0: ENTER", KEYCODE_ENTER, '\r'),
    port_key(0x02, "6.1: CLEAR", KEYCODE_HOME, '\f'),
    port_key(0x04, "6.2: BREAK", {KEYCODE_END, KEYCODE_ESC}, 0x1B),
    port_key(0x08, "6.3: UP", KEYCODE_UP),
    port_key(0x10, "6.4: DOWN", KEYCODE_DOWN),
    port_key(0x20, "6.5: LEFT (BSP)", {KEYCODE_LEFT, KEYCODE_BACKSPACE}, '\b'),
    port_key(0x40, "6.6: RIGHT", KEYCODE_RIGHT, '\t'),
    port_key(0x80, "6.7: SPACE", KEYCODE_SPACE, ' '),

    port_start(),
    port_key(0x01, "7.0: SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x02, "7.1: (ALT)", KEYCODE_LALT),
    port_key(0x04, "7.2: (PGUP)", KEYCODE_PGUP),
    port_key(0x08, "7.3: (PGDN)", KEYCODE_PGDN),
    port_key(0x10, "7.4: (INS)", KEYCODE_INSERT),
    port_key(0x20, "7.5: (DEL)", KEYCODE_DEL),
    port_key(0x40, "7.6: (CTRL)", KEYCODE_LCONTROL),
    port_key(0x80, "7.7: (ALTGR)", KEYCODE_RALT),
};

} // namespace

// The span only points at the table above and copies nothing; it stays valid because the table has
// static storage. It carries the length too, so entries added to the table are seen here without a
// count to keep in step. The table itself has internal linkage, which makes this the way for other
// files to reach it. A const at namespace scope is internal as well unless an earlier declaration
// says extern, so the name depends on one in the header. With constinit it is set before any
// dynamic initialiser runs, so static objects elsewhere may read it in whatever order they are
// built.
constinit const std::span<const PortDefinitionEntry> trs80_ports = controls;

} // namespace trs80
