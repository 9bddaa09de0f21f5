// The keypads: a port for each line, a bit for each group that the firmware selects through port 1.
#include "systems/ti85/machine.h"

namespace ti85 {
namespace {

// Lists the keys of two calculators, with the host key that stands for each, and publishes both
// lists as spans. Each port_start opens the next port and the entries after it belong to that
// port, so a port's number comes only from its place in the list. Ports 0 to 7 hold the key matrix
// and port 8 the ON key alone. A mask names the same group in every matrix port: 0x01 covers Down,
// Left, Right and Up in ports 0 to 3. A mask left out, such as 0x20 in port 0, is a position
// without a key.
constexpr PortDefinitionEntry ti81_keys[] = {
    port_start(),
    port_key(0x01, "Down", KEYCODE_DOWN),
    port_key(0x02, "ENTER", KEYCODE_ENTER),
    port_key(0x04, "(-)", KEYCODE_M),
    port_key(0x08, ".", KEYCODE_STOP),
    port_key(0x10, "0", KEYCODE_0),
    port_key(0x40, "GRAPH", KEYCODE_F5),

    port_start(),
    port_key(0x01, "Left", KEYCODE_LEFT),
    port_key(0x02, "+", KEYCODE_EQUALS),
    port_key(0x04, "3", KEYCODE_3),
    port_key(0x08, "2", KEYCODE_2),
    port_key(0x10, "1", KEYCODE_1),
    port_key(0x20, "STORE", KEYCODE_TAB),
    port_key(0x40, "TRACE", KEYCODE_F4),

    port_start(),
    port_key(0x01, "Right", KEYCODE_RIGHT),
    port_key(0x02, "-", KEYCODE_MINUS),
    port_key(0x04, "6", KEYCODE_6),
    port_key(0x08, "5", KEYCODE_5),
    port_key(0x10, "4", KEYCODE_4),
    port_key(0x20, "LN", KEYCODE_BACKSLASH),
    port_key(0x40, "ZOOM", KEYCODE_F3),

    port_start(),
    port_key(0x01, "Up", KEYCODE_UP),
    port_key(0x02, "*", KEYCODE_L),
    port_key(0x04, "9", KEYCODE_9),
    port_key(0x08, "8", KEYCODE_8),
    port_key(0x10, "7", KEYCODE_7),
    port_key(0x20, "LOG", KEYCODE_QUOTE),
    port_key(0x40, "RANGE", KEYCODE_F2),

    port_start(),
    port_key(0x02, "/", KEYCODE_SLASH),
    port_key(0x04, ")", KEYCODE_CLOSEBRACE),
    port_key(0x08, "(", KEYCODE_OPENBRACE),
    port_key(0x10, "EE", KEYCODE_END),
    port_key(0x20, "x^2", KEYCODE_COLON),
    port_key(0x40, "Y=", KEYCODE_F1),

    port_start(),
    port_key(0x02, "^", KEYCODE_P),
    port_key(0x04, "TAN", KEYCODE_PGUP),
    port_key(0x08, "COS", KEYCODE_HOME),
    port_key(0x10, "SIN", KEYCODE_INSERT),
    port_key(0x20, "x^-1", KEYCODE_COMMA),
    port_key(0x40, "2nd", KEYCODE_LALT),

    port_start(),
    port_key(0x02, "CLEAR", KEYCODE_PGDN),
    port_key(0x04, "VARS", KEYCODE_F9),
    port_key(0x08, "PRGM", KEYCODE_F8),
    port_key(0x10, "MATRX", KEYCODE_F7),
    port_key(0x20, "MATH", KEYCODE_F6),
    port_key(0x40, "INS", KEYCODE_TILDE),

    port_start(),
    port_key(0x08, "MODE", KEYCODE_ESC),
    port_key(0x10, "X|T", KEYCODE_X),
    port_key(0x20, "ALPHA", KEYCODE_CAPSLOCK),
    port_key(0x40, "DEL", KEYCODE_DEL),

    port_start(),
    port_key(0x01, "ON/OFF", KEYCODE_Q),
};

// Shares the matrix layout of the list above, but many functions sit elsewhere: LN moves from port
// 2 to port 4, LOG from port 3 to port 5 and x^2 from port 4 to port 3, each still on 0x20. The
// host key follows the function where both models have it, while Escape serves MODE there and EXIT
// here. Ports 9 and 10 are no part of the keypad; each carries one request to the emulator on bit
// 0x01. A port inserted earlier in the list would renumber them and the ON key.
constexpr PortDefinitionEntry ti85_keys[] = {
    port_start(),
    port_key(0x01, "Down", KEYCODE_DOWN),
    port_key(0x02, "ENTER", KEYCODE_ENTER),
    port_key(0x04, "(-)", KEYCODE_M),
    port_key(0x08, ".", KEYCODE_STOP),
    port_key(0x10, "0", KEYCODE_0),
    port_key(0x40, "F5", KEYCODE_F5),

    port_start(),
    port_key(0x01, "Left", KEYCODE_LEFT),
    port_key(0x02, "+", KEYCODE_EQUALS),
    port_key(0x04, "3", KEYCODE_3),
    port_key(0x08, "2", KEYCODE_2),
    port_key(0x10, "1", KEYCODE_1),
    port_key(0x20, "STORE", KEYCODE_TAB),
    port_key(0x40, "F4", KEYCODE_F4),

    port_start(),
    port_key(0x01, "Right", KEYCODE_RIGHT),
    port_key(0x02, "-", KEYCODE_MINUS),
    port_key(0x04, "6", KEYCODE_6),
    port_key(0x08, "5", KEYCODE_5),
    port_key(0x10, "4", KEYCODE_4),
    port_key(0x20, ",", KEYCODE_COMMA),
    port_key(0x40, "F3", KEYCODE_F3),

    port_start(),
    port_key(0x01, "Up", KEYCODE_UP),
    port_key(0x02, "*", KEYCODE_L),
    port_key(0x04, "9", KEYCODE_9),
    port_key(0x08, "8", KEYCODE_8),
    port_key(0x10, "7", KEYCODE_7),
    port_key(0x20, "x^2", KEYCODE_COLON),
    port_key(0x40, "F2", KEYCODE_F2),

    port_start(),
    port_key(0x02, "/", KEYCODE_SLASH),
    port_key(0x04, ")", KEYCODE_CLOSEBRACE),
    port_key(0x08, "(", KEYCODE_OPENBRACE),
    port_key(0x10, "EE", KEYCODE_END),
    port_key(0x20, "LN", KEYCODE_BACKSLASH),
    port_key(0x40, "F1", KEYCODE_F1),

    port_start(),
    port_key(0x02, "^", KEYCODE_P),
    port_key(0x04, "TAN", KEYCODE_PGUP),
    port_key(0x08, "COS", KEYCODE_HOME),
    port_key(0x10, "SIN", KEYCODE_INSERT),
    port_key(0x20, "LOG", KEYCODE_QUOTE),
    port_key(0x40, "2nd", KEYCODE_LALT),

    port_start(),
    port_key(0x02, "CLEAR", KEYCODE_PGDN),
    port_key(0x04, "CUSTOM", KEYCODE_F9),
    port_key(0x08, "PRGM", KEYCODE_F8),
    port_key(0x10, "STAT", KEYCODE_F7),
    port_key(0x20, "GRAPH", KEYCODE_F6),
    port_key(0x40, "EXIT", KEYCODE_ESC),

    port_start(),
    port_key(0x08, "DEL", KEYCODE_DEL),
    port_key(0x10, "x-VAR", KEYCODE_LCONTROL),
    port_key(0x20, "ALPHA", KEYCODE_CAPSLOCK),
    port_key(0x40, "MORE", KEYCODE_TILDE),

    port_start(),
    port_key(0x01, "ON/OFF", KEYCODE_Q),

    port_start(),
    port_key(0x01, "Receive data", KEYCODE_R),

    port_start(),
    port_key(0x01, "Screen dump request", KEYCODE_S),
};

} // namespace

// The arrays are private to this file, so other code reaches them through these spans, which carry
// the lengths too. They copy nothing and stay valid because the arrays live as long as the
// program. With constinit they are set at compile time, so a static initialiser elsewhere cannot
// find them still empty.
constinit const std::span<const PortDefinitionEntry> ti81_keypad = ti81_keys, ti85_keypad = ti85_keys;

} // namespace ti85
