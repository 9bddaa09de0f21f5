// The Adam's keyboard as the network master serves it: each frame the held keys become codes in a small buffer, and
// a held key gives its code again every 21 frames.
#include "systems/adam/machine.h"

#include "base/bits.h"
#include "input/ports.h"

namespace adam {
namespace {

/// A key is its port's place after the first keyboard port, times 8, plus its bit.
enum Key : u8 {
    ESCAPE = 0,
    A = 1, // to Z = 26
    CLOSE_BRACKET = 27,
    BACKSLASH,
    TILDE,
    MINUS,
    COLON,
    DIGIT_0 = 32, // to DIGIT_9 = 41
    QUOTE = 42,
    EQUALS,
    COMMA,
    STOP,
    SLASH,
    OPEN_BRACKET,
    SOFT_KEY_1 = 48, // to SOFT_KEY_6 = 53
    SPACE = 54,
    RETURN,
    WILD_CARD = 56, // WILD CARD, UNDO, MOVE, STORE, INSERT, PRINT, CLEAR, DELETE
    DELETE = 63,
    HOME = 64,
    UP,
    DOWN,
    LEFT,
    RIGHT,
    TAB,
    LSHIFT,
    RSHIFT,
    LCONTROL,
    RCONTROL,
    SHIFT_LOCK,
    NO_KEY = 0xFF,
};

/// Which of the four states of shift and control a row is given in.
enum Modes : u8 { PLAIN = 1, SHIFT = 2, CONTROL = 4, BOTH = 8, ANY = 15 };

struct Row {
    Modes modes;
    Key key, second = NO_KEY; ///< with a second key, both must be held
};

/// A code and the rows that give it. A code with two rows has one timer, so it is given while either holds.
struct Translation {
    u8 code = 0;
    std::array<Row, 2> rows{};
    int count = 0;
};

struct Table {
    std::array<Translation, 176> codes{};
    int count = 0;

