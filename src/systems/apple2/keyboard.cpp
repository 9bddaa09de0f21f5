// The AY-3600 keyboard encoder: it scans the keys sixty times a second, latches the code of a new key with its strobe,
// repeats a held key and starts the Control-Apple-Reset reset.
#include "systems/apple2/apple2.h"

#include "base/tables.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "video/screen.h"

namespace apple2 {
namespace {

constexpr int KEYS_PER_ROW = 8, KEYS = KEY_ROWS * KEYS_PER_ROW;
constexpr int REPEAT_DELAY = 80; // scans before a held key repeats, counting its first
constexpr u16 HELD_LIMIT = 65000;
constexpr int CAPS_LED = 1;

/// The codes of a key without a modifier, with Control, with Shift, and with both.
using KeyCodes = std::array<u8, 4>;

constexpr KeyCodes same(u8 code) { return {code, code, code, code}; }
constexpr KeyCodes shifted(u8 plain, u8 shift) { return {plain, plain, shift, shift}; }
constexpr KeyCodes letter(char capital) {
    const u8 upper = u8(capital);
    return {u8(upper + 0x20), u8(upper - 0x40), upper, u8(upper - 0x40)};
}

// clang-format off
constexpr KeyCodes KEYMAP[KEYS] = {
    same(0x7F), same(0x08), same(0x09), same(0x0A), same(0x0B), same(0x0D), same(0x15), same(0x1B),
    same(0x20), shifted(0x27, 0x22), shifted(0x2C, 0x3C), {0x2D, 0x2D, 0x5F, 0x1F},
    shifted(0x2E, 0x3E), shifted(0x2F, 0x3F), shifted(0x30, 0x29), shifted(0x31, 0x21),
    {0x32, 0x00, 0x40, 0x00}, shifted(0x33, 0x23), shifted(0x34, 0x24), shifted(0x35, 0x25),
    {0x36, 0x1E, 0x5E, 0x1E}, shifted(0x37, 0x26), shifted(0x38, 0x2A), shifted(0x39, 0x28),
    shifted(0x3B, 0x3A), shifted(0x3D, 0x2B), {0x5B, 0x1B, 0x7B, 0x1B}, {0x5C, 0x1C, 0x7C, 0x1C},
    {0x5D, 0x1D, 0x7D, 0x1D}, shifted(0x60, 0x7E), letter('A'), letter('B'),
    letter('C'), letter('D'), letter('E'), letter('F'), letter('G'), letter('H'), letter('I'), letter('J'),
    letter('K'), letter('L'), letter('M'), letter('N'), letter('O'), letter('P'), letter('Q'), letter('R'),
    letter('S'), letter('T'), letter('U'), letter('V'), letter('W'), letter('X'), letter('Y'), letter('Z'),
};
// clang-format on

/// With Caps Lock the letters give capitals alone and small letters with Shift.
constexpr u8 key_code(int key, int modifier, bool caps) {
    const bool is_letter = key >= 30;
    if (caps && is_letter) modifier ^= 2;
    return KEYMAP[key][modifier];
}

struct Encoder {
    // How many scans each key has been down. It is kept for each key, not each code: with Control held, several
    // keys give the same code.
    std::array<u16, KEYS> held{};
    u8 keydata = 0;
    bool keystrobe = false, anykey = false;
};

/// What survives a reset.
struct Repeat {
    u8 last_key = 0xFF;
    int countdown = REPEAT_DELAY;
};

Encoder encoder;
Repeat repeat;

void strobe() {
    encoder.keystrobe = true;
    encoder.keydata = repeat.last_key;
}

void ay3600_scan(int) {
    const u16 modifiers = readinputport(MODIFIERS_PORT);
    const bool caps = modifiers & CAPS_LOCK;
    set_led_status(CAPS_LED, caps);
    const int modifier = (modifiers & (LEFT_SHIFT | RIGHT_SHIFT) ? 2 : 0) + (modifiers & CONTROL ? 1 : 0);
    if ((modifiers & CONTROL) && (modifiers & RESET_KEY) && (modifiers & (OPEN_APPLE | SOLID_APPLE))) machine_reset();

    bool any = false;
    for (int row = 0; row < KEY_ROWS; ++row) {
        const u16 keys = readinputport(KEY_ROWS_PORT + row);
        for (int bit = 0; bit < KEYS_PER_ROW; ++bit) {
            const int key = row * KEYS_PER_ROW + bit;
            u16& held = encoder.held[key];
            if (!(keys & (1 << bit))) {
                held = 0;
                continue;
            }
            any = true;
            if (held < HELD_LIMIT) ++held;
            if (held == 1) {
                repeat.countdown = REPEAT_DELAY;
                repeat.last_key = key_code(key, modifier, caps);
            }
        }
    }

    if (!any) {
        repeat = {};
    } else if (repeat.countdown == 0) {
        strobe();
    } else if (--repeat.countdown == REPEAT_DELAY - 1 || repeat.countdown == 0) {
        strobe();
    }
    encoder.anykey = encoder.keydata == repeat.last_key;
}

} // namespace

void AY3600_init() {
    encoder = {};
    timer_pulse(time_in_hz(60), 0, ay3600_scan);
    set_led_status(CAPS_LED, true);
}

u8 AY3600_keydata_strobe_r() { return u8((encoder.keydata & 0x7F) | (encoder.keystrobe ? 0x80 : 0)); }

u8 AY3600_anykey_clearstrobe_r() {
    encoder.keystrobe = false;
    return u8((encoder.keydata & 0x7F) | (encoder.anykey ? 0x80 : 0));
}

/// One character for each free strobe. Typed text ends its lines with a new line, 0x0A, which this keyboard gives
/// for the down arrow: it is latched as Return, 0x0D, so that a typed line is entered rather than the cursor moved.
int inputx_queue_chars_AY3600(std::span<const char32_t> characters) {
    if (encoder.keystrobe || characters.empty()) return 0;
    encoder.keydata = characters[0] == U'\n' ? 0x0D : u8(characters[0]);
    encoder.keystrobe = true;
    return 1;
}

bool inputx_accept_char_AY3600(char32_t character) { return character < 128; }

} // namespace apple2
