// The keyboard of the PC and the AT.
#include "chips/io/at_keyboard.h"

#include "base/bits.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "video/screen.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

enum Command : u8 {
    NO_COMMAND = 0x00,
    SET_LEDS = 0xED,
    ECHO_TEST = 0xEE,
    SELECT_SET = 0xF0,
    IDENTIFY = 0xF2,
    SET_TYPEMATIC = 0xF3,
    ENABLE = 0xF4,
    DISABLE = 0xF5,
    DEFAULTS = 0xF6,
    RESEND = 0xFE,
    RESET = 0xFF,
};

constexpr u8 ACK = 0xFA, SELF_TEST_PASSED = 0xAA;
constexpr u8 EXTENDED = 0xE0, SET_1_BREAK = 0x80, SET_2_BREAK = 0xF0;
constexpr u8 SHIFTED = 0x80;

enum Key : u8 {
    LEFT_SHIFT = 42,
    RIGHT_SHIFT = 54,
    NUM_LOCK = 69,
    FIRST_EXTENDED = 96,
    PRINT_SCREEN = 99,
    FIRST_CURSOR_KEY = 101,
    PAUSE = 111,
    KEY_COUNT = 128,
};

constexpr int REPEAT_DELAY = 60, REPEAT_PERIOD = 8;
constexpr int QUEUE_CAPACITY = 255, LONGEST_TYPED = 4;

// clang-format off
/// By key; 0 where there is no such key. The keypad's * (key 55) sends 7C, and keys 86, 87 and 88, the key beside the
/// left Shift, F11 and F12, send 61, 78 and 07, as the keyboards do: a table with no code for the first and the next
/// three one place early would have F11 send F12's code and the keypad's * send nothing. That table goes on to give
/// keys 89 to 95 the codes of the extended keys after them; no key is there, so here they send nothing, as does any
/// key whose code is 0, where the table would send a code of 0.
constexpr u8 SET_2_CODES[KEY_COUNT] = {
    0x00, 0x76, 0x16, 0x1E, 0x26, 0x25, 0x2E, 0x36, 0x3D, 0x3E, 0x46, 0x45, 0x4E, 0x55, 0x66, 0x0D,
    0x15, 0x1D, 0x24, 0x2D, 0x2C, 0x35, 0x3C, 0x43, 0x44, 0x4D, 0x54, 0x5B, 0x5A, 0x14, 0x1C, 0x1B,
    0x23, 0x2B, 0x34, 0x33, 0x3B, 0x42, 0x4B, 0x4C, 0x52, 0x0E, 0x12, 0x5D, 0x1A, 0x22, 0x21, 0x2A,
    0x32, 0x31, 0x3A, 0x41, 0x49, 0x4A, 0x59, 0x7C, 0x11, 0x29, 0x58, 0x05, 0x06, 0x04, 0x0C, 0x03,
    0x0B, 0x83, 0x0A, 0x01, 0x09, 0x77, 0x7E, 0x6C, 0x75, 0x7D, 0x7B, 0x6B, 0x73, 0x74, 0x79, 0x69,
    0x72, 0x7A, 0x70, 0x71, 0x00, 0x00, 0x61, 0x78, 0x07,
};

/// The plain key whose code each extended key sends behind its prefix.
constexpr u8 PLAIN_TWINS[] = {0x1C, 0x1D, 0x35, 0x37, 0x38, 0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};

/// Runs of neighbouring keys on the US keyboard. The keyboard's own typing table sends both the backquote and the
/// tilde as Escape, character 26 as the backquote's key and Caps Lock as Ctrl; here each is typed on the key that
/// carries it, Escape (27) included, so that typed text comes out as it was written.
constexpr struct { u8 first_key; std::u32string_view plain, shifted; } TYPED_ROWS[] = {
    {0x01, U"\x1B" "1234567890-=\b\t", U"\x1B" "!@#$%^&*()_+"},
    {0x10, U"qwertyuiop[]\r", U"QWERTYUIOP{}"},
    {0x1E, U"asdfghjkl;'`", U"ASDFGHJKL:\"~"},
    {0x2B, U"\\zxcvbnm,./", U"|ZXCVBNM<>?"},
    {0x39, U" "},
};