    constexpr void add(u8 code, Row row) {
        for (int i = 0; i < count; ++i) {
            if (codes[i].code == code) {
                codes[i].rows[codes[i].count++] = row;
                return;
            }
        }
        codes[count++] = {.code = code, .rows = {row}, .count = 1};
    }
    constexpr void add_run(u8 first, int length, Modes modes, int first_key) {
        for (int i = 0; i < length; ++i) add(u8(first + i), {modes, Key(first_key + i)});
    }
};

constexpr Key digit(int value) { return Key(DIGIT_0 + value); }
constexpr Key letter(char value) { return Key(A + (value - 'A')); }

/// In the order in which the codes of one frame enter the buffer.
constexpr Table make_table() {
    Table table;
    const Modes plain_or_control = Modes(PLAIN | CONTROL), plain_or_shift = Modes(PLAIN | SHIFT);
    table.add(0xB8, {SHIFT, DELETE});
    table.add(0xB9, {SHIFT, TAB});
    constexpr u8 shifted_digits[10] = {0x29, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5F, 0x26, 0x2A, 0x28};
    for (int i = 0; i < 10; ++i) table.add(shifted_digits[i], {SHIFT, digit(i)});
    table.add_run(0x30, 10, PLAIN, DIGIT_0);
    table.add(0x00, {CONTROL, digit(2)});
    table.add(0x1F, {CONTROL, digit(6)});
    table.add_run(0x41, 26, SHIFT, A);
    table.add_run(0x01, 26, CONTROL, A);
    table.add(0x0D, {ANY, RETURN});
    table.add(0x09, {ANY, TAB});
    table.add(0x08, {ANY, DELETE});
    table.add_run(0x61, 26, PLAIN, A);
    table.add(0x22, {SHIFT, QUOTE});
    table.add(0x3A, {SHIFT, COLON});
    table.add(0x3C, {SHIFT, COMMA});
    table.add(0x3D, {SHIFT, EQUALS});
    table.add(0x3E, {SHIFT, STOP});
    table.add(0x3F, {SHIFT, SLASH});
    table.add(0x60, {SHIFT, MINUS});
    table.add(0x7B, {SHIFT, OPEN_BRACKET});
    table.add(0x7C, {SHIFT, BACKSLASH});
    table.add(0x7D, {SHIFT, CLOSE_BRACKET});
    table.add(0x7E, {SHIFT, TILDE});
    table.add_run(0x89, 6, SHIFT, SOFT_KEY_1);
    table.add_run(0x98, 8, SHIFT, WILD_CARD);
    table.add(0xA4, {CONTROL, UP});
    table.add(0xA5, {CONTROL, RIGHT});
    table.add(0xA6, {CONTROL, DOWN});
    table.add(0xA7, {CONTROL, LEFT});
    table.add(0x7F, {CONTROL, DELETE});
    table.add(0x1B, {CONTROL, OPEN_BRACKET});
    table.add(0x1B, {ANY, ESCAPE});
    table.add(0x1C, {CONTROL, BACKSLASH});
    table.add(0x1D, {CONTROL, CLOSE_BRACKET});
    table.add(0x1E, {CONTROL, TILDE});
    table.add(0x20, {PLAIN, SPACE});
    table.add(0x27, {PLAIN, QUOTE});
    table.add(0x2B, {PLAIN, EQUALS});
    table.add(0x2C, {PLAIN, COMMA});
    table.add(0x2D, {PLAIN, MINUS});
    table.add(0x2E, {PLAIN, STOP});
    table.add(0x2F, {PLAIN, SLASH});
    table.add(0x3B, {PLAIN, COLON});
    table.add(0x5B, {PLAIN, OPEN_BRACKET});
    table.add(0x5C, {PLAIN, BACKSLASH});
    table.add(0x5D, {PLAIN, CLOSE_BRACKET});
    table.add(0x5E, {PLAIN, TILDE});
    table.add(0x80, {plain_or_control, HOME});
    table.add_run(0x81, 6, plain_or_control, SOFT_KEY_1);
    table.add_run(0x90, 8, plain_or_control, WILD_CARD);
    table.add(0xA0, {plain_or_shift, UP});
    table.add(0xA1, {plain_or_shift, RIGHT});
    table.add(0xA2, {plain_or_shift, DOWN});
    table.add(0xA3, {plain_or_shift, LEFT});
    constexpr Key pairs[8][2] = {{UP, RIGHT}, {DOWN, RIGHT}, {DOWN, LEFT}, {UP, LEFT},
                                 {HOME, UP},  {HOME, RIGHT}, {HOME, DOWN}, {HOME, LEFT}};
    for (int i = 0; i < 8; ++i) table.add(u8(0xA8 + i), {plain_or_shift, pairs[i][0], pairs[i][1]});
    return table;
}

constexpr Table translation = make_table();
static_assert(translation.count == 175);
static_assert(letter('Z') == CLOSE_BRACKET - 1);

constexpr u8 REPEAT_START = u8(~20); ///< counts up to 0 in 21 frames

} // namespace

void clear_keyboard_buffer() {
    adam_state.keyboard_buffer = {};
    adam_state.keyboard_count = 0;
    adam_state.key_timers = {};
}

u8 getKeyFromBuffer() {
    if (adam_state.keyboard_count == 0) return 0;
    const u8 code = adam_state.keyboard_buffer[0];
    std::ranges::copy(std::span(adam_state.keyboard_buffer).subspan(1), adam_state.keyboard_buffer.begin());
    adam_state.keyboard_buffer.back() = 0;
    --adam_state.keyboard_count;
    return code;
}

void addToKeyboardBuffer(u8 code) {
    if (adam_state.key_timers[code] != 0 || adam_state.keyboard_count >= KEYBOARD_BUFFER) return;
    adam_state.keyboard_buffer[adam_state.keyboard_count++] = code;
    adam_state.key_timers[code] = REPEAT_START;
}

void exploreKeyboard() {
    for (u8& timer : adam_state.key_timers) {
        if (timer != 0) ++timer;
    }
    std::array<u8, KEYBOARD_PORTS> held{}; // the ports are active low
    for (int port = 0; port < KEYBOARD_PORTS; ++port) held[port] = u8(~readinputport(KEYBOARD_PORT + port));
    const auto down = [&](Key key) { return key != NO_KEY && bit(held[key / 8], key % 8); };
    const bool shift = down(LSHIFT) || down(RSHIFT) || down(SHIFT_LOCK);
    const bool control = down(LCONTROL) || down(RCONTROL);
    const Modes mode = shift ? (control ? BOTH : SHIFT) : (control ? CONTROL : PLAIN);
    for (int i = 0; i < translation.count; ++i) {
        const Translation& entry = translation.codes[i];
        bool given = false;
        for (int r = 0; r < entry.count; ++r) {
            const Row& row = entry.rows[r];
            given = given || ((row.modes & mode) && down(row.key) && (row.second == NO_KEY || down(row.second)));
        }
        if (given) {
            addToKeyboardBuffer(entry.code);
        } else {
            adam_state.key_timers[entry.code] = 0;
        }
    }
}

} // namespace adam
