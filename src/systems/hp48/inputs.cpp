// The HP 48's keyboard: each bit of OUT that is set selects a row, whose pressed keys set their lines of IN.
#include "input/ports.h"
#include "systems/hp48/hp48.h"

#include <bit>
#include <string_view>

namespace hp48 {
namespace {

struct Key {
    int port = -1, bit = 0;
};

/// The keys of one row by input line, from 0x20 down to 0x01, as "p.b" or "-".
struct Row {
    std::array<Key, 6> lines;
};

consteval Row row(std::string_view text) {
    Row result{};
    // GCC 12 does not always keep the members' defaults in a constant array of rows, so each key is set here.
    for (Key& key : result.lines) key = {-1, 0};
    for (std::size_t i = 0, line = 0; i < text.size() && line < 6; ++i) {
        if (text[i] == ' ') {
            ++line;
        } else if (text[i] >= '0' && text[i] <= '9' && i + 2 < text.size() && text[i + 1] == '.') {
            result.lines[line] = {text[i] - '0', text[i + 2] - '0'};
            i += 2;
        }
    }
    return result;
}

/// From OUT bit 8 down to bit 0.
constexpr Row matrix[] = {
    row("- 0.6 0.5 0.4 0.3 0.2"),   // B C D E F
    row("- 0.0 1.7 1.6 1.5 1.4"),   // PRG CST VAR up NXT
    row("- 1.2 1.1 1.0 2.7 2.6"),   // STO EVAL left down right
    row("- 2.4 2.3 2.2 2.1 2.0"),   // COS TAN sqrt power 1/x
    row("5.3 3.7 3.6 3.5 3.4 3.3"), // ON ENTER +/- EEX DEL <--
    row("3.2 2.5 3.1 3.0 4.7 4.6"), // alpha SIN 7 8 9 divide
    row("4.5 0.1 4.4 4.3 4.2 4.1"), // orange MTH 4 5 6 *
    row("4.0 0.7 5.7 5.6 5.5 5.4"), // blue A 1 2 3 -
    row("- 1.3 5.2 5.1 5.0 6.7"),   // ' 0 . SPC +
};

constexpr int KEY_PORTS = 7;

constexpr PortDefinitionEntry keys[] = {
    port_start(),
    port_key(0x80, "        A", KEYCODE_A),
    port_key(0x40, "        B", KEYCODE_B),
    port_key(0x20, "        C", KEYCODE_C),
    port_key(0x10, "        D", KEYCODE_D),
    port_key(0x08, "        E", KEYCODE_E),
    port_key(0x04, "        F", KEYCODE_F),
    port_key(0x02, "MTH     G       PRINT", KEYCODE_G),
    port_key(0x01, "PRG     H       I/0", KEYCODE_H),

    port_start(),
    port_key(0x80, "CST     I       MODES", KEYCODE_I),
    port_key(0x40, "VAR     J       MEMORY", KEYCODE_J),
    port_key(0x20, "up      K       LIBRARY", {KEYCODE_K, KEYCODE_UP}),
    port_key(0x10, "NXT     L       PREV", KEYCODE_L),
    port_key(0x08, "'       M       UP      HOME", KEYCODE_M),
    port_key(0x04, "STO     N       DEF     RCL", KEYCODE_N),
    port_key(0x02, "EVAL    O       ->Q     ->NUM", KEYCODE_O),
    port_key(0x01, "left    P       GRAPH", {KEYCODE_P, KEYCODE_LEFT}),

    port_start(),
    port_key(0x80, "down    Q       REVIEW", {KEYCODE_Q, KEYCODE_DOWN}),
    port_key(0x40, "right   R       SWAP", {KEYCODE_R, KEYCODE_RIGHT}),
    port_key(0x20, "SIN     S       ASIN    a", KEYCODE_S),
    port_key(0x10, "COS     T       ACOS    Integral", KEYCODE_T),
    port_key(0x08, "TAN     U       ATAN    sum", KEYCODE_U),
    port_key(0x04, "sqrt    V       square  root", KEYCODE_V),
    port_key(0x02, "power   W       10^x    LOG", KEYCODE_W),
    port_key(0x01, "1/x     X       e^x     LN", KEYCODE_X),

    port_start(),
    port_key(0x80, "ENTER           EQUATION MATRIX", {KEYCODE_ENTER, KEYCODE_ENTER_PAD}),
    port_key(0x40, "+/-     Y       EDIT    VISIT", KEYCODE_Y),
    port_key(0x20, "EEX     Z       2D      3D", KEYCODE_Z),
    port_key(0x10, "DEL             PURGE", KEYCODE_DEL),
    port_key(0x08, "<--             DROP    CLR", KEYCODE_BACKSPACE),
    port_key(0x04, "alpha           USR     ENTRY", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
    port_key(0x02, "7               SOLVE", {KEYCODE_7, KEYCODE_7_PAD}),
    port_key(0x01, "8               PLOT", {KEYCODE_8, KEYCODE_8_PAD}),

    port_start(),
    port_key(0x80, "9               ALGEBRA", {KEYCODE_9, KEYCODE_9_PAD}),
    port_key(0x40, "divide          ()      #", {KEYCODE_SLASH, KEYCODE_SLASH_PAD}),
    port_key(0x20, "orange", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x10, "4               TIME", {KEYCODE_4, KEYCODE_4_PAD}),
    port_key(0x08, "5               STAT", {KEYCODE_5, KEYCODE_5_PAD}),
    port_key(0x04, "6               UNITS", {KEYCODE_6, KEYCODE_6_PAD}),
    port_key(0x02, "*               []      _", KEYCODE_ASTERISK),
    port_key(0x01, "blue", {KEYCODE_LALT, KEYCODE_RALT}),

    port_start(),
    port_key(0x80, "1               RAD     POLAR", {KEYCODE_1, KEYCODE_1_PAD}),
    port_key(0x40, "2               STACK   ARG", {KEYCODE_2, KEYCODE_2_PAD}),
    port_key(0x20, "3               CMD     MENU", {KEYCODE_3, KEYCODE_3_PAD}),
    port_key(0x10, "-               <<>>    \"\"", {KEYCODE_MINUS, KEYCODE_MINUS_PAD}),
    port_key(0x08, "ON              CONT    OFF", KEYCODE_F1),
    port_key(0x04, "0               =       ->", {KEYCODE_0, KEYCODE_0_PAD}),
    port_key(0x02, ".               ,       enter", {KEYCODE_STOP, KEYCODE_DEL_PAD}),
    port_key(0x01, "SPC             Pi      angle", KEYCODE_SPACE),

    port_start(),
    port_key(0x80, "+               {}      ::", {KEYCODE_EQUALS, KEYCODE_PLUS_PAD}),
};

} // namespace

constinit const std::span<const PortDefinitionEntry> hp48_keys = keys;

/// Reads only the ports of the rows that OUT selects: the firmware asks often.
u16 hp48_in() {
    std::array<int, KEY_PORTS> ports;
    ports.fill(-1);
    u16 lines = 0;
    // The selected rows alone, from OUT's bit 8 down.
    for (u32 rows = hp48.output & 0x1FF; rows != 0;) {
        const int out_bit = std::bit_width(rows) - 1;
        rows &= ~(1u << out_bit);
        for (int line = 0; line < 6; ++line) {
            const Key& key = matrix[8 - out_bit].lines[line];
            if (key.port < 0) continue;
            int& keys = ports[key.port];
            if (keys < 0) keys = readinputport(key.port);
            if (keys >> key.bit & 1) lines |= u16(0x20 >> line);
        }
    }
    return lines;
}

} // namespace hp48
