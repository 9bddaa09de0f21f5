// The SAM Coupé's keyboard: eight rows of eight keys, each row chosen by a 0 in the high byte of the port address and
// read five keys through port 0xFE and three through port 0xF9, and a ninth row of five, the cursor keys and CTRL,
// read when that byte is all ones.
#include "input/ports.h"
#include "systems/coupe/coupe.h"

namespace coupe {
namespace {

// Turns the host's keys into the active-low bytes that the Z80 reads, a 0 bit for a held key. The
// table's ports are numbered in the order they stand, and that number is the row, so the first
// eight must stay in row order with the cursor row ninth. coupe_keyboard_r combines the chosen
// rows into one byte and keeps no state; coupe_port_r then takes bits 0-4 of it for port 0xFE and
// bits 5-7 for port 0xF9, where the interrupt status fills the rest.
constexpr int KEY_ROWS = 8, CURSOR_ROW = 8;

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "SHIFT", KEYCODE_LSHIFT),
    port_key(0x02, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x04, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x08, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x20, "F1", KEYCODE_F1),
    port_key(0x40, "F2", KEYCODE_F2),
    port_key(0x80, "F3", KEYCODE_F3),

    port_start(ACTIVE_LOW),
    port_key(0x01, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x02, "S", KEYCODE_S, 's', 'S'),
    port_key(0x04, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x20, "F4", KEYCODE_F4),
    port_key(0x40, "F5", KEYCODE_F5),
    port_key(0x80, "F6", KEYCODE_F6),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x02, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "F7", KEYCODE_F7),
    port_key(0x40, "F8", KEYCODE_F8),
    port_key(0x80, "F9", KEYCODE_F9),

    port_start(ACTIVE_LOW),
    port_key(0x01, "1", KEYCODE_1, '1'),
    port_key(0x02, "2", KEYCODE_2, '2'),
    port_key(0x04, "3", KEYCODE_3, '3'),
    port_key(0x08, "4", KEYCODE_4, '4'),
    port_key(0x10, "5", KEYCODE_5, '5'),
    port_key(0x20, "ESC", KEYCODE_ESC, 0x1B),
    port_key(0x40, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x80, "CAPS LOCK", KEYCODE_CAPSLOCK),

    port_start(ACTIVE_LOW),
    port_key(0x01, "0", KEYCODE_0, '0'),
    port_key(0x02, "9", KEYCODE_9, '9'),
    port_key(0x04, "8", KEYCODE_8, '8'),
    port_key(0x08, "7", KEYCODE_7, '7'),
    port_key(0x10, "6", KEYCODE_6, '6'),
    port_key(0x20, "-", KEYCODE_MINUS, '-'),
    port_key(0x40, "+", KEYCODE_EQUALS, '+'),
    port_key(0x80, "BACKSPACE", KEYCODE_BACKSPACE, 0x08),

    port_start(ACTIVE_LOW),
    port_key(0x01, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x08, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x20, "=", KEYCODE_OPENBRACE, '='),
    port_key(0x40, "\"", KEYCODE_CLOSEBRACE, '"'),
    port_key(0x80, "F0", KEYCODE_F10),

    port_start(ACTIVE_LOW),
    port_key(0x01, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x04, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x08, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x10, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x20, ";", KEYCODE_COLON, ';'),
    port_key(0x40, ":", KEYCODE_QUOTE, ':'),
    port_key(0x80, "EDIT", KEYCODE_RALT),

    port_start(ACTIVE_LOW),
    port_key(0x01, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x02, "SYMBOL", KEYCODE_LCONTROL),
    port_key(0x04, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x08, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x10, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x20, ",", KEYCODE_COMMA, ','),
    port_key(0x40, ".", KEYCODE_STOP, '.'),
    port_key(0x80, "INV", KEYCODE_SLASH),

    port_start(ACTIVE_LOW),
    port_key(0x01, "CTRL", KEYCODE_LALT),
    port_key(0x02, "UP", KEYCODE_UP),
    port_key(0x04, "DOWN", KEYCODE_DOWN),
    port_key(0x08, "LEFT", KEYCODE_LEFT),
    port_key(0x10, "RIGHT", KEYCODE_RIGHT),
    port_unused(0xE0),
};
// clang-format on

} // namespace

// Gives the table external linkage through its declaration in coupe.h, while the array and its
// length stay private here.
const std::span<const PortDefinitionEntry> controls = ports;

// With Z held, rows = 0xFE picks row 0 and gives 0xFD.
u8 coupe_keyboard_r(u8 rows) {
    // All ones would select no row in the loop below, so this case must come first for the cursor
    // keys to be seen. Setting bits 5-7 makes the row's three unused places read as released.
    if (rows == 0xFF) return u8(readinputport(CURSOR_ROW) | 0xE0);
    // All released, the neutral value for the AND below, which can only clear bits.
    u8 keys = 0xFF;
    // The shift binds tighter than the &, so this tests one bit of the mask. Several rows may be
    // chosen at once: rows = 0xFC with Z and A held joins 0xFD and 0xFE into 0xFC, and a guest
    // cannot tell which row a cleared bit came from.
    for (int row = 0; row < KEY_ROWS; ++row)
        if (!(rows & 1 << row)) keys &= u8(readinputport(row));
    return keys;
}

} // namespace coupe
