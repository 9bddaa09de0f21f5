// The Microtan 65's keyboard: nine rows of eight keys that the machine scans once a frame, turning a key that goes down
// into its ASCII code by the shift, control and caps lock keys held, and repeating a held key.
#include "core/interrupts.h"
#include "input/ports.h"
#include "systems/microtan/microtan.h"
#include "ui/user_interface.h"
#include "video/screen.h"

#include <array>
#include <bit>

namespace microtan {
namespace {

// Row n is read from input port n + 1, port 0 being the memory setting. The code tables use the
// same numbering, so a key moved in the port list must move in them as well.
constexpr int KEY_ROWS = 9;
// Both count frames. A held key is raised again 30 frames after the press, half a second at 60
// frames a second. Later repeats come 5 frames apart, not 4, because one frame goes by in loading
// the countdown before it starts to fall.
constexpr int FIRST_DELAY = 30, REPEAT_DELAY = 4;

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(),
    config_switch(0x03, 0x00, "Memory size"),
    config_setting(0x00, "1K"),
    config_setting(0x01, "1K + 7K TANEX"),
    config_setting(0x02, "1K + 7K TANEX + 40K TANRAM"),

    port_start(),
    port_key(0x01, "ESC", KEYCODE_ESC, 0x1B),
    port_key(0x02, "1  !", KEYCODE_1, '1', '!'),
    port_key(0x04, "2  \"", KEYCODE_2, '2', '@'),
    port_key(0x08, "3  #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "5  %", KEYCODE_5, '5', '%'),
    port_key(0x40, "6  &", KEYCODE_6, '6', '^'),
    port_key(0x80, "7  '", KEYCODE_7, '7', '&'),

    port_start(),
    port_key(0x01, "8  *", KEYCODE_8, '8', '*'),
    port_key(0x02, "9  (", KEYCODE_9, '9', '('),
    port_key(0x04, "0  )", KEYCODE_0, '0', ')'),
    port_key(0x08, "-  _", KEYCODE_MINUS, '-', '_'),
    port_key(0x10, "=  +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x20, "`  ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x40, "BACK SPACE", KEYCODE_BACKSPACE, 8),
    port_key(0x80, "TAB", KEYCODE_TAB, '\t'),

    port_start(),
    port_key(0x01, "q  Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x02, "w  W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "e  E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "r  R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "t  T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "y  Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x40, "u  U", KEYCODE_U, 'u', 'U'),
    port_key(0x80, "i  I", KEYCODE_I, 'i', 'I'),

    port_start(),
    port_key(0x01, "o  O", KEYCODE_O, 'o', 'O'),
    port_key(0x02, "p  P", KEYCODE_P, 'p', 'P'),
    port_key(0x04, "[  {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x08, "]  }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x10, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x20, "DEL", KEYCODE_DEL),
    port_key(0x40, "CTRL", KEYCODE_LCONTROL),
    port_key(0x80, "CAPS LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE).resting(0x80),

    port_start(),
    port_key(0x01, "a  A", KEYCODE_A, 'a', 'A'),
    port_key(0x02, "s  S", KEYCODE_S, 's', 'S'),
    port_key(0x04, "d  D", KEYCODE_D, 'd', 'D'),
    port_key(0x08, "f  F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "g  G", KEYCODE_G, 'g', 'G'),
    port_key(0x20, "h  H", KEYCODE_H, 'h', 'H'),
    port_key(0x40, "j  J", KEYCODE_J, 'j', 'J'),
    port_key(0x80, "k  K", KEYCODE_K, 'k', 'K'),

    port_start(),
    port_key(0x01, "l  L", KEYCODE_L, 'l', 'L'),
    port_key(0x02, ";  :", KEYCODE_COLON, ';', ':'),
    port_key(0x04, "'  \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x08, "\\  |", KEYCODE_ASTERISK, '\\', '|'),
    port_key(0x10, "SHIFT (L)", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x20, "z  Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x40, "x  X", KEYCODE_X, 'x', 'X'),
    port_key(0x80, "c  C", KEYCODE_C, 'c', 'C'),

    port_start(),
    port_key(0x01, "v  V", KEYCODE_V, 'v', 'V'),
    port_key(0x02, "b  B", KEYCODE_B, 'b', 'B'),
    port_key(0x04, "n  N", KEYCODE_N, 'n', 'N'),
    port_key(0x08, "m  M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, ",  <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, ".  >", KEYCODE_STOP, '.', '>'),
    port_key(0x40, "/  ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, "SHIFT (R)", KEYCODE_RSHIFT),

    port_start(),
    port_key(0x01, "LINE FEED", CODE_NONE),
    port_key(0x02, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x04, "- (KP)", KEYCODE_MINUS_PAD),
    port_key(0x08, ", (KP)", KEYCODE_PLUS_PAD),
    port_key(0x10, "ENTER (KP)", KEYCODE_ENTER_PAD),
    port_key(0x20, ". (KP)", KEYCODE_DEL_PAD),
    port_key(0x40, "0 (KP)", KEYCODE_0_PAD),
    port_key(0x80, "1 (KP)", KEYCODE_1_PAD),

    port_start(),
    port_key(0x01, "2 (KP)", KEYCODE_2_PAD),
    port_key(0x02, "3 (KP)", KEYCODE_3_PAD),
    port_key(0x04, "4 (KP)", KEYCODE_4_PAD),
    port_key(0x08, "5 (KP)", KEYCODE_5_PAD),
    port_key(0x10, "6 (KP)", KEYCODE_6_PAD),
    port_key(0x20, "7 (KP)", KEYCODE_7_PAD),
    port_key(0x40, "8 (KP)", KEYCODE_8_PAD),
    port_key(0x80, "9 (KP)", KEYCODE_9_PAD),

    port_start(ACTIVE_LOW),
    port_bit(0x01, START1),
    port_bit(0x02, START2),
    port_bit(0x04, P1_BUTTON1),
    port_bit(0x08, P1_BUTTON2),
    port_bit(0x10, P1_JOYSTICK_LEFT),
    port_bit(0x20, P1_JOYSTICK_UP),
    port_bit(0x40, P1_JOYSTICK_RIGHT),
    port_bit(0x80, P1_JOYSTICK_DOWN),
};

using Rows = std::array<std::array<u8, 8>, KEY_ROWS>;

// Indexed by row, then by bit number: RETURN, mask 0x10 in row 3, is PLAIN[3][4], 0x0d. A 0 marks
// a key that gives no code of its own, such as shift or control.
constexpr Rows PLAIN = {{
    {0x1b, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37},
    {0x38, 0x39, 0x30, 0x2d, 0x3d, 0x60, 0x7f, 0x09},
    {0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69},
    {0x6f, 0x70, 0x5b, 0x5d, 0x0d, 0x7f, 0x00, 0x00},
    {0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6a, 0x6b},
    {0x6c, 0x3b, 0x27, 0x5c, 0x00, 0x7a, 0x78, 0x63},
    {0x76, 0x62, 0x6e, 0x6d, 0x2c, 0x2e, 0x2f, 0x00},
    {0x0a, 0x20, 0x2d, 0x2c, 0x0d, 0x2e, 0x30, 0x31},
    {0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39},
}};

// The codes follow the second character given to port_key, not the printed name: the key named 2
// and a double quote gives 0x40, '@'.
constexpr Rows SHIFT = {{
    {0x1b, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5e, 0x26},
    {0x2a, 0x28, 0x29, 0x5f, 0x2b, 0x7e, 0x7f, 0x09},
    {0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49},
    {0x4f, 0x50, 0x7b, 0x7d, 0x0d, 0x7f, 0x00, 0x00},
    {0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4a, 0x4b},
    {0x4c, 0x3a, 0x22, 0x7c, 0x00, 0x5a, 0x58, 0x43},
    {0x56, 0x42, 0x4e, 0x4d, 0x3c, 0x3e, 0x3f, 0x00},
    PLAIN[7],
    PLAIN[8],
}};

constexpr Rows CONTROL = {{
    PLAIN[0],
    PLAIN[1],
    {0x11, 0x17, 0x05, 0x12, 0x14, 0x19, 0x15, 0x09},
    {0x0f, 0x10, 0x1b, 0x1d, 0x0d, 0x7f, 0x00, 0x00},
    {0x01, 0x13, 0x04, 0x06, 0x07, 0x08, 0x0a, 0x0b},
    {0x0c, 0x3b, 0x27, 0x1c, 0x00, 0x1a, 0x18, 0x03},
    {0x16, 0x02, 0x0e, 0x0d, 0x2c, 0x2e, 0x2f, 0x00},
    PLAIN[7],
    PLAIN[8],
}};

// Shift adds three control codes: '@' 0x40 becomes 0x00, '^' 0x5e becomes 0x1e and '_' 0x5f
// becomes 0x1f. That 0x00, at row 0 bit 2, is a real code although 0 otherwise means none, so
// microtan_interrupt treats it apart.
constexpr Rows CONTROL_SHIFT = {{
    {0x1b, 0x21, 0x00, 0x23, 0x24, 0x25, 0x1e, 0x26},
    {0x2a, 0x28, 0x29, 0x1f, 0x2b, 0x7e, 0x7f, 0x09},
    CONTROL[2],
    CONTROL[3],
    CONTROL[4],
    {0x0c, 0x3a, 0x22, 0x1c, 0x00, 0x1a, 0x18, 0x03},
    CONTROL[6],
    PLAIN[7],
    PLAIN[8],
}};
// clang-format on

/// Caps lock on and no other shift: the letters in capitals.
constexpr Rows capitals(Rows rows) {
    // The parameter is a copy, so PLAIN keeps its small letters. Digits and punctuation pass
    // through unchanged and still need shift.
    for (auto& row : rows)
        for (u8& code : row)
            if (code >= 'a' && code <= 'z') code = u8(code - 'a' + 'A');
    return rows;
}

/// By mode: 1 for shift, 2 for control, 4 for caps lock.
constexpr std::array<Rows, 8> KEY_TABLE = {PLAIN,           SHIFT, CONTROL, CONTROL_SHIFT,
                                           capitals(PLAIN), SHIFT, CONTROL, CONTROL_SHIFT};

// Masks within scan.rows. Caps lock and right shift are both 0x80 and differ only by row, so
// testing a mask against the wrong row reads another key.
enum : u8 {
    CAPS_LOCK = 0x80, ///< row 3
    CONTROL_KEY = 0x40,
    LEFT_SHIFT = 0x10,  ///< row 5
    RIGHT_SHIFT = 0x80, ///< row 6
};

// The last_ fields identify the key that may repeat, a last_code of 0 meaning none. countdown is
// the number of frames left to wait, and reload is what it is loaded with next.
struct Scan {
    std::array<u8, KEY_ROWS + 1> rows{}; ///< input ports 1 to 10 as last seen
    int last_row = 0;
    u8 last_mask = 0, last_code = 0;
    int countdown = 0, reload = 0;
};

Scan scan;

u8 row_port(int row) { return u8(readinputport(row + 1)); }

// Reads the recorded rows, not the ports, so a modifier counts only once the scan has taken it in.
// Shift with control gives 1 + 2 = 3, CONTROL_SHIFT; caps lock makes that 7, which holds the same
// table.
int mode() {
    int mode = 0;
    if (scan.rows[5] & LEFT_SHIFT || scan.rows[6] & RIGHT_SHIFT) mode |= 1;
    if (scan.rows[3] & CONTROL_KEY) mode |= 2;
    if (scan.rows[3] & CAPS_LOCK) mode |= 4;
    return mode;
}

} // namespace

// The order of the ports is fixed by MEMORY_SIZE_PORT, by JOYSTICK_PORT and by the rows between
// them.
const std::span<const PortDefinitionEntry> controls = ports;

// Clears the repeat state too, which microtan_keyboard_reset leaves as it stands.
void microtan_keyboard_forget() { scan = {}; }

void microtan_keyboard_reset() {
    for (int port = 2; port <= JOYSTICK_PORT; ++port) scan.rows[port - 1] = u8(readinputport(port));
    set_led_status(1, !(scan.rows[3] & CAPS_LOCK));
}

// Handles at most one changed row and one new key a frame. Whatever it does not record in
// scan.rows still differs from the port on the next frame and is taken then.
void microtan_interrupt() {
    // The recorded rows and the countdown stand still while a menu or on-screen display is up.
    if (setup_active() || onscrd_active()) return;
    if (scan.countdown) {
        // Reaching 0 lets the repeat below fire in this same frame and sets the shorter delay for
        // the next one.
        if (scan.countdown-- == 1) scan.reload = REPEAT_DELAY;
    } else if (scan.reload) {
        scan.countdown = scan.reload;
    }

    int row = KEY_ROWS - 1;
    u8 changed = 0;
    // The highest changed row wins. Left shift in row 5 is therefore recorded a frame before an
    // 'a' in row 4 that went down with it, and the letter comes out as a capital.
    for (; row >= 0; --row)
        if ((changed = u8(row_port(row) ^ scan.rows[row]))) break;
    if (row < 0) {
        if (scan.last_code && scan.rows[scan.last_row] & scan.last_mask && !scan.countdown)
            microtan_raise_key(scan.last_code);
        return;
    }

    // Any change, even the release of another key, ends the repeat under way.
    scan.reload = 0;
    scan.last_mask = 0;
    scan.last_code = 0;
    scan.last_row = row;
    if (row == 3 && changed == CAPS_LOCK) set_led_status(1, !(scan.rows[3] & CAPS_LOCK));
    const u8 now = row_port(row);
    if (const u8 pressed = changed & now) {
        // The lowest new bit goes first: if 'q' and 'w' go down together, 'q' is raised now and
        // 'w' on the next frame.
        const int bit = std::countr_zero(pressed);
        scan.last_mask = u8(1 << bit);
        scan.last_code = KEY_TABLE[mode()][row][bit];
        if (scan.last_code) {
            scan.reload = FIRST_DELAY;
            microtan_raise_key(scan.last_code);
        } else if (row == 0 && changed == 0x04) {
            // Control, shift and 2 give the code 0. It is raised once and does not repeat, since
            // last_code is 0.
            microtan_raise_key(0);
        }
        // Records only the key just handled. Storing the whole row would lose a second key pressed
        // in the same frame.
        scan.rows[row] |= scan.last_mask;
    } else {
        // With no new press among the changes, they are all releases and can be recorded at once.
        scan.rows[row] = now;
    }
    // This is 30 after a key with a code and 0 otherwise, which leaves no repeat pending.
    scan.countdown = scan.reload;
}

} // namespace microtan