constexpr struct { ControlCode host; u8 key; } TYPED_KEYS[] = {
    {KEYCODE_0_PAD, 0x52}, {KEYCODE_1_PAD, 0x4F}, {KEYCODE_2_PAD, 0x50}, {KEYCODE_3_PAD, 0x51}, {KEYCODE_4_PAD, 0x4B},
    {KEYCODE_5_PAD, 0x4C}, {KEYCODE_6_PAD, 0x4D}, {KEYCODE_7_PAD, 0x47}, {KEYCODE_8_PAD, 0x48}, {KEYCODE_9_PAD, 0x49},
    {KEYCODE_F1, 0x3B}, {KEYCODE_F2, 0x3C}, {KEYCODE_F3, 0x3D}, {KEYCODE_F4, 0x3E}, {KEYCODE_F5, 0x3F},
    {KEYCODE_F6, 0x40}, {KEYCODE_F7, 0x41}, {KEYCODE_F8, 0x42}, {KEYCODE_F9, 0x43}, {KEYCODE_F10, 0x44},
    {KEYCODE_F11, 0x57}, {KEYCODE_F12, 0x58},
    {KEYCODE_MINUS_PAD, 0x4A}, {KEYCODE_PLUS_PAD, 0x4E}, {KEYCODE_DEL_PAD, 0x53},
    {KEYCODE_SCRLOCK, 0x46}, {KEYCODE_NUMLOCK, 0x45}, {KEYCODE_CAPSLOCK, 0x3A},
};
// clang-format on

struct {
    AtKeyboardType type = AT_KEYBOARD_TYPE_PC;
    int port_base = 4;
    int code_set = 3;
    bool scanning = true;
    bool num_lock = false;
    Command awaiting = NO_COMMAND; // its parameter
    std::array<u8, KEY_COUNT> polls_held{};
    std::array<u8, 256> queue{};
    u8 head = 0, tail = 0;
} keyboard;

int queued() { return static_cast<u8>(keyboard.tail - keyboard.head); }
void empty_queue() { keyboard.head = keyboard.tail; }

/// A sequence goes whole or not at all, and the queue takes at most 255 bytes: the chip's queue checks nothing, so
/// 256 unread bytes would look like none and every key before them would be lost.
void send(std::initializer_list<int> bytes) {
    if (queued() + std::ssize(bytes) > QUEUE_CAPACITY) return;
    for (const int byte : bytes) keyboard.queue[keyboard.tail++] = byte;
}

void show_leds(u8 leds) {
    set_led_status(2, bit(leds, 0));
    set_led_status(0, bit(leds, 1));
    set_led_status(1, bit(leds, 2));
}

bool in_set_2_or_3() { return keyboard.code_set == 2 || keyboard.code_set == 3; }

void send_plain_key(int key, bool down) {
    if (!in_set_2_or_3()) return send({down || keyboard.code_set != 1 ? key : key | SET_1_BREAK});
    if (const u8 code = SET_2_CODES[key]) down ? send({code}) : send({SET_2_BREAK, code});
}

