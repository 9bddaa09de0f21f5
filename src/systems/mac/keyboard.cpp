// The Macintosh's two serial devices on its VIA: the keyboard, which answers each command byte that the ROM shifts
// out with one byte of its own, and the real-time clock, whose command and data bits are clocked through three port
// B lines. The clock keeps the seconds since 1904 and 20 bytes of parameter RAM, the machine's battery memory.
#include "systems/mac/mac.h"

#include "base/log.h"
#include "chips/io/via6522.h"
#include "core/timer.h"
#include "files/file.h"
#include "input/ports.h"

#include <ctime>

namespace mac {
namespace {

// The keyboard's answer when no key has changed. scan() also returns it as its empty result, so
// callers compare against it to tell whether there is a key code to deliver.
constexpr u8 NOTHING_CHANGED = 0x7B;
constexpr u8 KEYPAD_PREFIX = 0x79, SHIFT_PRESSED = 0x71, SHIFT_RELEASED = 0xF1;
constexpr u8 RELEASED = 0x80;
constexpr int KEYPAD_PORT = 4, ARROW_PORT = 6, SHIFT_PORT = 3;
constexpr u16 SHIFT_BIT = 0x0100;
constexpr double INQUIRY_WAIT = 0.25;
constexpr int FRAMES_A_SECOND = 60;

enum Command : u8 { INQUIRY = 0x10, INSTANT = 0x14, MODEL = 0x16, TEST = 0x36 };
constexpr u8 MODEL_NUMBER = 0x17, TEST_PASSED = 0x7D;

enum ClockPort : u8 { DATA = 0x01, CLOCK = 0x02, NOT_SELECTED = 0x04 };
constexpr int PARAMETER_BYTES = 20;

struct Keyboard {
    // Compared with the input ports to find changes. A key pressed and released again between two
    // scans leaves no trace here and is not reported.
    std::array<u16, KEY_PORTS> keys{}; ///< the state last reported
    // The bytes still owed from a key whose report takes more than one, oldest first.
    std::array<u8, 2> queue{};
    int queued = 0;
    u8 reply = 0;
    // True from a command byte until mac_keyboard_answer(). A result found meanwhile goes into
    // `reply` instead of straight to the VIA.
    bool in_transfer = false;
    // An INQUIRY found nothing and its answer is being held back, until a key changes, the timer
    // expires or another command arrives.
    bool inquiry_pending = false;
    Timer inquiry_timer;
};

struct Clock {
    bool not_selected = true;
    bool last_clock = false;
    u8 shift = 0;
    // Bits taken in while receiving, bits left to send while `sending`.
    int bits = 0;
    bool sending = false;
    int data_out = 0;
    bool data_phase = false;
    u8 command = 0;
    bool write_protect = true;
    std::array<u8, 4> seconds{}; ///< least significant first
    std::array<u8, PARAMETER_BYTES> parameters{};
};

/// The CA1 and CA2 levels and the frame count run on through resets.
struct Frames {
    bool ca1 = false, ca2 = false;
    int count = 0;
};

struct Devices {
    Keyboard keyboard;
    Clock clock;
    Frames frames;
} devices;

Keyboard& keyboard = devices.keyboard;
Clock& rtc = devices.clock;

// ---- The keyboard.

u8 scan() {
    if (keyboard.queued) {
        const u8 next = keyboard.queue[0];
        keyboard.queue[0] = keyboard.queue[1];
        --keyboard.queued;
        return next;
    }
    for (int i = 0; i < KEY_PORTS; ++i) {
        const u16 now = readinputport(FIRST_KEY_PORT + i);
        const u16 changed = now ^ keyboard.keys[i];
        if (!changed) continue;
        const int j = std::countr_zero(changed);
        const u16 mask = u16(1 << j);
        // Only the reported key is brought up to date, so other changes in the same port still
        // differ and are found by later calls.
        keyboard.keys[i] ^= mask;
        const u8 release = now & mask ? 0 : RELEASED;
        if (i < KEYPAD_PORT) return u8(((16 * i + j) * 2 + 1) | release);
        const u8 code = u8(i == ARROW_PORT ? j * 2 + 1 : (16 * (i - KEYPAD_PORT) + j) * 2 + 1);
        // These four keypad codes are also arrow codes: bit 2 of either port gives 0x05. A shift
        // byte ahead of the prefix tells the keypad key apart, so pressing it sends 0x71, 0x79,
        // 0x05 and releasing it 0xF1, 0x79, 0x85. With the real shift key held, no shift byte is
        // added.
        const bool shifted = i == KEYPAD_PORT && (code == 0x05 || code == 0x0D || code == 0x11 || code == 0x1B);
        if (shifted && !(readinputport(FIRST_KEY_PORT + SHIFT_PORT) & SHIFT_BIT)) {
            keyboard.queue = {KEYPAD_PREFIX, u8(code | release)};
            keyboard.queued = 2;
            return release ? SHIFT_RELEASED : SHIFT_PRESSED;
        }
        keyboard.queue[0] = u8(code | release);
        keyboard.queued = 1;
        return KEYPAD_PREFIX;
    }
    return NOTHING_CHANGED;
}

// The wait ran out without a key. If the command's transfer is still going on, the answer is left
// for mac_keyboard_answer() to send.
void inquiry_expired(int) {
    keyboard.inquiry_pending = false;
    if (keyboard.in_transfer)
        keyboard.reply = NOTHING_CHANGED;
    else
        via_set_input_si(0, NOTHING_CHANGED);
}

// ---- The clock.

void clear_transfer() {
    rtc.data_out = 0;
    rtc.sending = false;
    rtc.bits = 0;
    rtc.shift = 0;
    rtc.data_phase = false;
}

u8 clock_read(int address) {
    if (address < 8) return rtc.seconds[address & 3];
    if (address < 12) return rtc.parameters[16 + (address & 3)];
    if (address < 16) {
        logerror("Unknown RTC read command : %X\n", rtc.command);
        return 0;
    }
    return rtc.parameters[address & 15];
}

void clock_write(int address, u8 data) {
    // Tested before the write protection, since otherwise a protected clock could never be
    // unlocked. Command 0x35 reaches this: 0x35 >> 2 is 13.
    if (address == 13) {
        rtc.write_protect = data & 0x80;
        return;
    }
    if (rtc.write_protect) return;
    if (address < 8)
        rtc.seconds[address & 3] = data;
    else if (address < 12)
        rtc.parameters[16 + (address & 3)] = data;
    else if (address == 14 || address == 15)
        logerror("Unknown RTC write command : %X, data = %d\n", rtc.command, data);
    else if (address >= 16)
        rtc.parameters[address & 15] = data;
}

// Takes a whole byte, either a command or the data of the write command before it. In a command
// the low two bits must be 01, bits 2 to 6 are the address and bit 7 asks for a read.
void execute(u8 byte) {
    if (rtc.data_phase) {
        clock_write(rtc.command >> 2 & 31, byte);
        return;
    }
    if ((byte & 3) != 1) {
        logerror("Unknown RTC command : %X\n", byte);
        return;
    }
    rtc.command = byte;
    if (byte & 0x80) {
        rtc.sending = true;
        rtc.shift = clock_read(byte >> 2 & 31);
        rtc.bits = 8;
    } else {
        rtc.data_phase = true;
        rtc.shift = 0;
        rtc.bits = 0;
    }
}

void clock_pulse(bool data) {
    // A read's byte goes out highest bit first, beginning with the pulse after the command's
    // eighth. Once it is used up, the line reads 0.
    if (rtc.sending) {
        if (rtc.bits > 0) {
            --rtc.bits;
            rtc.data_out = rtc.shift >> rtc.bits & 1;
        } else {
            rtc.data_out = 0;
        }
        return;
    }
    // The count runs on past a byte: only a write's command starts it again, so a selection takes one command and
    // the one data byte of a write, and lets what follows go by until the chip is deselected. Past 8 it need only
    // stay there.
    rtc.shift = u8(rtc.shift << 1 | (data ? 1 : 0));
    if (rtc.bits <= 8 && ++rtc.bits == 8) execute(rtc.shift);
}

// Both selecting and deselecting drop a half-finished transfer, but a call without a change must
// not, as it comes with each port B write.
void clock_enable(bool not_selected) {
    if (not_selected == rtc.not_selected) return;
    rtc.not_selected = not_selected;
    clear_transfer();
}

/// The seconds from the start of 1904 to now, in local standard time.
u32 seconds_since_1904() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    // Days from 1 March of year 0 by the civil calendar, as in the usual proleptic formula.
    const auto days_from_civil = [](s64 y, unsigned m, unsigned d) {
        y -= m <= 2;
        const s64 era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = unsigned(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + s64(doe);
    };
    const s64 days = days_from_civil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) -
                     days_from_civil(1904, 1, 1);
    s64 seconds = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    if (local.tm_isdst > 0) seconds -= 3600;
    // The 32-bit count wraps around to 0 in February 2040.
    return u32(seconds);
}

} // namespace

