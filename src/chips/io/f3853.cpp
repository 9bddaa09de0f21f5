// The F3853's interrupt logic and timer.
#include "chips/io/f3853.h"

#include "base/bits.h"
#include "core/timer.h"

#include <array>

namespace {

// Works out one interrupt request and its vector from register writes, a timer and two input
// lines. All state is in `chip`, and whatever changes an enable, the latched request or a line has
// f3853_set_interrupt_request_line decide the output again. The timer is one scheduled event that
// starts itself again at each expiry. f3853_init must come first, as it supplies the clock, the
// callback and the timer.
constexpr int PRESCALE = 31;
constexpr u8 STOPPED = 0xFF, RESTART = 0xFE;
constexpr u16 EXTERNAL_VECTOR = 0x0080;

/// For each value of the counter, how many steps it takes to reach the end of the sequence.
constexpr std::array<u8, 256> COUNT_TABLE = [] {
    std::array<u8, 256> table{};
    // The walk gives FE 254 steps, its successor FD 253, and so on down to 0. FF only ever follows
    // itself, so it is not met and its entry stays 0.
    u8 state = 0xFE;
    for (int i = 254; i >= 0; --i) {
        table[state] = u8(i);
        const bool feedback = !(bit(state, 7) ^ bit(state, 5) ^ bit(state, 4) ^ bit(state, 3));
        state = u8(state << 1 | feedback);
    }
    return table;
}();

struct F3853 {
    F3853Config config;
    u8 vector_high = 0, vector_low = 0;
    bool external_enabled = false, timer_enabled = false;
    bool request = false;
    int priority_in = 0, external_in = 1;
    Timer timer;

    u16 vector() const { return u16(vector_high << 8 | vector_low); }
};

F3853 chip;

void f3853_set_interrupt_request_line() {
    if (!chip.config.interrupt_request) return;
    if (chip.external_enabled && chip.priority_in == 0)
        chip.config.interrupt_request(chip.vector() | EXTERNAL_VECTOR, 1);
    else if (chip.timer_enabled && chip.priority_in == 0 && chip.request)
        chip.config.interrupt_request(chip.vector() & ~EXTERNAL_VECTOR, 1);
    else
        chip.config.interrupt_request(0, 0);
}

void f3853_timer_start(u8 value) {
    const double period = double(COUNT_TABLE[value]) * PRESCALE / chip.config.clock_hz;
    // At 2 MHz, FE lasts 254 * 31 / 2,000,000 s, about 3.9 ms. With no clock the computed period
    // is meaningless and is dropped.
    timer_adjust(chip.timer, value == STOPPED || chip.config.clock_hz <= 0 ? TIME_NEVER : period);
}

void f3853_timer_callback(int) {
    if (chip.timer_enabled) {
        chip.request = true;
        f3853_set_interrupt_request_line();
    }
    // The count runs on even while timer interrupts are disabled, and from FE whatever value began
    // it.
    f3853_timer_start(RESTART);
}

} // namespace

void f3853_init(const F3853Config& config) {
    chip.config = config;
    chip.priority_in = 0;
    chip.external_in = 1;
    // Drops the timer of an earlier init before its handle is overwritten.
    timer_remove(chip.timer);
    chip.timer = timer_alloc(f3853_timer_callback, TimerLife::run);
}

void f3853_reset() {}

u8 f3853_r(Offset offset) {
    switch (offset & 3) {
    case 0: return chip.vector_high;
    case 1: return chip.vector_low;
    default: return 0;
    }
}

void f3853_w(Offset offset, u8 data) {
    switch (offset & 3) {
    case 0: chip.vector_high = data; break;
    case 1: chip.vector_low = data; break;
    case 2:
        // 0 and 2 turn both off; the two are never enabled together.
        chip.external_enabled = (data & 3) == 1;
        chip.timer_enabled = (data & 3) == 3;
        f3853_set_interrupt_request_line();
        break;
    case 3:
        // Only a write here clears the latched request.
        chip.request = false;
        f3853_set_interrupt_request_line();
        f3853_timer_start(data);
        break;
    }
}

void f3853_set_external_interrupt_in_line(int level) {
    if (chip.external_in == 1 && level == 0 && chip.external_enabled) chip.request = true;
    chip.external_in = level;
    f3853_set_interrupt_request_line();
}

void f3853_set_priority_in_line(int level) {
    chip.priority_in = level;
    f3853_set_interrupt_request_line();
}
