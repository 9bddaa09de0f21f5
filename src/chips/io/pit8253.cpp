// The 8253 programmable interval timer.
#include "chips/io/pit8253.h"

#include "base/bits.h"
#include "core/timer.h"

#include <optional>
#include <utility>

namespace {

constexpr unsigned CHIPS = 2, COUNTERS = 3;
constexpr Offset CONTROL = 3;

enum Access { LATCH_COMMAND, LOW_BYTE, HIGH_BYTE, BOTH_BYTES };
enum Mode { TERMINAL_COUNT, ONE_SHOT, RATE_GENERATOR, SQUARE_WAVE, SOFTWARE_STROBE, HARDWARE_STROBE };

struct Counter {
    Pit8253Counter config;
    Timer timer; // gone in a chip that was set up for an earlier run
    int place = 0;

    Access access = BOTH_BYTES;
    Mode mode = TERMINAL_COUNT;
    bool bcd = false;
    u16 count = 0;
    double started_at = 0;
    std::optional<u16> latch;
    // The documented counter has one byte toggle for reads and writes together; here each has its own, so that a read
    // between the two bytes of a count does not send the second byte written to the low half.
    bool writing_high = false, reading_high = false;
    bool gate = true, triggered = false, output = false;
};

std::array<Counter, CHIPS * COUNTERS> counters;

Counter* find_counter(unsigned which, unsigned number) {
    if (which >= CHIPS || number >= COUNTERS) return nullptr;
    Counter& counter = counters[which * COUNTERS + number];
    return counter.timer ? &counter : nullptr;
}

u32 divisor(const Counter& counter) { return counter.count ? counter.count : 0x10000; }
u32 full_count(const Counter& counter) { return !counter.count && counter.bcd ? 10000 : divisor(counter); }

u64 elapsed_cycles(const Counter& counter) {
    return whole_cycles(timer_get_time() - counter.started_at, counter.config.clockin);
}

/// What the counter holds now: the rate generator and the square wave reload from the count as they reach its end. A
/// read without a latch gives this too, and a latch command changes only the latch, leaving the mode and the way
/// the counter is read as they were: a program that polls the counter sees it run, and one that latches it reads it
/// as it read it before.
u16 running_count(const Counter& counter) {
    const bool reloads = counter.mode == RATE_GENERATOR || counter.mode == SQUARE_WAVE;
    return full_count(counter) - (reloads ? elapsed_cycles(counter) % full_count(counter) : elapsed_cycles(counter));
}

void report_frequency(const Counter& counter) {
    notify(counter.config.frequency_callback, counter.gate ? counter.config.clockin / divisor(counter) : 0);
}

void restart_output(const Counter& counter) {
    report_frequency(counter);
    if (counter.config.output_callback && counter.gate)
        timer_adjust(counter.timer, TIME_NOW, counter.place, time_in_hz(counter.config.clockin / divisor(counter)));
}

void output_fires(int place) {
    Counter& counter = counters[place];
    counter.output = !std::exchange(counter.triggered, false);
    counter.config.output_callback(place % COUNTERS);
}

/// Whether this access is to the high byte, moving on to the other where there are two.
bool next_byte_is_high(const Counter& counter, bool& toggle) {
    return counter.access == BOTH_BYTES ? std::exchange(toggle, !toggle) : counter.access == HIGH_BYTE;
}

void write_count(Counter& counter, u8 data) {
    if (counter.access != BOTH_BYTES) counter.count = 0;
    next_byte_is_high(counter, counter.writing_high) ? set_high_byte(counter.count, data)
                                                     : set_low_byte(counter.count, data);
    if (counter.gate) counter.started_at = timer_get_time();
    if (!counter.writing_high) restart_output(counter);
}

void write_control(Counter& counter, u8 word) {
    const auto access = static_cast<Access>(bits(word, 4, 2));
    counter.reading_high = false;
    if (access == LATCH_COMMAND) {
        counter.latch = running_count(counter);
        return;
    }
    const int mode = bits(word, 1, 3);
    counter.access = access;
    counter.mode = static_cast<Mode>(mode > HARDWARE_STROBE ? mode - 4 : mode);
    counter.bcd = bit(word, 0);
    counter.writing_high = false;
    counter.latch.reset();
    if (counter.mode == TERMINAL_COUNT) counter.output = false;
}

} // namespace

void pit8253_config(int which, const Pit8253Config& config) {
    if (unsigned(which) >= CHIPS) return;
    for (unsigned number = 0; number < COUNTERS; ++number) {
        const int place = which * COUNTERS + number;
        timer_remove(counters[place].timer);
        counters[place] = {.config = config[number], .timer = timer_alloc(output_fires), .place = place};
    }
}

void pit8253_reset(int which) {
    for (unsigned number = 0; number < COUNTERS; ++number) {
        // The way the counter is read and its latch stay, and an output that runs goes on at its period until a new
        // count is loaded.
        if (Counter* counter = find_counter(which, number))
            *counter = {.config = counter->config,
                        .timer = counter->timer,
                        .place = counter->place,
                        .access = counter->access,
                        .latch = counter->latch};
    }
}

u8 pit8253_r(int which, Offset offset) {
    Counter* counter = find_counter(which, offset);
    if (!counter) return 0xFF;
    const u16 value = counter->latch ? *counter->latch : running_count(*counter);
    const bool high = next_byte_is_high(*counter, counter->reading_high);
    if (!counter->reading_high) counter->latch.reset();
    return high ? high_byte(value) : low_byte(value);
}

void pit8253_w(int which, Offset offset, u8 data) {
    if (Counter* counter = find_counter(which, offset == CONTROL ? data >> 6 : offset))
        offset == CONTROL ? write_control(*counter, data) : write_count(*counter, data);
}

void pit8253_gate_w(int which, Offset number, u8 level) {
    Counter* counter = find_counter(which, number);
    if (!counter || counter->gate == bool(level)) return;
    counter->gate = level;
    switch (counter->mode) {
    case TERMINAL_COUNT:
    case SOFTWARE_STROBE: restart_output(*counter); break;
    case ONE_SHOT: counter->triggered |= counter->gate; break;
    case RATE_GENERATOR:
        if (level) {
            counter->started_at = timer_get_time();
            restart_output(*counter);
        } else {
            counter->output = true;
        }
        break;
    case SQUARE_WAVE:
        if (!level) counter->output = true;
        report_frequency(*counter);
        break;
    case HARDWARE_STROBE: break;
    }
}

bool pit8253_get_output(int which, int number) {
    const Counter* counter = find_counter(which, number);
    if (!counter) return false;
    if (counter->config.output_callback) return counter->output;
    return counter->mode == TERMINAL_COUNT && elapsed_cycles(*counter) > full_count(*counter);
}

int pit8253_get_frequency(int which, int number) {
    const Counter* counter = find_counter(which, number);
    return counter ? static_cast<int>(counter->config.clockin / full_count(*counter)) : 0;
}

void pit8253_set_clockin(int which, int number, double hz) {
    if (Counter* counter = find_counter(which, number)) {
        counter->config.clockin = hz;
        restart_output(*counter);
    }
}
