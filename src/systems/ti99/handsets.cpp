// The infrared handsets of the 99/4, whose 12-bit messages the console takes nibble by nibble with a handshake, and
// the mouse, whose movement it reads as two 3-bit codes through one column of the keyboard.
#include "chips/io/tms9901.h"
#include "core/timer.h"
#include "input/ports.h"
#include "systems/ti99/ti99.h"

#include <algorithm>
#include <array>

namespace ti99 {
namespace {

// Handset key 3 doubles as a modifier: held with another key, it adds 0x20 to that key's code.
constexpr int HANDSETS = 4, HANDSET_INTERRUPT = 12, NEXT_KEY = 3;
constexpr double NIBBLE_DELAY = 30e-6, LAST_NIBBLE_DELAY = 1e-3;
constexpr int MOUSE_BUTTON1 = 13, MOUSE_BUTTON2 = 14;

struct Handsets {
    u32 buffer = 0; ///< the message being sent, inverted; its low nibble is what the console reads
    int count = 0;  ///< nibbles still to send
    // ready flips with each nibble, so the console's acknowledge has to alternate with it.
    bool ready = false, last_ack = false;
    // What each handset last reported; a scan posts only when its reading differs from this.
    std::array<u8, HANDSETS> last_key{}, last_stick{};
    Timer nibble_timer = {};
};

struct Mouse {
    // toggle picks the axis being read: false for x, true for y.
    bool last_select = false, toggle = false;
    // Movement not yet handed to the console.
    int acc_x = 0, acc_y = 0;
    // The 3-bit codes latched for the current pair of reads.
    int x = 0, y = 0;
    int last_port_x = 0, last_port_y = 0;
};

Handsets handsets;
Mouse mouse;

// Overwrites whatever is in the buffer, so callers make sure no nibble of an earlier message has
// been taken.
void post(u32 message) {
    handsets.ready = true;
    handsets.buffer = ~message;
    handsets.count = 3;
    tms9901_set_single_int(0, HANDSET_INTERRUPT, true);
}

/// Magnitudes 0-7 go out in the order the receiver counts them.
constexpr int stick_code(int m) {
    // Yields 0, 1, 3, 2, 6, 7, 5, 4 for 0 to 7: neighbouring magnitudes differ in one bit.
    if (m & 4) m ^= 3;
    if (m & 2) m ^= 1;
    return m;
}

bool scan_stick(int n) {
    int x = readinputport(HANDSET_STICK_PORT + 2 * n) & 0xF, y = readinputport(HANDSET_STICK_PORT + 1 + 2 * n) & 0xF;
    const u8 position = u8(y << 4 | x);
    if (position == handsets.last_stick[std::size_t(n)]) return false;
    handsets.last_stick[std::size_t(n)] = position;
    // 7 is the centre. A centred axis counts as not positive, so its sign bit is set with
    // magnitude 0. For handset 0 with x = 4 and y = 7 the message is 0x451.
    x -= 7;
    y -= 7;
    u32 signs = 0;
    if (x <= 0) {
        signs |= 0x040;
        x = -x;
    }
    if (y <= 0) {
        signs |= 0x400;
        y = -y;
    }
    post(1 | u32(n) << 1 | u32(stick_code(x)) << 3 | u32(stick_code(y)) << 7 | signs);
    return true;
}

bool scan_keypad(int n) {
    const u32 low = readinputport(HANDSET_KEYPAD_PORT + n), high = readinputport(HANDSET_KEYPAD_PORT + 1 + n);
    // Twenty keys per handset run across 16-bit ports: handset 3 starts at key bit 60, which is
    // bit 12 of its first port.
    const u32 keys = (high << 16 | low) >> (4 * n);
    const auto held = [&](int key) { return bool(keys >> key & 1); };
    const u8 last = handsets.last_key[std::size_t(n)];
    u8 code = 0;
    if (last != 0 && last != 0x24 && held(last & 0x1F)) {
        if (bool(last & 0x20) == held(NEXT_KEY)) return false;
        code = u8((last & ~0x20) | (held(NEXT_KEY) ? 0x20 : 0));
    } else if (held(0)) {
        code = 1;
    } else {
        for (int key = 1; key < 20 && !code; ++key)
            if (held(key)) code = u8(key + 1);
    }
    // With no key down the code is 0, so a release is sent as a message too.
    if (code == last) return false;
    handsets.last_key[std::size_t(n)] = code;
    // Bit 0 stays clear to mark a keypad message; bits 1-2 hold the handset, as in a stick
    // message.
    post(u32(code) << 4 | u32(n) << 1);
    return true;
}

void nibble_step(int) {
    handsets.ready = !handsets.ready;
    handsets.buffer = u32(s32(handsets.buffer) >> 4);
    --handsets.count;
    tms9901_set_single_int(0, HANDSET_INTERRUPT, false);
    // The last nibble needs no acknowledge: this delay ends the message by itself, and the next
    // poll follows at once.
    if (handsets.count == 1)
        timer_adjust(handsets.nibble_timer, LAST_NIBBLE_DELAY);
    else if (handsets.count == 0)
        handset_poll();
}

} // namespace

void handsets_reset() {
    handsets = {.nibble_timer = timer_alloc(nibble_step)};
    mouse = {};
}

void handset_poll() {
    if (!ti99_state.has_handset) return;
    // One message at a time: the first source that changed is posted, and the others wait for a
    // later poll.
    if (handsets.count == 0) {
        for (int n = 0; n < HANDSETS; ++n)
            if (scan_stick(n)) return;
        for (int n = 0; n < HANDSETS; ++n)
            if (scan_keypad(n)) return;
    } else if (handsets.count == 3) {
        // No nibble has been taken yet, so the message may still be replaced by a newer state of
        // the same source. Once sending has begun it is left alone.
        const u32 message = ~handsets.buffer;
        const int n = int(message >> 1 & 3);
        // Rescanning reposts the message only when its source has changed.
        if (message & 1)
            scan_stick(n);
        else
            scan_keypad(n);
    }
}

u8 handset_nibble() { return ti99_state.has_handset ? u8(handsets.buffer & 0xF) : 0; }
bool handset_ready() { return ti99_state.has_handset && handsets.ready; }
// Not busy only while a complete message waits untouched.
bool handset_busy() { return !ti99_state.has_handset || handsets.count != 3; }

void handset_ack_w(bool level) {
    if (!ti99_state.has_handset || handsets.count == 0 || level == handsets.last_ack) return;
    handsets.last_ack = level;
    // Only the level that matches ready acknowledges the current nibble.
    if (level == handsets.ready) timer_adjust(handsets.nibble_timer, NIBBLE_DELAY);
}

void mouse_frame() {
    const auto delta = [](int port, int& last) {
        const int value = readinputport(port) & 0xFF;
        int d = value - last;
        // The port is an 8-bit counter that wraps: from 250 to 5 is -245, taken as +11.
        if (d > 128) d -= 256;
        if (d < -128) d += 256;
        last = value;
        return d;
    };
    mouse.acc_x += delta(MOUSE_X_PORT, mouse.last_port_x);
    mouse.acc_y += delta(MOUSE_Y_PORT, mouse.last_port_y);
}

void mouse_select(bool selected) {
    if (selected == mouse.last_select) return;
    mouse.last_select = selected;
    if (!selected) {
        mouse.toggle = !mouse.toggle;
        return;
    }
    // Both axes are latched together on the select that starts with x, so the y read next belongs
    // to the same moment.
    if (mouse.toggle) return;
    const auto latch = [](int& acc, int& code) {
        // A code carries -4 to 3 and the rest stays for later reads: 10 sends 3, as code 2, and
        // leaves 7. No movement is code 7.
        const int c = std::clamp(acc, -4, 3);
        acc -= c;
        code = (c - 1) & 7;
    };
    latch(mouse.acc_x, mouse.x);
    latch(mouse.acc_y, mouse.y);
}

u8 mouse_code() { return u8((mouse.toggle ? mouse.y : mouse.x) & 7); }

u8 mouse_byte() {
    const u16 buttons = readinputport(KEY_PORT + 3);
    // The axis code fills bits 4-6, leaving bits 3 and 7 to the buttons.
    u8 value = u8((mouse.toggle ? mouse.y : mouse.x) << 4);
    if (buttons >> MOUSE_BUTTON1 & 1) value |= 0x08;
    if (buttons >> MOUSE_BUTTON2 & 1) value |= 0x80;
    return value;
}

} // namespace ti99