/// With Num Lock on, the cursor keys come wrapped in a Shift that undoes it.
void send_extended_set_1(int key, bool down) {
    const bool wrapped = keyboard.num_lock && key >= FIRST_CURSOR_KEY;
    if (wrapped && down) send({EXTENDED, LEFT_SHIFT});
    if (key == PAUSE) {
        if (down) send({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
        return;
    }
    send({EXTENDED, PLAIN_TWINS[key - FIRST_EXTENDED] | (down ? 0 : SET_1_BREAK)});
    if (wrapped && !down) send({EXTENDED, LEFT_SHIFT | SET_1_BREAK});
}

void send_extended_set_2(int key, bool down) {
    if (key == PAUSE) {
        if (down) send({0xE1, 0x14, 0x77, 0xE1, 0xF0, 0x14, 0xF0, 0x77});
    } else if (key == PRINT_SCREEN) {
        if (down) send({EXTENDED, 0x12, EXTENDED, 0x7C});
    } else {
        const u8 code = SET_2_CODES[PLAIN_TWINS[key - FIRST_EXTENDED]];
        down ? send({EXTENDED, code}) : send({EXTENDED, SET_2_BREAK, code});
    }
}

void send_key(int key, bool down) {
    if (key < FIRST_EXTENDED || key > PAUSE) return send_plain_key(key, down);
    if (keyboard.code_set == 1) send_extended_set_1(key, down);
    if (in_set_2_or_3()) send_extended_set_2(key, down);
}

void poll_key(int key) {
    u8& held = keyboard.polls_held[key];
    if (!bit(readinputport(keyboard.port_base + key / 16), key % 16)) {
        if (std::exchange(held, 0)) send_key(key, false);
        return;
    }
    if (++held == REPEAT_DELAY + REPEAT_PERIOD) held = REPEAT_DELAY;
    if (held == 1 && key == NUM_LOCK) keyboard.num_lock = !keyboard.num_lock;
    if (held == 1 || held == REPEAT_DELAY) send_key(key, true);
}

void run_command(u8 command) {
    switch (command) {
    case SELECT_SET: empty_queue(); [[fallthrough]];
    case SET_LEDS:
    case SET_TYPEMATIC: keyboard.awaiting = static_cast<Command>(command); return send({ACK});
    case ECHO_TEST: return send({ECHO_TEST});
    case IDENTIFY: return send({ACK, 0xAB, keyboard.type == AT_KEYBOARD_TYPE_MF2 ? 0x41 : 0x83});
    case ENABLE:
    case DISABLE:
    case DEFAULTS:
        keyboard.scanning = command != DISABLE;
        empty_queue();
        return send({ACK});
    case RESEND: return send({0x00});
    case RESET: empty_queue(); return send({ACK, SELF_TEST_PASSED});
    }
}

/// The key, with SHIFTED if it needs Shift; 0 if there is none.
u8 key_for(char32_t character) {
    for (const auto& row : TYPED_ROWS) {
        if (const auto place = row.plain.find(character); place != row.plain.npos) return row.first_key + place;
        if (const auto place = row.shifted.find(character); place != row.shifted.npos)
            return (row.first_key + place) | SHIFTED;
    }
    for (const auto& [host, key] : TYPED_KEYS)
        if (typed_key(host) == character) return key;
    return 0;
}

} // namespace

void at_keyboard_init(AtKeyboardType type) {
    keyboard = {.type = type};
    show_leds(0);
}

void at_keyboard_reset() {
    empty_queue();
    keyboard.polls_held = {};
    keyboard.awaiting = NO_COMMAND;
    keyboard.code_set = 1;
    show_leds(0);
    send({SELF_TEST_PASSED});
}

void at_keyboard_set_scan_code_set(int set) { keyboard.code_set = set; }
void at_keyboard_set_input_port_base(int port) { keyboard.port_base = port; }

void at_keyboard_polling() {
    if (!keyboard.scanning) return;
    update_input_ports();
    for (int key = 1; key < FIRST_EXTENDED; ++key) poll_key(key);
    for (int key = PAUSE + 1; key < KEY_COUNT; ++key) poll_key(key);
    for (int key = FIRST_EXTENDED; key <= PAUSE; ++key) poll_key(key);
}

std::optional<u8> at_keyboard_read() {
    if (queued() == 0) return std::nullopt;
    return keyboard.queue[keyboard.head++];
}

void at_keyboard_write(u8 data) {
    const Command command = std::exchange(keyboard.awaiting, NO_COMMAND);
    if (command == NO_COMMAND || bit(data, 7)) return run_command(data);
    if (command == SET_LEDS) {
        send({ACK});
        show_leds(data);
    } else if (command == SELECT_SET) {
        if (data == 0) return send({keyboard.code_set});
        keyboard.code_set = data;
    }
}

int inputx_queue_chars_at_keyboard(std::span<const char32_t> text) {
    int taken = 0;
    for (; taken < std::ssize(text) && queued() + LONGEST_TYPED <= QUEUE_CAPACITY; ++taken) {
        const u8 code = key_for(text[taken]);
        const u8 key = code & ~SHIFTED;
        if (code & SHIFTED) send({RIGHT_SHIFT});
        if (key) send({key, key | SET_1_BREAK});
        if (code & SHIFTED) send({RIGHT_SHIFT | SET_1_BREAK});
    }
    return taken;
}

bool inputx_accept_char_at_keyboard(char32_t character) { return key_for(character) != 0; }
