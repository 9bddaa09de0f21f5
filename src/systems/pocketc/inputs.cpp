// The pocket computers' keyboards. The firmware strobes rows with OUTA and a second latch (OUTB, the PC-1403's chip
// register 3, or the PC-1350's LCD byte at 0x7E00) and reads the pressed keys of every strobed row with INA.
#include "base/tables.h"
#include "input/ports.h"
#include "systems/pocketc/pocketc.h"

#include <string_view>

namespace pocketc {
namespace {

// ---- The matrices: for each strobe bit, the keys (input port.bit) that set each bit of INA.

struct Key {
    // A port of -1 marks an unused place, which scan passes over; any other value is an index into
    // the ports it has read.
    int port = -1, bit = 0;
};
using Cell = std::array<Key, 2>; ///< two keys that share a cell set its bit together

// OUTA stands for the same latch on every model, while SECOND is whatever byte the caller hands to
// scan.
enum Latch : u8 { OUTA, SECOND };

// The strobe is a bit number in the chosen latch, and a cell's place in the array is the INA bit
// that it sets.
struct Row {
    Latch latch;
    int strobe;
    std::array<Cell, 8> cells;
};

/// A row as the tables read: eight cells of "-", "p.b" or "p.b,q.c", from INA bit 0 on.
consteval Row row(Latch latch, int strobe, std::string_view text) {
    // This runs while compiling, so a row costs nothing at run time.
    Row result = {latch, strobe, {}};
    // GCC 12 does not always keep the members' defaults in a constant array of rows, so each key is set here.
    for (Cell& empty : result.cells) empty = {Key{-1, 0}, Key{-1, 0}};
    // Spaces advance the cell and commas the key within it, so "1.5,3.0" becomes keys {1, 5} and
    // {3, 0} of one cell.
    int cell = 0, key = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Exactly one space must stand between cells, as each one counts. A "-" matches no branch
        // and leaves its cell empty.
        if (c == ' ') {
            ++cell, key = 0;
        } else if (c == ',') {
            ++key;
        } else if (c >= '0' && c <= '9' && i + 2 < text.size() && text[i + 1] == '.') {
            // Port and bit are one digit each, which limits both to 0 to 9. A ninth cell or a
            // third key makes at() throw, which in a consteval function is a compile error rather
            // than a bad table.
            result.cells.at(cell).at(key) = {c - '0', text[i + 2] - '0'};
            // With the loop's own step this passes the whole "p.b".
            i += 2;
        }
    }
    return result;
}

// An OUTA row has keys only on lines above its own strobe bit, because scan already returns the
// OUTA bits themselves on INA. The numbers refer to the ports of pc1401_list, so moving a key
// there means changing it here too. The first row's 7.5, for example, is mask 0x20 of port 7, the
// keypad's 7.
constexpr Row pc1401_matrix[] = {
    row(OUTA, 0, "- 7.5 8.3 7.0 0.2 1.1 3.7 4.5"),
    row(OUTA, 1, "- - 3.1 2.3 0.1 1.0 3.6 4.4"),
    row(OUTA, 2, "- - - 2.4 0.0 2.7 3.5 4.3"),
    row(OUTA, 3, "- - - - 1.7 2.6 3.4 4.2"),
    row(OUTA, 4, "- - - - - 2.5 3.3 4.1"),
    row(OUTA, 5, "- - - - - - 3.2 4.0"),
    row(OUTA, 6, "- - - - - - - 9.6"),
    row(SECOND, 0, "9.5 7.4 8.2 8.7 0.6 1.4 2.2 3.0"),
    row(SECOND, 1, "9.4 7.3 8.1 8.6 0.5 1.3 2.1 4.7"),
    row(SECOND, 2, "9.3 7.2 8.0 8.5 0.3 1.2 2.0 4.6"),
    row(SECOND, 3, "7.6 7.7 6.0 6.1 6.2 6.3 7.1 9.2"),
    row(SECOND, 4, "6.4 6.5 6.6 6.7 5.0 5.1 - 9.7"),
    row(SECOND, 5, "5.2 5.3 5.4 5.5 5.6 5.7 1.5 8.4"),
};

/// OUTA bit 6 reads the power switch at "Off" in INA bit 7.
constexpr Row pc1403_matrix[] = {
    row(OUTA, 0, "- 5.2 6.4 5.3 0.2 2.7 3.5 4.3"),
    row(OUTA, 1, "- - 7.6 6.5 0.1 2.6 3.4 4.2"),
    row(OUTA, 2, "- - - 7.7 0.0 2.5 3.3 4.1"),
    row(OUTA, 3, "- - - - 1.7 2.4 3.2 4.0"),
    row(OUTA, 4, "- - - - - 2.3 3.1 0.5"),
    row(OUTA, 5, "- - - - - - - 0.6"),
    row(OUTA, 6, "- - - - - - - 0.7"),
    row(SECOND, 0, "7.5 7.4 7.3 7.2 7.1 - - -"),
    row(SECOND, 1, "7.0 8.7 8.6 8.5 8.4 1.5 0.3 1.6"),
    row(SECOND, 2, "8.3 8.2 8.1 8.0 9.7 1.4 2.2 3.0"),
    row(SECOND, 3, "9.6 9.5 9.4 9.3 9.2 1.3 2.1 4.7"),
    row(SECOND, 4, "5.7 5.6 5.5 5.4 - 1.2 2.0 4.6"),
    row(SECOND, 5, "5.1 5.0 6.7 6.6 - 1.1 3.7 4.5"),
    row(SECOND, 6, "6.3 6.2 6.1 6.0 - 1.0 3.6 4.4"),
};

/// OUTA bits 6 and 7 read the power switch at "Off"; bit 5 strobes nothing.
constexpr Row pc1350_matrix[] = {
    row(OUTA, 0, "- - 1.7 0.0 7.4 6.7 4.2 -"),
    row(OUTA, 1, "- - - 0.4 7.3 6.6 4.1 -"),
    row(OUTA, 2, "- - - 0.3 7.2 6.5 4.0 -"),
    row(OUTA, 3, "- - - - 7.1 6.4 5.7 -"),
    row(OUTA, 4, "- - - - - 6.3 5.6 -"),
    row(OUTA, 6, "- - - - - - - 0.7"),
    row(OUTA, 7, "- - - - - - 0.7 -"),
    row(SECOND, 0, "1.0 2.3 3.6 3.1 6.2 5.5 1.5,3.0 -"),
    row(SECOND, 1, "1.1 2.4 3.7 3.2 6.1 5.4 4.7 -"),
    row(SECOND, 2, "1.2 2.5 2.0 3.3 6.0 5.3 4.6 -"),
    row(SECOND, 3, "1.3 2.6 2.1 3.4 7.7 5.2 4.5 -"),
    row(SECOND, 4, "1.4 2.7 2.2 3.5 7.6 5.1 4.4 -"),
    row(SECOND, 5, "0.5 0.6 0.2 0.1 7.5 5.0 4.3 -"),
};

/// "DEF" (port 0 bit 8) takes the one cell that the others leave free, OUTB bit 2 and INA bit 4.
constexpr Row pc1251_matrix[] = {
    row(OUTA, 0, "- 4.1 5.1 5.5 0.5 1.3 2.1 4.7"),
    row(OUTA, 1, "- - 3.3 2.5 0.4 1.2 2.0 4.6"),
    row(OUTA, 2, "- - - 2.6 0.3 1.1 3.7 4.5"),
    row(OUTA, 3, "- - - - - 1.0 3.6 4.4"),
    row(OUTA, 4, "- - - - - 2.7 3.5 4.3"),
    row(OUTA, 5, "- - - - - - 3.4 4.2"),
    row(OUTA, 6, "- - - - - - - 6.5"),
    row(SECOND, 0, "6.2 5.6 6.6 5.2 0.6 1.4 2.2 3.0"),
    row(SECOND, 1, "6.3 5.7 6.7 5.3 0.7 1.5 2.3 3.1"),
    row(SECOND, 2, "6.4 4.0 5.0 5.4 0.8 1.6 2.4 3.2"),
};

// One more than the highest port that a matrix can name with its single digit; the settings of the
// PC-1401 and PC-1403 in port 10 stay outside.
constexpr int KEY_PORTS = 10;

/// INA: the OUTA latch, and the keys of every strobed row.
u8 scan(std::span<const Row> matrix, u8 second_latch) {
    // Sixteen bits wide, since the PC-1251 has a key in bit 8 of port 0.
    std::array<u16, KEY_PORTS> ports;
    // Each port is read once per scan, so all strobed rows see the same state of the keys, and a
    // key listed in two rows can't differ between them.
    for (int port = 0; port < KEY_PORTS; ++port) ports[port] = readinputport(port);
    u8 lines = pocket.outa;
    for (const Row& strobed : matrix) {
        // The shift binds tighter than the mask, so this tests the one strobe bit. Rows that are
        // strobed together all add their keys, and with no row strobed only OUTA remains.
        if (!((strobed.latch == OUTA ? pocket.outa : second_latch) >> strobed.strobe & 1)) continue;
        for (int line = 0; line < 8; ++line)
            for (const Key& key : strobed.cells[line])
                if (key.port >= 0 && ports[key.port] >> key.bit & 1) lines |= u8(1 << line);
    }
    // A set bit means pressed, for these ports are declared without the active-low start.
    return lines;
}

/// While a run that kept its memory starts, the clear key is held.
u8 clear_key(u8 strobes, int strobe, int line) { return pocket.power_on && strobes >> strobe & 1 ? u8(1 << line) : 0; }

// ---- The keys.

constexpr PortDefinitionEntry power_switch[] = {
    config_switch(0x80, 0x00, "Power").with(IPF_TOGGLE),
    config_setting(0x80, "Off"),
    config_setting(0x00, "On"),
};

// Kept apart from the switch itself so that the eight steps form an array that join can append.
constexpr PortDefinitionEntry contrast_settings[] = {
    config_setting(0, "0/Low"), config_setting(1, "1"), config_setting(2, "2"), config_setting(3, "3"),
    config_setting(4, "4"),     config_setting(5, "5"), config_setting(6, "6"), config_setting(7, "7/High"),
};

// There is no port start in it, so the switch falls into whichever port the list before it opened
// last. That port must leave its low three bits free.
constexpr auto contrast = join(std::array{config_switch(0x07, 2, "Contrast")}, contrast_settings);

// These take bits 4 to 0 of port 1, which pc1401_port1 has opened, and so must come after it in a
// list.
constexpr PortDefinitionEntry letters_q_to_t[] = {
    port_key(0x10, "Q     !", KEYCODE_Q), port_key(0x08, "W     \"", KEYCODE_W), port_key(0x04, "E     #", KEYCODE_E),
    port_key(0x02, "R     $", KEYCODE_R), port_key(0x01, "T     %", KEYCODE_T),
};

/// The keys that the PC-1401 and PC-1403 share, from port 2 on.
constexpr PortDefinitionEntry pc1401_common[] = {
    port_start(),
    port_key(0x80, "Y     &", KEYCODE_Y),
    port_key(0x40, "U     ?", KEYCODE_U),
    port_key(0x20, "I     At", KEYCODE_I),
    port_key(0x10, "O     :", KEYCODE_O),
    port_key(0x08, "P     ;", KEYCODE_P),
    port_key(0x04, "A     INPUT", KEYCODE_A),
    port_key(0x02, "S     IF", KEYCODE_S),
    port_key(0x01, "D     THEN", KEYCODE_D),

    port_start(),
    port_key(0x80, "F     GOTO", KEYCODE_F),
    port_key(0x40, "G     FOR", KEYCODE_G),
    port_key(0x20, "H     TO", KEYCODE_H),
    port_key(0x10, "J     STEP", KEYCODE_J),
    port_key(0x08, "K     NEXT", KEYCODE_K),
    port_key(0x04, "L     LIST", KEYCODE_L),
    port_key(0x02, ",     RUN", KEYCODE_COMMA),
    port_key(0x01, "Z     PRINT", KEYCODE_Z),

    port_start(),
    port_key(0x80, "X     USING", KEYCODE_X),
    port_key(0x40, "C     GOSUB", KEYCODE_C),
    port_key(0x20, "V     RETURN", KEYCODE_V),
    port_key(0x10, "B     DIM", KEYCODE_B),
    port_key(0x08, "N     END", KEYCODE_N),
    port_key(0x04, "M     CSAVE", KEYCODE_M),
    port_key(0x02, "SPC   CLOAD", KEYCODE_SPACE),
    port_key(0x01, "ENTER N<>NP", KEYCODE_ENTER),

    port_start(),
    port_key(0x80, "HYP   ARCHYP", CODE_NONE),
    port_key(0x40, "SIN   SIN^-1", CODE_NONE),
    port_key(0x20, "COS   COS^-1", CODE_NONE),
    port_key(0x10, "TAN   TAN^-1", CODE_NONE),
    port_key(0x08, "F<>E  TAB", CODE_NONE),
    port_key(0x04, "C-CE  CA", KEYCODE_ESC),
    port_key(0x02, "->HEX ->DEC", CODE_NONE),
    port_key(0x01, "->DEG ->D.MS", CODE_NONE),

    port_start(),
    port_key(0x80, "LN    e^x    E", CODE_NONE),
    port_key(0x40, "LOG   10^x   F", CODE_NONE),
    port_key(0x20, "1/x   ->re", CODE_NONE),
    port_key(0x10, "chnge STAT", CODE_NONE),
    port_key(0x08, "EXP   Pi     A", CODE_NONE),
    port_key(0x04, "y^x   xROOTy B", CODE_NONE),
    port_key(0x02, "sqrt  3root  C", CODE_NONE),
    port_key(0x01, "sqr   tri%   D", CODE_NONE),

    port_start(),
    port_key(0x80, "(     ->xy", KEYCODE_8),
    port_key(0x40, ")     n!", KEYCODE_9),
    port_key(0x20, "7     y mean", KEYCODE_7_PAD),
    port_key(0x10, "8     Sy", KEYCODE_8_PAD),
    port_key(0x08, "9     sigmay", KEYCODE_9_PAD),
    port_key(0x04, "/", KEYCODE_SLASH_PAD),
    port_key(0x02, "X->M  Sum y  Sum y^2", CODE_NONE),
    port_key(0x01, "4     x mean", KEYCODE_4_PAD),

    port_start(),
    port_key(0x80, "5     Sx", KEYCODE_5_PAD),
    port_key(0x40, "6     sigmax", KEYCODE_6_PAD),
    port_key(0x20, "*     <", KEYCODE_ASTERISK),
    port_key(0x10, "RM    (x,y)", CODE_NONE),
    port_key(0x08, "1     r", KEYCODE_1_PAD),
    port_key(0x04, "2     a", KEYCODE_2_PAD),
    port_key(0x02, "3     b", KEYCODE_3_PAD),
    port_key(0x01, "-     >", KEYCODE_MINUS_PAD),

    port_start(),
    port_key(0x80, "M+    DATA   CD", CODE_NONE),
    port_key(0x40, "0     x'", KEYCODE_0_PAD),
    port_key(0x20, "+/-   y'", KEYCODE_NUMLOCK),
    port_key(0x10, ".     DRG", KEYCODE_DEL_PAD),
    port_key(0x08, "+     ^", KEYCODE_PLUS_PAD),
    port_key(0x04, "=", KEYCODE_ENTER_PAD),
    port_key(0x02, "Reset", KEYCODE_F3),
};

// Bit 7 is left for the power switch, which is joined next. BRK, bit 4, stands in neither matrix
// that uses this port, so scan doesn't report it.
constexpr PortDefinitionEntry pc1401_port0[] = {
    port_start(),
    port_key(0x40, "CAL", KEYCODE_F1),
    port_key(0x20, "BASIC", KEYCODE_F2),
    port_key(0x10, "BRK   ON", KEYCODE_F4),
    port_key(0x08, "DEF", {KEYCODE_LALT, KEYCODE_RALT}),
    port_key(0x04, "down", KEYCODE_DOWN),
    port_key(0x02, "up", KEYCODE_UP),
    port_key(0x01, "left  DEL", KEYCODE_LEFT),
};

// Bit 6 is free here: the PC-1403 puts its SML key there, and the PC-1401 leaves it empty.
constexpr PortDefinitionEntry pc1401_port1[] = {
    port_start(),
    port_key(0x80, "right INS", KEYCODE_RIGHT),
    port_key(0x20, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
};

// The PC-1403's matrix names this key as 1.6, in the last cell of the second latch's row 1.
constexpr PortDefinitionEntry sml_key[] = {port_key(0x40, "SML", KEYCODE_CAPSLOCK)};

// This opens port 10, past those that scan reads. The size takes the top two bits, and the
// contrast joined after it the low three.
constexpr PortDefinitionEntry pc1401_ram[] = {
    port_start(),
    config_switch(0xC0, 0x80, "RAM"),
    config_setting(0x00, "2KB"),
    config_setting(0x40, "PC1401(4KB)"),
    config_setting(0x80, "PC1402(10KB)"),
};

// Two sizes need just bit 7, in the same port 10 as the PC-1401's setting.
constexpr PortDefinitionEntry pc1403_ram[] = {
    port_start(),
    config_switch(0x80, 0x80, "RAM"),
    config_setting(0x00, "PC1403(8KB)"),
    config_setting(0x80, "PC1403H(32KB)"),
};

// The order of the parts fixes every port number: port 0 with the power switch, port 1 with the
// letters, 2 to 9 from the common keys, then the settings. A part with a port start put in between
// would shift all the matrix's numbers after it.
constexpr auto pc1401_list =
    join(pc1401_port0, power_switch, pc1401_port1, letters_q_to_t, pc1401_common, pc1401_ram, contrast);
// The same ports as the PC-1401's, with SML added to port 1, so that both matrices can share
// pc1401_common.
constexpr auto pc1403_list =
    join(pc1401_port0, power_switch, pc1401_port1, sml_key, letters_q_to_t, pc1401_common, pc1403_ram, contrast);

// Ports 0 to 7 hold the keys and port 8 the RAM size, to which the contrast is joined. The power
// switch in bit 7 of port 0 is read through the matrix, as 0.7, while BRK (1.6) is in no row.
constexpr PortDefinitionEntry pc1350_keys_list[] = {
    port_start(),
    port_key(0x40, "DOWN", KEYCODE_DOWN),
    port_key(0x20, "UP", KEYCODE_UP),
    port_key(0x10, "MODE", KEYCODE_F1),
    port_key(0x08, "CLS   CA", KEYCODE_ESC),
    port_key(0x04, "LEFT", KEYCODE_LEFT),
    port_key(0x02, "RIGHT", KEYCODE_RIGHT),
    port_key(0x01, "DEL", KEYCODE_DEL),
    config_switch(0x80, 0x00, "Power").with(IPF_TOGGLE),
    config_setting(0x80, "Off"),
    config_setting(0x00, "On"),

    port_start(),
    port_key(0x80, "INS", KEYCODE_INSERT),
    port_key(0x40, "BRK   ON", KEYCODE_F4),
    port_key(0x20, "SHIFT", KEYCODE_LSHIFT),
    port_key(0x10, "7", {KEYCODE_7, KEYCODE_7_PAD}),
    port_key(0x08, "8", {KEYCODE_8, KEYCODE_8_PAD}),
    port_key(0x04, "9", {KEYCODE_9, KEYCODE_9_PAD}),
    port_key(0x02, "(     <", KEYCODE_OPENBRACE),
    port_key(0x01, ")     >", KEYCODE_CLOSEBRACE),

    port_start(),
    port_key(0x80, "4", {KEYCODE_4, KEYCODE_4_PAD}),
    port_key(0x40, "5", {KEYCODE_5, KEYCODE_5_PAD}),
    port_key(0x20, "6", {KEYCODE_6, KEYCODE_6_PAD}),
    port_key(0x10, "/", {KEYCODE_SLASH, KEYCODE_SLASH_PAD}),
    port_key(0x08, ":", KEYCODE_COLON),
    port_key(0x04, "1", {KEYCODE_1, KEYCODE_1_PAD}),
    port_key(0x02, "2", {KEYCODE_2, KEYCODE_2_PAD}),
    port_key(0x01, "3", {KEYCODE_3, KEYCODE_3_PAD}),

    port_start(),
    port_key(0x80, "*", KEYCODE_ASTERISK),
    port_key(0x40, ";", KEYCODE_QUOTE),
    port_key(0x20, "0", {KEYCODE_0, KEYCODE_0_PAD}),
    port_key(0x10, ".", KEYCODE_STOP),
    port_key(0x08, "+", KEYCODE_PLUS_PAD),
    port_key(0x04, "-     ^", {KEYCODE_MINUS, KEYCODE_MINUS_PAD}),
    port_key(0x02, ",", KEYCODE_COMMA),
    port_key(0x01, "SHIFT", KEYCODE_LSHIFT),

    port_start(),
    port_key(0x80, "Q     !", KEYCODE_Q),
    port_key(0x40, "W     \"", KEYCODE_W),
    port_key(0x20, "E     #", KEYCODE_E),
    port_key(0x10, "R     $", KEYCODE_R),
    port_key(0x08, "T     %", KEYCODE_T),
    port_key(0x04, "Y     &", KEYCODE_Y),
    port_key(0x02, "U     ?", KEYCODE_U),
    port_key(0x01, "I     Pi", KEYCODE_I),

    port_start(),
    port_key(0x80, "O     Squareroot", KEYCODE_O),
    port_key(0x40, "P     Alpha", KEYCODE_P),
    port_key(0x20, "DEF", {KEYCODE_LALT, KEYCODE_RALT}),
    port_key(0x10, "A", KEYCODE_A),
    port_key(0x08, "S", KEYCODE_S),
    port_key(0x04, "D", KEYCODE_D),
    port_key(0x02, "F", KEYCODE_F),
    port_key(0x01, "G", KEYCODE_G),

    port_start(),
    port_key(0x80, "H", KEYCODE_H),
    port_key(0x40, "J", KEYCODE_J),
    port_key(0x20, "K", KEYCODE_K),
    port_key(0x10, "L", KEYCODE_L),
    port_key(0x08, "=", KEYCODE_EQUALS),
    port_key(0x04, "SML", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x02, "Z", KEYCODE_Z),
    port_key(0x01, "X", KEYCODE_X),

    port_start(),
    port_key(0x80, "C", KEYCODE_C),
    port_key(0x40, "V", KEYCODE_V),
    port_key(0x20, "B", KEYCODE_B),
    port_key(0x10, "N", KEYCODE_N),
    port_key(0x08, "M", KEYCODE_M),
    port_key(0x04, "SPC", KEYCODE_SPACE),
    port_key(0x02, "ENTER P<->NP", {KEYCODE_ENTER, KEYCODE_ENTER_PAD}),

    port_start(),
    config_switch(0xC0, 0x80, "RAM"),
    config_setting(0x00, "4KB"),
    config_setting(0x40, "12KB"),
    config_setting(0x80, "20KB"),
};

// Five keys and the three mode bits fill the low byte of port 0, which is why DEF needs bit 8. The
// mode switch also turns the machine off, and pc1251_inb reads it, not the matrix. The last port
// start opens port 7 with nothing in it, as a place for the contrast.
constexpr PortDefinitionEntry pc1251_keys_list[] = {
    port_start(),
    port_key(0x100, "DEF", {KEYCODE_LALT, KEYCODE_RALT}),
    port_key(0x80, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
    port_key(0x40, "DOWN  (", KEYCODE_DOWN),
    port_key(0x20, "UP    )", KEYCODE_UP),
    port_key(0x10, "LEFT  DEL", KEYCODE_LEFT),
    port_key(0x08, "RIGHT INS", KEYCODE_RIGHT),
    config_switch(0x07, 0x00, "Mode"),
    config_setting(0x04, "Off"),
    config_setting(0x00, "On/RUN"),
    config_setting(0x02, "On/PRO"),
    config_setting(0x01, "On/RSV"),

    port_start(),
    port_key(0x80, "BRK   ON", KEYCODE_F4),
    port_key(0x40, "Q     !", KEYCODE_Q),
    port_key(0x20, "W     \"", KEYCODE_W),
    port_key(0x10, "E     #", KEYCODE_E),
    port_key(0x08, "R     $", KEYCODE_R),
    port_key(0x04, "T     %", KEYCODE_T),
    port_key(0x02, "Y     &", KEYCODE_Y),
    port_key(0x01, "U     ?", KEYCODE_U),

    port_start(),
    port_key(0x80, "I     :", KEYCODE_I),
    port_key(0x40, "O     ,", KEYCODE_O),
    port_key(0x20, "P     ;", KEYCODE_P),
    port_key(0x10, "A", KEYCODE_A),
    port_key(0x08, "S", KEYCODE_S),
    port_key(0x04, "D", KEYCODE_D),
    port_key(0x02, "F", KEYCODE_F),
    port_key(0x01, "G", KEYCODE_G),

    port_start(),
    port_key(0x80, "H", KEYCODE_H),
    port_key(0x40, "J", KEYCODE_J),
    port_key(0x20, "K", KEYCODE_K),
    port_key(0x10, "L", KEYCODE_L),
    port_key(0x08, "=", KEYCODE_QUOTE),
    port_key(0x04, "Z", KEYCODE_Z),
    port_key(0x02, "X", KEYCODE_X),
    port_key(0x01, "C", KEYCODE_C),

    port_start(),
    port_key(0x80, "V", KEYCODE_V),
    port_key(0x40, "B", KEYCODE_B),
    port_key(0x20, "N", KEYCODE_N),
    port_key(0x10, "M", KEYCODE_M),
    port_key(0x08, "      SPC", KEYCODE_SPACE),
    port_key(0x04, "ENTER N<>NP", {KEYCODE_ENTER, KEYCODE_ENTER_PAD}),
    port_key(0x02, "7", {KEYCODE_7, KEYCODE_7_PAD}),
    port_key(0x01, "8", {KEYCODE_8, KEYCODE_8_PAD}),

    port_start(),
    port_key(0x80, "9", {KEYCODE_9, KEYCODE_9_PAD}),
    port_key(0x40, "CL    CA", KEYCODE_ESC),
    port_key(0x20, "4", {KEYCODE_4, KEYCODE_4_PAD}),
    port_key(0x10, "5", {KEYCODE_5, KEYCODE_5_PAD}),
    port_key(0x08, "6", {KEYCODE_6, KEYCODE_6_PAD}),
    port_key(0x04, "/     ^", {KEYCODE_SLASH, KEYCODE_SLASH_PAD}),
    port_key(0x02, "1", {KEYCODE_1, KEYCODE_1_PAD}),
    port_key(0x01, "2", {KEYCODE_2, KEYCODE_2_PAD}),

    port_start(),
    port_key(0x80, "3     @", {KEYCODE_3, KEYCODE_3_PAD}),
    port_key(0x40, "*     <", KEYCODE_ASTERISK),
    port_key(0x20, "0     Pi", {KEYCODE_0, KEYCODE_0_PAD}),
    port_key(0x10, ".     SquareRoot", {KEYCODE_STOP, KEYCODE_DEL_PAD}),
    port_key(0x08, "+     Exp", KEYCODE_PLUS_PAD),
    port_key(0x04, "-     >", {KEYCODE_MINUS, KEYCODE_MINUS_PAD}),

    port_start(),
};

// The contrast lands in port 8, beside the RAM size in its top two bits.
constexpr auto pc1350_list = join(pc1350_keys_list, contrast);
// Here the contrast has port 7 to itself.
constexpr auto pc1251_list = join(pc1251_keys_list, contrast);

// An offset into the LCD's memory, which therefore begins at 0x7000 for the CPU.
constexpr u16 LCD_STROBE = 0xE00; ///< the PC-1350's LCD byte at 0x7E00

} // namespace

// The spans only point at the joined lists, which are constexpr at namespace scope and so live as
// long as the program.
constinit const std::span<const PortDefinitionEntry> pc1401_keys = pc1401_list, pc1251_keys = pc1251_list,
                                                     pc1350_keys = pc1350_list, pc1403_keys = pc1403_list;

// The clear key's strobe and line must be those of its cell in the matrix: C-CE is 5.2, in row 5
// of the second latch at INA bit 0.
u8 pc1401_ina() { return scan(pc1401_matrix, pocket.outb) | clear_key(pocket.outb, 5, 0); }
u8 pc1403_ina() { return scan(pc1403_matrix, pocket.asic[3]) | clear_key(pocket.outa, 0, 1); }
u8 pc1350_ina() { return scan(pc1350_matrix, pocket.lcd[LCD_STROBE]) | clear_key(pocket.outa, 2, 3); }
u8 pc1251_ina() { return scan(pc1251_matrix, pocket.outb) | clear_key(pocket.outb, 0, 1); }

// The power switch's bit 7 moves down to bit 0, which reads 1 at "Off". It is read here because
// the PC-1401's matrix has no cell for it.
u8 pc1401_inb() { return pocket.outb | (readinputport(0) >> 7 & 1); }
// Only the latch comes back, as the power switch of this model is read through INA.
u8 pc1350_inb() { return pocket.outb; }

// The mode switch shows in the low three bits only while OUTB bit 3 is set, a bit that strobes no
// row of the matrix. With OUTB at 0x08 and the switch at "On/PRO", 0x02, the result is 0x0A; with
// OUTB at 0x01 it is 0x01 in any mode.
u8 pc1251_inb() { return pocket.outb & 0x08 ? u8(pocket.outb | (readinputport(0) & 7)) : pocket.outb; }

} // namespace pocketc
