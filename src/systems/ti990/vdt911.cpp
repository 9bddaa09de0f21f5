// The 911 video display terminal: 80 columns of 12 or 24 lines in its own memory, a cursor, a bell and a keyboard
// of 91 keys, all behind 16 CRU bits. Two words share those bits: bit 15 selects which one the others mean.
#include "systems/ti990/ti990.h"

#include "base/bits.h"
#include "chips/sound/beep.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "ui/glyphs.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ti990 {
namespace {

// Emulates the terminal as a small state machine that the processor drives one CRU bit at a time
// and reads back eight bits at a time. Writes fill a data register, move the cursor and store
// characters; refresh then compares display memory with a record of the cells last drawn and
// repaints the differences. The keyboard scan turns port bits into one pending code, which the
// program must acknowledge before another is taken. All of this state lives in one file-wide
// object that vdt911_init clears, so that call must come before vdt911_init_term, which sets the
// parameters and starts the timers.
constexpr int COLUMNS = 80, CELL_WIDTH = 7, CELL_HEIGHT = 10, SCREEN_WIDTH = COLUMNS * CELL_WIDTH;
constexpr int KEYS = 91, KEY_PORTS = 6;
constexpr double BLINK_PERIOD = 0.25, BELL_LENGTH = 0.3;
constexpr int BELL_HZ = 2000;

// ---- The character sets: ASCII, 128 glyphs of the katakana half, and 23 national characters. The katakana belong to
// model 6 alone, which no machine here selects, and stay blank.

constexpr int BASE_GLYPHS = 279, FIRST_NATIONAL = 256, NATIONAL_GLYPHS = BASE_GLYPHS - FIRST_NATIONAL;

// In order from 256: pound, yen, a umlaut, A umlaut, A ring, u umlaut, a ring, U umlaut, o umlaut, O umlaut, sharp s,
// ae, AE, o stroke, O stroke, a grave, degree, c cedilla, section, e grave, u grave, E acute, diaeresis.
// clang-format off
constexpr std::array<std::string_view, CELL_HEIGHT> national_pictures[3] = {{
    "....... ....... ....... .#...#. ..###.. ....... ...#... .#...#.",
    "...##.. .#...#. ..#.#.. ....... ..#.#.. .#...#. ..#.#.. .......",
    "..#..#. .#...#. ....... ..###.. ..###.. ....... ...#... .#...#.",
    "..#.... ..#.#.. ..###.. .#...#. .#...#. .#...#. ..###.. .#...#.",
    ".####.. .#####. .....#. .#...#. .#...#. .#...#. .....#. .#...#.",
    "..#.... ...#... ..####. .#####. .#####. .#...#. ..####. .#...#.",
    "..#...# .#####. .#...#. .#...#. .#...#. .#..##. .#...#. .#...#.",
    ".#####. ...#... ..####. .#...#. .#...#. ..##.#. ..####. ..###..",
    "....... ....... ....... ....... ....... ....... ....... .......",
    "....... ....... ....... ....... ....... ....... ....... .......",
}, {
    "....... .#...#. ....... ....... ....... ....... ......# .......",
    ".#...#. ....... ..##... ....... ..####. ....... ..###.. ..#....",
    "....... ..###.. .#..#.. ....... .#.#... ......# .#..##. ...#...",
    "..###.. .#...#. .#..#.. .##.#.. #..#... ..###.. .#..##. ..###..",
    ".#...#. .#...#. .#.#... ...#.#. #####.. .#..##. .#.#.#. .....#.",
    ".#...#. .#...#. .#..#.. .#####. #..#... .#.#.#. .##..#. ..####.",
    ".#...#. .#...#. .#...#. #..#... #..#... .##..#. .##..#. .#...#.",
    "..###.. ..###.. .#.##.. .##.##. #..###. ..###.. ..###.. ..####.",
    "....... ....... .#..... ....... ....... .#..... .#..... .......",
    "....... ....... ....... ....... ....... ....... ....... .......",
}, {
    "....... ....... ....... ....... ....... ....#.. .......",
    "..##... ....... ..###.. ..#.... ..#.... ...#... .#...#.",
    ".#..#.. ....... .#..... ...#... ...#... .#####. .......",
    ".#..#.. ..###.. ..##... ..###.. .#...#. .#..... .......",
    "..##... .#..... .#..#.. .#...#. .#...#. .####.. .......",
    "....... .#..... ..##... .#####. .#...#. .#..... .......",
    "....... .#..... ....#.. .#..... .#..##. .#..... .......",
    "....... ..###.. .###... ..###.. ..##.#. .#####. .......",
    "....... ...#... ....... ....... ....... ....... .......",
    "....... ..#.... ....... ....... ....... ....... .......",
}};
// clang-format on

using Glyph = std::array<u8, CELL_HEIGHT>;

/// Rows top first, the seven dots in bits 6 to 0. The user interface's six dots stand one row down.
Glyph ascii_glyph(int code) {
    // Codes outside space to tilde stay blank. The shift by one brings the source's leftmost dot
    // from bit 7 to bit 6, where this font keeps it.
    Glyph glyph{};
    if (code < ' ' || code > '~') return glyph;
    const std::size_t first = std::size_t(code) * GLYPH_HEIGHT;
    for (std::size_t row = 0; row < GLYPH_HEIGHT; ++row) glyph[row + 1] = u8(ui_glyph_rows[first + row] >> 1);
    return glyph;
}

// Each block holds eight pictures side by side, seven dots and a space apiece, hence the stride of
// 8. Number 10 (glyph 266, sharp s) is block 1, place 2, so its rows start at column 16. The last
// block has seven pictures, so number must stay within 0 to 22.
Glyph national_glyph(int number) {
    const int block = number / 8, place = number % 8;
    Glyph glyph{};
    for (int row = 0; row < CELL_HEIGHT; ++row) {
        const std::string_view dots = national_pictures[block][std::size_t(row)].substr(std::size_t(place) * 8, 7);
        for (int x = 0; x < CELL_WIDTH; ++x)
            if (dots[std::size_t(x)] == '#') glyph[std::size_t(row)] |= u8(0x40 >> x);
    }
    return glyph;
}

// Numbers 128 to 255 come out blank. Numbers past 278 are clamped to the last national glyph,
// because number 23 would ask substr for a column beyond the end of the row.
Glyph base_glyph(int number) {
    if (number < 128) return ascii_glyph(number);
    if (number < FIRST_NATIONAL) return {};
    return national_glyph(std::min(number - FIRST_NATIONAL, NATIONAL_GLYPHS - 1));
}

// One model's font: where it starts in the graphics region and which ASCII positions take a
// national glyph instead.
struct CharacterSet {
    u32 offset;
    std::initializer_list<std::pair<u8, u16>> replaced; ///< code, base glyph
};

// Indexed by model number, in the same order as decode_list. A set of 128 glyphs takes 128 * 10 =
// 0x500 bytes; model 6 has 256 and takes 0xA00, so it ends at 0x2800, exactly VDT911_FONT_BYTES.
// Models 0 and 2 share the plain ASCII at offset 0.
const std::array<CharacterSet, 8> character_sets = {{
    {0x0000, {}},
    {0x0500, {{0x23, 256}}},
    {0x0000, {}},
    {0x0A00, {{0x5D, 263}, {0x7D, 261}, {0x7C, 264}, {0x5C, 265}, {0x7B, 258}, {0x7E, 266}, {0x5B, 259}}},
    {0x0F00, {{0x7B, 258}, {0x5B, 259}, {0x5D, 260}, {0x7E, 261}, {0x7D, 262}, {0x5C, 265}, {0x7C, 264}}},
    {0x1400, {{0x5D, 260}, {0x7B, 267}, {0x5B, 268}, {0x7D, 262}, {0x7C, 269}, {0x5C, 270}}},
    {0x1E00, {{0x5C, 257}}},
    {0x1900,
     {{0x23, 256},
      {0x40, 271},
      {0x5B, 272},
      {0x5C, 273},
      {0x5D, 274},
      {0x7B, 277},
      {0x7C, 276},
      {0x7D, 275},
      {0x7E, 278}}},
}};

constexpr int MODEL_6 = 6;
// 0x1E00 + 128 * 10, the first glyph above ASCII in model 6's set. The static_assert in
// vdt911_init ties it to the cell height.
constexpr u32 MODEL_6_UPPER_HALF = 0x2300;

// The dots start at bit offset 1 because the top bit of each row byte is unused. A row is one byte
// and a glyph ten, which has to match the spacing that vdt911_init writes with.
constexpr GfxDecodeLayout layout_of(u32 count) {
    return {
        .width = CELL_WIDTH,
        .height = CELL_HEIGHT,
        .element_count = count,
        .planes = 1,
        .x_offsets = gfx_steps(1, 1),
        .y_offsets = gfx_steps(8),
        .element_increment = 8 * CELL_HEIGHT,
    };
}

constexpr GfxDecodeLayout ascii_layout = layout_of(128), model_6_layout = layout_of(256);

// Entry n serves model n, since refresh picks the graphics set by model number. The four colours
// are the values 0 to 3 that refresh builds from intensity and cursor.
constexpr GfxDecodeEntry decode_list[] = {
    {REGION_GFX1, 0x0000, &ascii_layout, 0, 4},   {REGION_GFX1, 0x0500, &ascii_layout, 0, 4},
    {REGION_GFX1, 0x0000, &ascii_layout, 0, 4},   {REGION_GFX1, 0x0A00, &ascii_layout, 0, 4},
    {REGION_GFX1, 0x0F00, &ascii_layout, 0, 4},   {REGION_GFX1, 0x1400, &ascii_layout, 0, 4},
    {REGION_GFX1, 0x1E00, &model_6_layout, 0, 4}, {REGION_GFX1, 0x1900, &ascii_layout, 0, 4},
};

// ---- The keyboard: the key at bit b of port p has the index 16 p + b.

enum Key : u8 {
    // Port 0, bit 13: the mask 0x2000 in the port list below. These numbers and that list must
    // change together.
    CAPS_LOCK = 13,
    REPEAT = 33,
    CONTROL = 54,
    // Port 4, bit 2. The scan drops it for models 0 to 2.
    NOT_ON_US_1 = 66,
    LEFT_SHIFT = 74,
    RIGHT_SHIFT = 85,
    FOREIGN_OFF = 88,
    // Port 5, bit 10. On model 6 it latches the foreign state; the scan keeps it as an ordinary
    // key on models 3 to 5 alone.
    FOREIGN_ON = 90,
};

constexpr PortDefinitionEntry key(u16 mask, const char* name, HostCodes host) { return port_key(mask, name, host); }

// clang-format off
constexpr PortDefinitionEntry keyboard[] = {
    port_start(),
    key(0x0001, "F1", KEYCODE_F1), key(0x0002, "F2", KEYCODE_F2), key(0x0004, "F3", KEYCODE_F3),
    key(0x0008, "F4", KEYCODE_F4), key(0x0010, "F5", KEYCODE_F5), key(0x0020, "F6", KEYCODE_F6),
    key(0x0040, "F7", KEYCODE_F7), key(0x0080, "F8", KEYCODE_F8),
    key(0x0100, "CMD", KEYCODE_F9),
    key(0x0200, "(red)", KEYCODE_F10),
    key(0x0400, "ERASE FIELD", KEYCODE_END),
    key(0x0800, "ERASE INPUT", KEYCODE_PGDN),
    key(0x1000, "(grey)", KEYCODE_F11),
    key(0x2000, "UPPER CAPS LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    key(0x4000, "1 !", KEYCODE_1),
    key(0x8000, "2 @", KEYCODE_2),

    port_start(),
    key(0x0001, "3 #", KEYCODE_3), key(0x0002, "4 $", KEYCODE_4), key(0x0004, "5 %", KEYCODE_5),
    key(0x0008, "6 ^", KEYCODE_6), key(0x0010, "7 &", KEYCODE_7), key(0x0020, "8 *", KEYCODE_8),
    key(0x0040, "9 (", KEYCODE_9), key(0x0080, "0 )", KEYCODE_0),
    key(0x0100, "+ [", KEYCODE_MINUS),
    key(0x0200, "- ]", KEYCODE_EQUALS),
    key(0x0400, "_ =", KEYCODE_BACKSPACE),
    key(0x0800, "ESC", KEYCODE_ESC),
    key(0x1000, "7 (numpad)", KEYCODE_7_PAD), key(0x2000, "8 (numpad)", KEYCODE_8_PAD),
    key(0x4000, "9 (numpad)", KEYCODE_9_PAD),
    key(0x8000, "PRINT", KEYCODE_PRTSCR),

    port_start(),
    key(0x0001, "(up)", KEYCODE_UP),
    key(0x0002, "REPEAT", KEYCODE_LALT),
    key(0x0004, "ENTER", KEYCODE_ENTER_PAD),
    key(0x0008, "Q", KEYCODE_Q), key(0x0010, "W", KEYCODE_W), key(0x0020, "E", KEYCODE_E),
    key(0x0040, "R", KEYCODE_R), key(0x0080, "T", KEYCODE_T), key(0x0100, "Y", KEYCODE_Y),
    key(0x0200, "U", KEYCODE_U), key(0x0400, "I", KEYCODE_I), key(0x0800, "O", KEYCODE_O),
    key(0x1000, "P", KEYCODE_P),
    key(0x2000, "CHAR (left/right)", KEYCODE_OPENBRACE),
    key(0x4000, "FIELD (left/right)", KEYCODE_CLOSEBRACE),
    key(0x8000, "RETURN", KEYCODE_ENTER),

    port_start(),
    key(0x0001, "4 (numpad)", KEYCODE_4_PAD), key(0x0002, "5 (numpad)", KEYCODE_5_PAD),
    key(0x0004, "6 (numpad)", KEYCODE_6_PAD),
    key(0x0008, "(left)", KEYCODE_LEFT),
    key(0x0010, "HOME", KEYCODE_HOME),
    key(0x0020, "(right)", KEYCODE_RIGHT),
    key(0x0040, "CONTROL", KEYCODE_LCONTROL),
    key(0x0080, "A", KEYCODE_A), key(0x0100, "S", KEYCODE_S), key(0x0200, "D", KEYCODE_D),
    key(0x0400, "F", KEYCODE_F), key(0x0800, "G", KEYCODE_G), key(0x1000, "H", KEYCODE_H),
    key(0x2000, "J", KEYCODE_J), key(0x4000, "K", KEYCODE_K), key(0x8000, "L", KEYCODE_L),

    port_start(),
    key(0x0001, "; :", KEYCODE_COLON),
    key(0x0002, "' \"", KEYCODE_QUOTE),
    key(0x0004, "(not on US keyboard)", KEYCODE_BACKSLASH),
    key(0x0008, "SKIP TAB", KEYCODE_TAB),
    key(0x0010, "1 (numpad)", KEYCODE_1_PAD), key(0x0020, "2 (numpad)", KEYCODE_2_PAD),
    key(0x0040, "3 (numpad)", KEYCODE_3_PAD),
    key(0x0080, "INS CHAR", KEYCODE_INSERT),
    key(0x0100, "(down)", KEYCODE_DOWN),
    key(0x0200, "DEL CHAR", KEYCODE_DEL),
    key(0x0400, "SHIFT", KEYCODE_LSHIFT),
    key(0x0800, "Z", KEYCODE_Z), key(0x1000, "X", KEYCODE_X), key(0x2000, "C", KEYCODE_C),
    key(0x4000, "V", KEYCODE_V), key(0x8000, "B", KEYCODE_B),

    port_start(),
    key(0x0001, "N", KEYCODE_N), key(0x0002, "M", KEYCODE_M),
    key(0x0004, ", <", KEYCODE_COMMA), key(0x0008, ". >", KEYCODE_STOP), key(0x0010, "/ ?", KEYCODE_SLASH),
    key(0x0020, "SHIFT", KEYCODE_RSHIFT),
    key(0x0040, "0 (numpad)", KEYCODE_0_PAD),
    key(0x0080, ". (numpad)", KEYCODE_DEL_PAD),
    key(0x0100, "(not on US keyboard)", KEYCODE_MINUS_PAD),
    key(0x0200, "SPACE", KEYCODE_SPACE),
    key(0x0400, "(not on US keyboard)", KEYCODE_PLUS_PAD),
};
// clang-format on

/// What a key sends in the four states: plain, upper caps lock, shift, control.
struct KeyCodes {
    u8 index;
    std::array<u8, 4> codes;
};

// For keys whose code ignores the modifiers.
constexpr KeyCodes same(u8 index, u8 code) { return {index, {code, code, code, code}}; }

// clang-format off
constexpr KeyCodes model_0_keys[] = {
    same(0, 0x92), same(1, 0x93), same(2, 0x94), same(3, 0x95), same(4, 0x96), same(5, 0x97), same(6, 0x98),
    same(7, 0x99), same(8, 0x9B), same(9, 0x9C), same(10, 0x80), same(11, 0x81), same(12, 0x9F),
    {14, {0x31, 0x31, 0x21, 0x90}}, {15, {0x32, 0x32, 0x40, 0x91}}, {16, {0x33, 0x33, 0x23, 0x00}},
    {17, {0x34, 0x34, 0x24, 0xA1}}, {18, {0x35, 0x35, 0x25, 0x8D}}, {19, {0x36, 0x36, 0x5E, 0x8E}},
    {20, {0x37, 0x37, 0x26, 0x8F}}, {21, {0x38, 0x38, 0x2A, 0x7C}}, {22, {0x39, 0x39, 0x28, 0x60}},
    {23, {0x30, 0x30, 0x29, 0x7E}}, {24, {0x2B, 0x2B, 0x5B, 0x1D}}, {25, {0x2D, 0x2D, 0x5D, 0x7F}},
    {26, {0x5F, 0x5F, 0x3D, 0x5C}}, same(27, 0x1B), same(28, 0x37), same(29, 0x38), same(30, 0x39),
    same(31, 0x9A), same(32, 0x89), same(34, 0xA0), {45, {0x88, 0x88, 0x8A, 0x88}},
    {46, {0x87, 0x87, 0x8C, 0x87}}, same(47, 0x0D), same(48, 0x34), same(49, 0x35), same(50, 0x36),
    same(51, 0x88), same(52, 0x82), same(53, 0x8A), {64, {0x3B, 0x3B, 0x3A, 0x7B}}, {65, {0x27, 0x27, 0x22, 0x7D}},
    {67, {0x85, 0x85, 0x83, 0x85}}, same(68, 0x31), same(69, 0x32), same(70, 0x33), same(71, 0x86), same(72, 0x8B),
    same(73, 0x84), {82, {0x2C, 0x2C, 0x3C, 0x1C}}, {83, {0x2E, 0x2E, 0x3E, 0x1E}}, {84, {0x2F, 0x2F, 0x3F, 0x1F}},
    same(86, 0x30), same(87, 0x2E), same(89, 0x20),
};

// Letters need only their capital here; the table builder derives the four codes from it.
constexpr std::pair<u8, char> letter_keys[] = {
    {35, 'Q'}, {36, 'W'}, {37, 'E'}, {38, 'R'}, {39, 'T'}, {40, 'Y'}, {41, 'U'}, {42, 'I'}, {43, 'O'}, {44, 'P'},
    {55, 'A'}, {56, 'S'}, {57, 'D'}, {58, 'F'}, {59, 'G'}, {60, 'H'}, {61, 'J'}, {62, 'K'}, {63, 'L'},
    {75, 'Z'}, {76, 'X'}, {77, 'C'}, {78, 'V'}, {79, 'B'}, {80, 'N'}, {81, 'M'},
};
// clang-format on

using KeyTable = std::array<std::array<u8, KEYS>, 4>;

/// Every model shares it: no machine here has another.
constexpr KeyTable model_0_table = [] {
    // Starts as all zeros, so an index without an entry, such as 66 or 90, translates to code 0.
    KeyTable table{};
    for (const KeyCodes& entry : model_0_keys)
        for (std::size_t state = 0; state < 4; ++state) table[state][entry.index] = entry.codes[state];
    // ASCII arithmetic gives the states: 'Q' is 0x51, so plain is 0x71, caps lock and shift are
    // 0x51, and control is 0x11.
    for (const auto& [index, letter] : letter_keys) {
        table[0][index] = u8(letter | 0x20);
        table[1][index] = table[2][index] = u8(letter);
        table[3][index] = u8(letter & 0x1F);
    }
    return table;
}();

/// Model 6's two foreign states, plain and shifted.
u8 translate(int state, int index) {
    // States 4 and 5 have no rows of their own and borrow plain and shift; without this mapping
    // they would index past the four rows.
    const int table_state = state == 4 ? 0 : state == 5 ? 2 : state;
    return model_0_table[std::size_t(table_state)][std::size_t(index)];
}

// ---- The terminal.

struct Terminal {
    Vdt911InitParams params;
    // Collects a character bit by bit; it reaches display memory only when bit 8 of word 0 is
    // written.
    u8 data_register = 0;
    // Larger than the picture: 24 lines show 1920 cells and 12 lines show 960. The rest can still
    // be written and read through the cursor.
    std::array<u8, 2048> display{};
    // The mask is a power of two less one, and every cursor move goes through it, so the cursor
    // stays a valid index into display.
    int cursor = 0, cursor_mask = 2047;
    Timer bell = {};
    // Read in two pieces: the low seven bits in word 0, the top bit in word 1.
    u8 keyboard_data = 0;
    // data_ready marks keyboard_data as not yet taken. It is set by deliver and cleared by writing
    // bit 13 of word 1, and while it is set no new key is accepted.
    bool data_ready = false, keyboard_interrupt = false, display_enable = false, dual_intensity = false;
    // blink_state flips all the time; it matters only while blinking is on.
    bool display_cursor = false, blinking = false, blink_state = false;
    bool word_select = false, previous_word_select = false;
};

// What one scan of the keyboard must remember for the next. A single key is tracked at a time.
struct Scanner {
    // Index of the key being held, or -1 when none is.
    int last_key = -1;
    // Modifier state when that key was accepted. It becomes -1 once the modifiers change; as no
    // real state is -1, the key then cannot repeat until it is released and pressed again.
    int last_modifier = -1;
    bool foreign = false;
    // Scans counted towards the next repeat while REPEAT is down.
    u8 repeat = 0;
};

/// What the screen bitmap shows, so that a refresh draws only the cells that changed.
struct Shown {
    // No real cell can equal this: the colour in the high byte is at most 3.
    static constexpr u16 NOTHING = 0xFFFF;
    std::array<u16, 2048> cells; ///< code, and colour code << 8
    bool blank = false;
    u32 blackenings = 0;

    // Makes every cell differ from what refresh computes, so the next refresh with the display
    // enabled redraws them all.
    void forget() {
        cells.fill(NOTHING);
        blank = false;
    }
};

// The keyboard scanner is held once, not per terminal.
struct Vdt911 {
    std::array<Terminal, 1> terminals;
    std::array<Shown, 1> shown;
    Scanner scanner;
} vdt;

// The modulo folds any unit number onto the terminals that exist, here just one.
Terminal& terminal(int unit) { return vdt.terminals[std::size_t(unit) % vdt.terminals.size()]; }

// The callback is optional; without one, interrupts are simply dropped.
void raise(const Terminal& term, bool state) {
    if (term.params.interrupt_callback) term.params.interrupt_callback(state);
}

void toggle_blink(int unit) { terminal(unit).blink_state = !terminal(unit).blink_state; }

void bell_off(int unit) { beep_set_state(unit, false); }

// Wraps at the end of memory, not of the picture: with the 2047 mask, back from 0 gives 2047 and
// forward from 2047 gives 0.
void move_cursor(Terminal& term, int address) { term.cursor = address & term.cursor_mask; }

/// A key delivered: the program sees it ready, and is interrupted if it asked to be.
void deliver(Terminal& term) {
    term.data_ready = true;
    if (term.keyboard_interrupt) raise(term, true);
}

// Returns 0 plain, 1 caps lock, 2 shift, 3 control, 4 foreign, 5 foreign shifted. The tests run in
// order of priority, so control beats shift and shift beats caps lock, while the foreign state
// ignores control. It also updates the foreign latch, so it is more than a query and has to see
// the ports before the modifier keys are removed from them.
int modifier_state(const Terminal& term, std::span<const u16> ports) {
    const auto down = [&](int index) { return bit(ports[std::size_t(index / 16)], index % 16); };
    Scanner& scanner = vdt.scanner;
    if (term.params.model == MODEL_6) {
        if (down(FOREIGN_ON)) scanner.foreign = true;
        // Tested second, so with both foreign keys down the state ends up off.
        if (down(FOREIGN_OFF)) scanner.foreign = false;
    } else {
        scanner.foreign = false;
    }
    const bool shift = down(LEFT_SHIFT) || down(RIGHT_SHIFT);
    if (scanner.foreign) return shift ? 5 : 4;
    if (down(CONTROL)) return 3;
    if (shift) return 2;
    return down(CAPS_LOCK) ? 1 : 0;
}

} // namespace

constinit const std::span<const GfxDecodeEntry> vdt911_gfxdecodeinfo = decode_list;
constinit const std::span<const PortDefinitionEntry> vdt911_keyboard_ports = keyboard;

void vdt911_init() {
    // Drops the parameters and the bell timer handle as well as the screen, so terminals must be
    // set up after this.
    vdt = {};
    const std::span<u8> region = memory_region(REGION_GFX1);
    const auto put = [&](u32 offset, const Glyph& glyph) {
        // A glyph that would not fit whole in the region is skipped, which also covers a missing
        // or short region.
        if (offset + CELL_HEIGHT <= region.size()) std::ranges::copy(glyph, region.begin() + offset);
    };
    for (const CharacterSet& set : character_sets) {
        // Plain ASCII first, then the national glyphs over it; the other order would erase them.
        // For model 1, code 0x23 lands at 0x0500 + 35 * 10 = 0x065E and becomes the pound sign.
        for (int code = 0; code < 128; ++code) put(set.offset + u32(code) * CELL_HEIGHT, base_glyph(code));
        for (const auto& [code, glyph] : set.replaced) put(set.offset + u32(code) * CELL_HEIGHT, base_glyph(glyph));
    }
    for (int code = 128; code < 256; ++code)
        put(character_sets[MODEL_6].offset + u32(code) * CELL_HEIGHT, base_glyph(code));
    static_assert(MODEL_6_UPPER_HALF == 0x1E00 + 128 * CELL_HEIGHT);
}

bool vdt911_init_term(int unit, const Vdt911InitParams& params) {
    Terminal& term = terminal(unit);
    term.params = params;
    // 12 lines need 960 cells and get 1024; 24 lines need 1920 and get 2048.
    term.cursor_mask = params.screen_size ? 2047 : 1023;
    timer_pulse(BLINK_PERIOD, unit, toggle_blink);
    term.bell = timer_alloc(bell_off);
    Shown& shown = vdt.shown[std::size_t(unit) % vdt.shown.size()];
    // The record starts out zeroed, which would pass for cells already drawn with code 0 and
    // colour 0.
    shown.forget();
    shown.blackenings = screen_blackenings();
    return true;
}

/// Memory, cursor and flags outlast a reset.
void vdt911_reset() {}

// Group 0 is bits 0 to 7 and group 1 bits 8 to 15; higher groups read 0. Word 0 gives the
// character under the cursor and the key code, word 1 the cursor address and status. Reading
// changes nothing: the key stays ready until the program acknowledges it.
u16 vdt911_0_cru_r(Offset group, u16) {
    const Terminal& term = terminal(0);
    if (group > 1) return 0;
    if (!term.word_select)
        return group == 0 ? term.display[std::size_t(term.cursor)]
                          : u16((term.keyboard_data & 0x7F) | term.data_ready << 7);
    // With the cursor at 1919 (0x77F) this gives 0x7F, and the next group carries the 7 in its low
    // three bits.
    if (group == 0) return u8(term.cursor);
    // data_ready sits in bit 7 here as in word 0, so a program can poll it whichever word is
    // selected.
    return u16((term.cursor >> 8 & 7) | (term.keyboard_data >> 7) << 3 | term.previous_word_select << 5 |
               term.data_ready << 7);
}

void vdt911_0_cru_w(Offset bit_number, u16 data, u16) {
    Terminal& term = terminal(0);
    const bool value = data & 1;
    const int number = int(bit_number & 15);
    // Handled before the word is looked at, because bit 15 means the same in both; otherwise a
    // program could not switch back.
    if (number == 15) {
        // The previous value is that before the latest write, even if nothing changed: writing 1
        // twice from word 0 leaves previous at 0, then at 1.
        term.previous_word_select = std::exchange(term.word_select, value);
        return;
    }
    if (!term.word_select) {
        switch (number) {
        // Any value stores, and the cursor stays put; the program moves it with bit 10.
        case 8: term.display[std::size_t(term.cursor)] = term.data_register; break;
        case 9: break;
        case 10: move_cursor(term, term.cursor + (value ? -1 : 1)); break;
        case 11: term.blinking = value; break;
        case 12:
            term.keyboard_interrupt = value;
            // Sets the line from the present state: enabling with a key already waiting interrupts
            // at once, and disabling lowers the request.
            raise(term, term.keyboard_interrupt && term.data_ready);
            break;
        case 13: term.dual_intensity = value; break;
        case 14: term.display_enable = value; break;
        default: set_bits(term.data_register, u8(1 << number), value); break;
        }
        return;
    }
    // Bits 0 to 10 set the cursor address one bit at a time, so it passes through intermediate
    // positions. On a 12-line screen the mask discards bit 10.
    if (number <= 10) return move_cursor(term, value ? term.cursor | 1 << number : term.cursor & ~(1 << number));
    if (number == 12) term.display_cursor = value;
    // Acknowledges the key, whatever the value written. The exchange comes first so that a program
    // that polls without interrupts clears the flag too; the line is lowered only if it had been
    // raised for a waiting key.
    if (number == 13 && std::exchange(term.data_ready, false) && term.keyboard_interrupt) raise(term, false);
    if (number == 14) {
        beep_set_frequency(0, BELL_HZ);
        beep_set_state(0, true);
        // Adjusting the timer restarts it, so a bell rung during another sounds for a full 0.3
        // seconds more.
        timer_adjust(term.bell, BELL_LENGTH, 0);
    }
}

void vdt911_refresh(Bitmap& bitmap, int unit, int x, int y) {
    const Terminal& term = terminal(unit);
    Shown& shown = vdt.shown[std::size_t(unit) % vdt.shown.size()];
    if (std::exchange(shown.blackenings, screen_blackenings()) != shown.blackenings) shown.forget();
    const int lines = term.params.screen_size ? 24 : 12;
    const Rect& visible = Machine->visible_area;
    if (!term.display_enable) {
        // The area is filled once; later refreshes with the display still off have nothing to do.
        if (std::exchange(shown.blank, true)) return screen_unchanged();
        // forget clears blank, so blank must be set after it. Forgetting also ensures that the
        // whole picture returns when the display is enabled.
        shown.forget();
        shown.blank = true;
        const Rect area = Rect::sized(x, y, SCREEN_WIDTH, CELL_HEIGHT * lines);
        return fillbitmap(bitmap, palette_get_pen(0), area & visible);
    }
    shown.blank = false;
    const bool model_6 = term.params.model == MODEL_6;
    const GfxSet* set = Machine->gfx_sets[std::size_t(term.params.model & 7)];
    // A cursor that does not blink is shown steadily, whatever the blink phase.
    const bool cursor_shown = term.display_cursor && (!term.blinking || term.blink_state);
    bool drawn = false;
    for (int line = 0; line < lines; ++line) {
        for (int column = 0; column < COLUMNS; ++column) {
            const int address = line * COLUMNS + column;
            const u8 byte = term.display[std::size_t(address)];
            // In dual intensity, bit 7 of the character selects colour 1, the dimmer one; the
            // cursor adds 2 for the reversed pair.
            u32 color = term.dual_intensity && (byte & 0x80) ? 1 : 0;
            if (address == term.cursor && cursor_shown) color += 2;
            // Other models have just 128 glyphs, so bit 7 must not reach the glyph number.
            const u32 code = model_6 ? byte : byte & 0x7F;
            u16& cell = shown.cells[std::size_t(address)];
            // The colour is part of the comparison, so a cursor move or blink redraws the cells it
            // touches. 'A' under the cursor is 0x0241, and 0x0041 once the cursor has left.
            if (cell == u16(code | color << 8)) continue;
            cell = u16(code | color << 8);
            drawn = true;
            drawgfx(bitmap, set, code, color, false, false, x + CELL_WIDTH * column, y + CELL_HEIGHT * line, visible);
        }
    }
    if (!drawn) screen_unchanged();
}

void vdt911_keyboard(int unit) {
    Terminal& term = terminal(unit);
    Scanner& scanner = vdt.scanner;
    std::array<u16, KEY_PORTS> ports{};
    for (int port = 0; port < KEY_PORTS; ++port) ports[std::size_t(port)] = readinputport(port);
    // Both this and the repeat flag below must be taken before the modifier bits are cleared.
    const int state = modifier_state(term, ports);

    const auto remove = [&](int index) { ports[std::size_t(index / 16)] &= u16(~(1 << index % 16)); };
    const bool repeat = bit(ports[REPEAT / 16], REPEAT % 16);
    // With these bits cleared, a modifier held alone cannot be mistaken for a pressed key by the
    // search at the end.
    for (const int modifier :
         {int(CAPS_LOCK), int(REPEAT), int(CONTROL), int(LEFT_SHIFT), int(RIGHT_SHIFT), int(FOREIGN_OFF)})
        remove(modifier);
    const int model = term.params.model;
    if (model < 3 || model > 5) remove(FOREIGN_ON);
    if (model <= 2) remove(NOT_ON_US_1);
    if (!repeat) scanner.repeat = 0;

    const auto down = [&](int index) { return bit(ports[std::size_t(index / 16)], index % 16); };
    if (scanner.last_key >= 0 && down(scanner.last_key)) {
        if (state != scanner.last_modifier) {
            scanner.repeat = 0;
            scanner.last_modifier = -1;
        } else if (repeat && ++scanner.repeat == 5) {
            if (term.data_ready) {
                scanner.repeat = 4;
            } else {
                deliver(term);
                scanner.repeat = 0;
            }
        }
        // While the accepted key stays down, other keys are not looked at.
        return;
    }
    scanner.last_key = -1;
    // A key pressed now is not marked as seen, so if it is still down once the program
    // acknowledges, a later scan picks it up.
    if (term.data_ready) return;
    // If several keys are down, the lowest index wins. Shift with "1 !" is index 14 in state 2 and
    // sends 0x21.
    for (int index = 0; index < KEYS; ++index) {
        if (!down(index)) continue;
        scanner.last_key = index;
        scanner.last_modifier = state;
        term.keyboard_data = translate(state, index);
        return deliver(term);
    }
}

void palette_init_vdt911(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0, 0, 0);
    palette_set_color(1, 0xC0, 0xC0, 0xC0);
    palette_set_color(2, 0xFF, 0xFF, 0xFF);
    // Pairs of background and dots for colours 0 to 3: white on black, grey on black, black on
    // white, grey on white. Colour 1 is therefore dimmer than colour 0.
    constexpr u16 table[] = {0, 2, 0, 1, 2, 0, 2, 1};
    std::copy_n(table, std::min(color_table.size(), std::size(table)), color_table.begin());
}

} // namespace ti990
