// The CBM-II's keyboard: 6 rows of 16 lines on TPI 1, the typewriter keys, ten function keys, the cursor and edit
// keys and a numeric pad; and the settings, whose hidden bits tell the firmware the model.
#include "input/ports.h"
#include "systems/cbmb/cbmb.h"

namespace cbmb {
namespace {

// Turns the host keys that are down into two bytes for each keyboard row, which the main board's
// TPI 1 routines then put on its lines. The port tables hold six ports of keys and one of
// settings; the matrix says which port bits close the contact at each row and line, and
// cbmb_keyboard_rows walks it to build one snapshot. Each key therefore stands in two tables that
// must agree: its port number comes from its place in the joined table and its bit from its mask,
// and the matrix names both.
constexpr PortDefinitionEntry key_rows_0_to_3[] = {
    port_start(),
    port_key(0x8000, "ESC", KEYCODE_ESC),
    port_key(0x4000, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x2000, "2 At-Sign", KEYCODE_2, '2', '@'),
    port_key(0x1000, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x0800, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x0400, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x0200, "6 Arrow-Up", KEYCODE_6, '6', '^'),
    port_key(0x0100, "7 &", KEYCODE_7, '7', '&'),
    port_key(0x0080, "8 *", KEYCODE_8, '8', '*'),
    port_key(0x0040, "9 (", KEYCODE_9, '9', '('),
    port_key(0x0020, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x0010, "-", KEYCODE_MINUS, '-'),
    port_key(0x0008, "= +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x0004, "Arrow-Left Pound", KEYCODE_TILDE),
    port_key(0x0002, "DEL INS", KEYCODE_BACKSPACE, '\b'),
    port_key(0x0001, "TAB", KEYCODE_TAB, '\t'),

    port_start(),
    port_key(0x8000, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x4000, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x2000, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x1000, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x0800, "T", KEYCODE_T, 't', 'T'),
    port_key(0x0400, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x0200, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x0100, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x0080, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x0040, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x0020, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x0010, "]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x0008, "RETURN", KEYCODE_ENTER, '\r'),
    // A toggle key, as every Commodore's shift lock here: its two states are not named "Off" and "On" anywhere, as
    // no toggle key's are.
    port_key(0x0004, "(shift)SHIFT-LOCK (switch)", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x0002, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x0001, "S", KEYCODE_S, 's', 'S'),

    port_start(),
    port_key(0x8000, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x4000, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x2000, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x1000, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x0800, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x0400, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x0200, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x0100, "; :", KEYCODE_COLON, ';', ':'),
    port_key(0x0080, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x0040, "PI", KEYCODE_BACKSLASH),
    port_key(0x0020, "(shift)Left-Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x0010, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x0008, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x0004, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x0002, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x0001, "B", KEYCODE_B, 'b', 'B'),

    port_start(),
    port_key(0x8000, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x4000, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x2000, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x1000, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0800, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0400, "(shift)Right-Shift", KEYCODE_RSHIFT),
    port_key(0x0200, "CBM", KEYCODE_RALT),
    port_key(0x0100, "CTRL", KEYCODE_RCONTROL),
    port_key(0x0080, "Space", KEYCODE_SPACE, ' '),
    port_key(0x0040, "f1", KEYCODE_F1),
    port_key(0x0020, "f2", KEYCODE_F2),
    port_key(0x0010, "f3", KEYCODE_F3),
    port_key(0x0008, "f4", KEYCODE_F4),
    port_key(0x0004, "f5", KEYCODE_F5),
    port_key(0x0002, "f6", KEYCODE_F6),
    port_key(0x0001, "f7", KEYCODE_F7),
};

/// The 620's keyboard names two of the edit keys otherwise; they sit where the others' do.
consteval std::array<PortDefinitionEntry, 17> key_row_4(bool cbm620) {
    // The port start and sixteen keys fill the 17 entries, one key for each bit of port 4. Bit
    // 0x0080 is on the host's Home and 0x0040 on Page Up whichever label they carry, so one matrix
    // serves both namings.
    return {
        port_start(),
        port_key(0x8000, "f8", KEYCODE_F8),
        port_key(0x4000, "f9", KEYCODE_F9),
        port_key(0x2000, "f10", KEYCODE_F10),
        port_key(0x1000, "CRSR Down", KEYCODE_DOWN),
        port_key(0x0800, "CRSR Up", KEYCODE_UP),
        port_key(0x0400, "CRSR Left", KEYCODE_LEFT),
        port_key(0x0200, "CRSR Right", KEYCODE_RIGHT),
        port_key(0x0100, "HOME CLR", KEYCODE_INSERT),
        cbm620 ? port_key(0x0080, "GRAPH NORM", KEYCODE_HOME) : port_key(0x0080, "RVS OFF", KEYCODE_HOME),
        cbm620 ? port_key(0x0040, "ASCII DIN", KEYCODE_PGUP) : port_key(0x0040, "GRAPH NORM", KEYCODE_PGUP),
        port_key(0x0020, "STOP RUN", KEYCODE_DEL),
        port_key(0x0010, "NUM ?", KEYCODE_END),
        port_key(0x0008, "NUM CE", KEYCODE_PGDN),
        port_key(0x0004, "NUM *", KEYCODE_ASTERISK),
        port_key(0x0002, "NUM /", KEYCODE_SLASH_PAD),
        port_key(0x0001, "NUM 7", KEYCODE_7_PAD),
    };
}

// Fourteen keys take bits 15 down to 2 of port 5, and the matrix names no lower bit of this port;
// the last entry accounts for the two left over.
constexpr PortDefinitionEntry key_row_5[] = {
    port_start(),
    port_key(0x8000, "NUM 8", KEYCODE_8_PAD),
    port_key(0x4000, "NUM 9", KEYCODE_9_PAD),
    port_key(0x2000, "NUM -", KEYCODE_MINUS_PAD),
    port_key(0x1000, "NUM 4", KEYCODE_4_PAD),
    port_key(0x0800, "NUM 5", KEYCODE_5_PAD),
    port_key(0x0400, "NUM 6", KEYCODE_6_PAD),
    port_key(0x0200, "NUM +", KEYCODE_PLUS_PAD),
    port_key(0x0100, "NUM 1", KEYCODE_1_PAD),
    port_key(0x0080, "NUM 2", KEYCODE_2_PAD),
    port_key(0x0040, "NUM 3", KEYCODE_3_PAD),
    port_key(0x0020, "NUM Enter", KEYCODE_ENTER_PAD),
    port_key(0x0010, "NUM 0", KEYCODE_0_PAD),
    port_key(0x0008, "NUM .", KEYCODE_DEL_PAD),
    port_key(0x0004, "NUM 00", KEYCODE_NUMLOCK),
    port_unused(0x0003),
};

/// The "Quickload" key, which programs do not need (they load through the quickload device), and the model's bits.
consteval std::array<PortDefinitionEntry, 3> settings(u16 model) {
    // The matrix names ports 0 to 5 only, so the Quickload key never shows up as a key of the
    // emulated keyboard. The model bits 0x0100 and 0x0200 lie within the 0x7FFF that no key uses,
    // and tpi1_in_c reads them from there.
    return {port_start(model), port_key(0x8000, "Quickload", KEYCODE_F8), port_unused(0x7FFF)};
}

// The order of joining numbers the ports: 0 to 3 from the first table, then 4 and 5. The matrix
// and SHIFT_LOCK_PORT rely on those numbers, so a port put in ahead of these would shift them all.
constexpr auto keys = join(key_rows_0_to_3, key_row_4(false), key_row_5);
constexpr auto keys_620 = join(key_rows_0_to_3, key_row_4(true), key_row_5);
// The settings go last so that they become port 6, where SETTINGS_PORT looks. A set model bit
// leaves its line of TPI 1's port C high and a clear one pulls it low: a 610 reads bit 6 high and
// bit 7 low.
constexpr auto cbm610 = join(keys, settings(MODEL_BIT_6));
// With neither model bit set, the firmware reads bits 6 and 7 both low.
constexpr auto cbm620 = join(keys_620, settings(0));
// The reverse of the 610: bit 7 reads high and bit 6 low.
constexpr auto cbm700 = join(keys, settings(MODEL_BIT_7));
// The 0 does not reach the firmware as a model: tpi1_in_c skips these bits on a P500, which leaves
// both lines high.
constexpr auto cbm500 = join(keys, settings(0));

// ---- The matrix: for each row, lines A0-A7 and then B0-B7, the keys of each position.

struct Contact {
    // 0 is a real port, the one with the digits, so an empty contact is told by its mask and not
    // by this number.
    u8 port = 0;
    u16 mask = 0; ///< 0 for none
};
using Position = std::array<Contact, 3>;
using Row = std::array<Position, 16>;

// All three masks are 0, so down() answers false before it reads any port. Places without a key,
// such as row 3 at B0, keep their bit at 0.
constexpr Position NONE = {};
// Takes a bit number where the port tables give masks: key(4, 14) is mask 0x4000 of port 4, which
// is f9, at row 0 and line A0. The other two contacts stay empty. The position at row 4, B0 is
// written out in full instead, because shift lock and both shift keys close it.
constexpr Position key(int port, int bit) { return {{{u8(port), u16(1 << bit)}}}; }

// clang-format off
constexpr std::array<Row, 6> matrix = {{
    {key(4, 14), key(4, 13), key(4, 12), key(4, 11), key(4, 8), key(4, 7), key(4, 6), key(4, 5),
     key(3, 6), key(3, 5), key(3, 4), key(3, 3), key(3, 2), key(3, 1), key(3, 0), key(4, 15)},
    {key(0, 6), key(0, 5), key(0, 3), key(4, 10), key(4, 4), key(4, 3), key(4, 2), key(4, 1),
     key(0, 15), key(0, 14), key(0, 13), key(0, 12), key(0, 11), key(0, 10), key(0, 8), key(0, 7)},
    {key(1, 7), key(0, 4), key(0, 2), key(4, 9), key(4, 0), key(5, 15), key(5, 14), key(5, 13),
     key(0, 0), key(1, 15), key(1, 14), key(1, 13), key(1, 12), key(0, 9), key(1, 9), key(1, 8)},
    {key(2, 9), key(1, 6), key(1, 4), key(0, 1), key(5, 12), key(5, 11), key(5, 10), key(5, 9),
     NONE, key(1, 1), key(1, 0), key(2, 15), key(1, 11), key(1, 10), key(2, 11), key(2, 10)},
    {key(2, 8), key(1, 5), key(1, 3), key(3, 9), key(5, 8), key(5, 7), key(5, 6), key(5, 5),
     {{{1, 0x0004}, {2, 0x0020}, {3, 0x0400}}}, key(2, 4), key(2, 3), key(2, 14), key(2, 13), key(2, 12), key(3, 14), key(3, 13)},
    {key(3, 11), key(2, 7), key(2, 6), NONE, key(5, 4), key(5, 3), key(5, 2), NONE,
     key(3, 8), NONE, key(2, 2), key(2, 1), key(2, 0), key(3, 15), key(3, 7), key(3, 12)},
}};
// clang-format on

bool down(const Contact& contact) { return contact.mask && (readinputport(contact.port) & contact.mask); }

} // namespace

// Initialised at compile time, so that the driver records in models.cpp, which copy these spans
// while the program starts, cannot find them still empty. The spans own nothing; they view the
// constant arrays above.
constinit const InputPorts cbm610_ports = cbm610, cbm620_ports = cbm620, cbm700_ports = cbm700, cbm500_ports = cbm500;

KeyRows cbmb_keyboard_rows() {
    // The members start at zero, which means no key down; the loop only ever adds bits.
    KeyRows rows;
    // The row index is also the bit of TPI 1's port C that selects the row, so the order of the
    // matrix rows is part of the wiring.
    for (int row = 0; row < 6; ++row)
        for (int line = 0; line < 16; ++line)
            for (const Contact& contact : matrix[row][line])
                if (down(contact)) (line < 8 ? rows.a : rows.b)[row] |= u8(1 << (line & 7));
    // A 1 still means down here; the active-low levels that the chip sees are made by
    // selected_lines and tpi1_in_c.
    return rows;
}

} // namespace cbmb