void mac_keyboard_reset() {
    devices.frames = {};
    keyboard.inquiry_pending = false;
    keyboard.keys = {};
    keyboard.queued = 0;
}

void mac_keyboard_init() { keyboard.inquiry_timer = timer_alloc(inquiry_expired); }

void mac_keyboard_command(u8 byte) {
    keyboard.in_transfer = true;
    // A new command replaces the held-back inquiry, whose timer must not answer in its place.
    if (keyboard.inquiry_pending) {
        keyboard.inquiry_pending = false;
        timer_enable(keyboard.inquiry_timer, false);
    }
    switch (byte) {
    case INQUIRY:
        keyboard.reply = scan();
        if (keyboard.reply == NOTHING_CHANGED) {
            keyboard.inquiry_pending = true;
            timer_adjust(keyboard.inquiry_timer, INQUIRY_WAIT);
        }
        break;
    case INSTANT: keyboard.reply = scan(); break;
    case MODEL:
        keyboard.keys = {};
        keyboard.queued = 0;
        keyboard.reply = MODEL_NUMBER;
        break;
    case TEST: keyboard.reply = TEST_PASSED; break;
    default: keyboard.reply = 0; break;
    }
}

void mac_keyboard_answer() {
    keyboard.in_transfer = false;
    // With an inquiry pending nothing is sent yet: inquiry_expired() or mac_end_of_frame() sends
    // the answer later.
    if (!keyboard.inquiry_pending) via_set_input_si(0, keyboard.reply);
}

