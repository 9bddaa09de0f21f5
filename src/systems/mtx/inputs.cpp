// The MTX 512's keyboard: eight rows, each driven by a 0 in the sense byte, read eight keys at a time through port 5
// and two more through port 6, beside the two country switches.
#include "input/ports.h"
#include "systems/mtx/mtx.h"

namespace mtx {
namespace {

// These are positions of the port_start blocks in the table below, counted from 0: blocks 0-7 are
// the rows, 8 and 9 hold the extra keys and 10 the country switches. A block added or moved in the
// table shifts these numbers, and with them what both read handlers return.
constexpr int KEY_ROWS = 8, EXTRA_LOW = 8, EXTRA_HIGH = 9, COUNTRY = 10;

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x02, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x04, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x08, "7 '", KEYCODE_7, '7', '\''),
    port_key(0x10, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x20, "- =", KEYCODE_MINUS, '-', '='),
    port_key(0x40, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x80, "NUMERICPAD7 PAGE )", KEYCODE_7_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "ESCAPE", KEYCODE_ESC, 0x1B),
    port_key(0x02, "2 \"", KEYCODE_2, '2', '"'),
    port_key(0x04, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x08, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x10, "8 (", KEYCODE_8, '8', '('),
    port_key(0x20, "0 0", KEYCODE_0, '0'),
    port_key(0x40, "^ ~", KEYCODE_EQUALS, '^', '~'),
    port_key(0x80, "NUMERICPAD8 EOL", KEYCODE_8_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "CTRL", KEYCODE_LCONTROL),
    port_key(0x02, "w W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "r R", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "y Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x10, "i I", KEYCODE_I, 'i', 'I'),
    port_key(0x20, "p P", KEYCODE_P, 'p', 'P'),
    port_key(0x40, "[ {", KEYCODE_CLOSEBRACE, '[', '{'),
    port_key(0x80, "NUMERICPAD5 CURSORUP", KEYCODE_5_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "q Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x02, "e E", KEYCODE_E, 'e', 'E'),
    port_key(0x04, "t T", KEYCODE_T, 't', 'T'),
    port_key(0x08, "u U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "o O", KEYCODE_O, 'o', 'O'),
    port_key(0x20, "@ `", KEYCODE_OPENBRACE, '@', '`'),
    port_key(0x40, "LINEFEED", KEYCODE_DOWN),
    port_key(0x80, "NUMERICPAD1 CURSORLEFT", KEYCODE_1_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "ALPHALOCK", KEYCODE_CAPSLOCK),
    port_key(0x02, "s S", KEYCODE_S, 's', 'S'),
    port_key(0x04, "f F", KEYCODE_F, 'f', 'F'),
    port_key(0x08, "h H", KEYCODE_H, 'h', 'H'),
    port_key(0x10, "k K", KEYCODE_K, 'k', 'K'),
    port_key(0x20, "; +", KEYCODE_COLON, ';', '+'),
    port_key(0x40, "] }", KEYCODE_BACKSLASH2, ']', '}'),
    port_key(0x80, "NUMERICPAD3 CURSORRIGHT", KEYCODE_3_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "a A", KEYCODE_A, 'a', 'A'),
    port_key(0x02, "d D", KEYCODE_D, 'd', 'D'),
    port_key(0x04, "g G", KEYCODE_G, 'g', 'G'),
    port_key(0x08, "j J", KEYCODE_J, 'j', 'J'),
    port_key(0x10, "l L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, ": *", KEYCODE_QUOTE, ':', '*'),
    port_key(0x40, "ENTER", KEYCODE_ENTER, '\n'),
    port_key(0x80, "NUMERICPAD2 HOME", KEYCODE_2_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "LEFTSHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "x X", KEYCODE_X, 'x', 'X'),
    port_key(0x04, "v V", KEYCODE_V, 'v', 'V'),
    port_key(0x08, "n N", KEYCODE_N, 'n', 'N'),
    port_key(0x10, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x40, "RIGHTSHIFT", KEYCODE_RSHIFT),
    port_key(0x80, "NUMERICPAD(.) CURSORDOWN", KEYCODE_DEL_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "z Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x02, "c C", KEYCODE_C, 'c', 'C'),
    port_key(0x04, "b B", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "m M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, "(.) >", KEYCODE_STOP, '.', '>'),
    port_key(0x20, "_ _", KEYCODE_MINUS_PAD, '_'),
    port_key(0x40, "NUMERICPAD0 INS", KEYCODE_0_PAD),
    port_key(0x80, "NUMERICPADENTER CLS", KEYCODE_ENTER_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "NUMERICPAD9 BRK", KEYCODE_9_PAD),
    port_key(0x02, "F1", KEYCODE_F1),
    port_key(0x04, "BS", KEYCODE_BACKSPACE, 8),
    port_key(0x08, "F5", KEYCODE_F5),
    port_key(0x10, "NUMERICPAD4 TAB", KEYCODE_4_PAD),
    port_key(0x20, "F2", KEYCODE_F2),
    port_key(0x40, "NUMERICPAD6 DEL", KEYCODE_6_PAD),
    port_key(0x80, "F6", KEYCODE_F6),

    port_start(ACTIVE_LOW),
    port_key(0x01, "(none)", CODE_NONE),
    port_key(0x02, "F7", KEYCODE_F7),
    port_key(0x04, "(none)", CODE_NONE),
    port_key(0x08, "F3", KEYCODE_F3),
    port_key(0x10, "(none)", CODE_NONE),
    port_key(0x20, "F8", KEYCODE_F8),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x80, "F4", KEYCODE_F4),

    port_start(ACTIVE_LOW),
    config_switch(0x01, 0x00, "Country Code Switch 0"),
    config_setting(0x01, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x02, 0x00, "Country Code Switch 1"),
    config_setting(0x02, "Off"),
    config_setting(0x00, "On"),
    port_unused(0xFC),
};
// clang-format on

/// The row whose line alone the sense byte drives low, or -1.
int driven_row() {
    // The whole byte is compared, so a row counts only if its bit is the single 0: 0xFE is row 0,
    // 0xF7 row 3 and 0x7F row 7. The cast is needed because ~ works on an int, whose high bits
    // would all be set and never equal a byte.
    for (int row = 0; row < KEY_ROWS; ++row)
        if (mtx_state.key_sense == u8(~(1 << row))) return row;
    // Reached with two or more lines low, such as 0xFC, and with none low, as with the 0xFF that
    // key_sense holds after a reset.
    return -1;
}

} // namespace

// The header declares this extern, which lets the driver record in models.cpp use a table that is
// otherwise private to this file.
const std::span<const PortDefinitionEntry> controls = ports;

// The byte is only stored. The row is worked out anew at each read, so one write serves the reads
// of both port 5 and port 6 that follow.
void mtx_sense_w(Offset, u8 data) { mtx_state.key_sense = data; }

u8 mtx_key_lo_r(Offset) {
    // The row doubles as the number of the input port, so -1 must be caught before readinputport.
    // With 0xFB in the sense byte the row is 2, and holding W clears bit 1, giving 0xFD; with no
    // key held the row reads 0xFF.
    const int row = driven_row();
    return row < 0 ? 0 : u8(readinputport(row));
}

/// Two more keys of the driven row, under the country switches in bits 2-3.
u8 mtx_key_hi_r(Offset) {
    // The two switch bits move up to bits 2-3, the unused bits above them are pushed out or
    // covered by 0xF0, and bits 0-1 are left 0 for the keys. With both switches at their default,
    // On, this is 0xF0; with both Off it is 0xFC.
    const u8 switches = u8(readinputport(COUNTRY) << 2 | 0xF0);
    const int row = driven_row();
    // Without a single driven row the switches can still be read, with both key bits 0.
    if (row < 0) return switches;
    // Each extra port holds two bits for each of four rows: rows 0-3 are in the first and rows 4-7
    // in the second.
    const u8 extra = u8(readinputport(row < 4 ? EXTRA_LOW : EXTRA_HIGH));
    // The remainder picks the pair within the port. Row 5 takes port 9 shifted by 5 % 4 * 2 = 2,
    // so its pair is bits 2 and 3, an empty place and F3. With F3 held the port reads 0xF7, the
    // pair is 1, and with the default switches the result is 0xF1.
    return switches | (extra >> (row % 4 * 2) & 3);
}

} // namespace mtx
