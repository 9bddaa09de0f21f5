// The TMS9901's interval timer and its interrupt evaluation: the period of the decrementer, the count read back once
// clock mode begins, the timer in place of INT3, the lowest line first, and pins that, once written, no longer
// interrupt.
#include "chips/io/tms9901.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

namespace {

struct Report {
    bool state;
    int level;
};
std::vector<Report> reports;

const TMS9901Interface wiring = {
    .supported_interrupts = 0x1FFE,
    .interrupt_callback =
        [](bool state, int level) {
            reports.push_back({state, level});
        },
    .clock_rate = 3'000'000,
};

void write_bit(int bit, bool value) { tms9901_CRU_write(0, Offset(bit), value); }

void load_clock(u16 count) {
    write_bit(0, true);
    for (int bit = 0; bit < 14; ++bit) write_bit(bit + 1, count >> bit & 1);
    write_bit(0, false);
}

int interrupts_at(int level) {
    return int(std::ranges::count_if(reports, [&](const Report& r) { return r.state && r.level == level; }));
}

TEST(Tms9901, ItsDecrementerInterruptsEveryCountTimesSixtyFourClocks) {
    BenchMachine machine;
    tms9901_init(0, wiring);
    load_clock(0x3FFF);
    reports.clear();
    write_bit(3, true); // unmask the timer's level; this also clears its flag
    machine.run_for(1.1);
    // 0x3FFF x 64 / 3 MHz = 0.3495 s: three periods in 1.1 s
    EXPECT_EQ(interrupts_at(3), 3);
    reports.clear();
    machine.run_for(0.29); // the fourth is due at 1.398 s
    EXPECT_EQ(interrupts_at(3), 0);
    machine.run_for(0.02);
    EXPECT_EQ(interrupts_at(3), 1);
}

TEST(Tms9901, LatchesTheCountOnceWhenClockModeBegins) {
    BenchMachine machine;
    tms9901_init(0, wiring);
    load_clock(1000); // 21.3 ms a period
    machine.run_for(0.0107);
    write_bit(0, true);
    const int count = tms9901_CRU_read(0, 0) >> 1 | (tms9901_CRU_read(0, 1) & 0x7F) << 7;
    EXPECT_NEAR(count, 500, 3);
    machine.run_for(0.005);
    write_bit(0, true); // already in clock mode: nothing latched again
    EXPECT_EQ(tms9901_CRU_read(0, 0) >> 1 | (tms9901_CRU_read(0, 1) & 0x7F) << 7, count);
    EXPECT_EQ(tms9901_CRU_read(0, 0) & 1, 1);
    // Reading the pins leaves clock mode.
    tms9901_CRU_read(0, 2);
    EXPECT_EQ(tms9901_CRU_read(0, 0) & 1, 0);
}

TEST(Tms9901, TakesTheLowestActiveLineAndLetsWrittenPinsMaskTheirs) {
    BenchMachine machine;
    tms9901_init(0, wiring);
    for (int bit = 1; bit < 16; ++bit) write_bit(bit, true);
    tms9901_set_single_int(0, 12, true);
    tms9901_set_single_int(0, 5, true);
    EXPECT_EQ(reports.back().level, 5);
    EXPECT_EQ(tms9901_CRU_read(0, 0) & 0x20, 0); // an active input reads 0

    // With the clock running INT3 is the timer's: the external line is ignored.
    load_clock(0x3FFF);
    tms9901_set_single_int(0, 5, false);
    tms9901_set_single_int(0, 3, true);
    EXPECT_EQ(reports.back().level, 12);

    // P10 is INT12's package pin: written once, it reads as written and interrupts no more.
    write_bit(16 + 10, true);
    tms9901_set_single_int(0, 12, true);
    EXPECT_FALSE(reports.back().state);
    EXPECT_EQ(tms9901_CRU_read(0, 1) & 0x10, 0x10);
}

} // namespace