void mac_clock_reset() {
    rtc.last_clock = false;
    rtc.write_protect = true;
    // Set to the opposite first, because clock_enable() ignores a call that changes nothing and
    // would not clear the transfer.
    rtc.not_selected = false;
    clock_enable(true);
}

void mac_clock_port_b(u8 data) {
    clock_enable(data & NOT_SELECTED);
    const bool clock = data & CLOCK;
    // A bit counts on the falling edge of the clock line, with the selection already brought up to
    // date from the same write.
    if (rtc.last_clock && !clock && !rtc.not_selected) clock_pulse(data & DATA);
    rtc.last_clock = clock;
}

int mac_clock_data_out() { return rtc.data_out; }

void mac_end_of_frame() {
    if (keyboard.inquiry_pending) {
        const u8 code = scan();
        if (code != NOTHING_CHANGED) {
            logerror("keyboard enquiry successful, keycode %X\n", code);
            keyboard.inquiry_pending = false;
            timer_enable(keyboard.inquiry_timer, false);
            if (keyboard.in_transfer)
                keyboard.reply = code;
            else
                via_set_input_si(0, code);
        }
    }
    Frames& frames = devices.frames;
    frames.ca1 = !frames.ca1;
    via_set_input_ca1(0, frames.ca1);
    if (++frames.count % FRAMES_A_SECOND == 0) {
        frames.ca2 = !frames.ca2;
        via_set_input_ca2(0, frames.ca2);
        // Adds one second with carry, from the lowest byte up: FF 01 00 00 becomes 00 02 00 00.
        for (u8& byte : rtc.seconds)
            if (++byte != 0) break;
    }
}

void nvram_handler_mac(FileHandle* file, bool saving) {
    if (saving) {
        kalp_fwrite(*file, rtc.parameters);
        return;
    }
    // Cleared first, so that without a file the parameters are zeros. The seconds are not saved
    // but set from the host's clock at each load.
    rtc.parameters = {};
    if (file) kalp_fread(*file, rtc.parameters);
    u32 seconds = seconds_since_1904();
    for (u8& byte : rtc.seconds) {
        byte = u8(seconds);
        seconds >>= 8;
    }
}

} // namespace mac
