// The MM58274C counting tenths into seconds, hours with the PM flag, days, leap years and months, its interval
// interrupt as a status bit, and one tick however often it is set up.
#include "chips/io/mm58274c.h"
#include "support/bench_machine.h"
#include "support/local_hour.h"

#include <ctime>

#include <gmock/gmock.h>

namespace {

constexpr u8 CLOCK_STOP = 0x04, INTERRUPT_STOP = 0x01, INTERRUPT_SELECT = 0x02;
constexpr u8 MODE_24 = 0x01, PM = 0x02;

/// Stops the clock, which clears the tenths, and sets a time. Digits: hours, minutes, seconds, day, month, year.
void set_time(int hours, int minutes, int seconds, int day, int month, int year, u8 setting, int weekday = 3) {
    mm58274c_w(0, 0, CLOCK_STOP | INTERRUPT_STOP);
    const int digits[] = {seconds, minutes, hours, day, month, year};
    for (int pair = 0; pair < 6; ++pair) {
        mm58274c_w(0, 2 + 2 * pair, u8(digits[pair] % 10));
        mm58274c_w(0, 3 + 2 * pair, u8(digits[pair] / 10));
    }
    mm58274c_w(0, 14, u8(weekday));
    mm58274c_w(0, 15, setting);
    mm58274c_w(0, 0, INTERRUPT_STOP);
}

int pair_at(int units) { return mm58274c_r(0, units + 1) * 10 + mm58274c_r(0, units); }

struct Time {
    int hours, minutes, seconds, day, month, year, weekday;
    bool pm;
    bool operator==(const Time&) const = default;
};

Time now() {
    return {pair_at(6),  pair_at(4),  pair_at(2),        pair_at(8),
            pair_at(10), pair_at(12), mm58274c_r(0, 14), (mm58274c_r(0, 15) & PM) != 0};
}

TEST(Mm58274c, StartsFromTheHostsHourWithThePmFlagInTwelveHourMode) {
    BenchMachine machine;
    // host hour: hours and PM flag in 12-hour mode, hours in 24-hour mode
    const int expected[][3] = {{0, 12, 0}, {1, 1, 1}, {11, 11, 11}, {12, 12, 12}, {13, 1, 13}, {23, 11, 23}};
    for (const auto [host_hour, twelve, twenty_four] : expected) {
        const LocalHour zone(host_hour);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            mm58274c_init(0, 0);
            mm58274c_init(1, 1);
            if (std::time(nullptr) != now) continue; // the second turned over in between
            ASSERT_EQ(local.tm_hour, host_hour);
            EXPECT_EQ(pair_at(6), twelve) << "at host hour " << host_hour;
            EXPECT_EQ((mm58274c_r(0, 15) & PM) != 0, host_hour >= 12) << "at host hour " << host_hour;
            EXPECT_EQ(mm58274c_r(1, 7) * 10 + mm58274c_r(1, 6), twenty_four);
            EXPECT_EQ(mm58274c_r(1, 15), MODE_24 | (local.tm_year + 1900) % 4 << 2);
            EXPECT_EQ(pair_at(2), local.tm_sec);
            EXPECT_EQ(mm58274c_r(0, 14), local.tm_wday == 0 ? 7 : local.tm_wday);
            break;
        }
    }
}

TEST(Mm58274c, TurnsTheDayAtMidnightInTwelveHourModeAndKnowsLeapYears) {
    BenchMachine machine;
    mm58274c_init(0, 0);
    set_time(11, 59, 59, 28, 2, 96, PM); // 11:59:59 PM, a leap year
    machine.run_for(1.05);
    EXPECT_EQ(now(), (Time{12, 0, 0, 29, 2, 96, 4, false}));

    set_time(11, 59, 59, 28, 2, 97, 1 << 2 | PM, 7);
    machine.run_for(1.05);
    EXPECT_EQ(now(), (Time{12, 0, 0, 1, 3, 97, 1, false}));

    set_time(11, 59, 59, 31, 12, 99, 3 << 2); // 11:59:59 AM: noon, no new day
    machine.run_for(1.05);
    EXPECT_EQ(now(), (Time{12, 0, 0, 31, 12, 99, 3, true}));
    set_time(12, 59, 59, 31, 12, 99, 3 << 2 | PM);
    machine.run_for(1.05);
    EXPECT_EQ(now(), (Time{1, 0, 0, 31, 12, 99, 3, true}));
}

TEST(Mm58274c, TurnsTheYearInTwentyFourHourModeAndNeverShowsThePmFlag) {
    BenchMachine machine;
    mm58274c_init(0, 1);
    set_time(23, 59, 59, 31, 12, 99, 3 << 2 | MODE_24 | PM);
    machine.run_for(1.05);
    EXPECT_EQ(now(), (Time{0, 0, 0, 1, 1, 0, 4, false}));
    EXPECT_EQ(mm58274c_r(0, 15), MODE_24); // the counter went from 3 to 0
}

TEST(Mm58274c, KeepsOneTickAcrossRepeatedSetUpsAndReportsEachTickOnce) {
    BenchMachine machine;
    mm58274c_init(0, 1);
    mm58274c_init(0, 1);
    mm58274c_init(0, 1);
    set_time(10, 0, 0, 1, 1, 0, MODE_24);
    machine.run_for(1.05);
    EXPECT_EQ(pair_at(2), 1);
    EXPECT_EQ(mm58274c_r(0, 1), 0);
    EXPECT_EQ(mm58274c_r(0, 0), 0x08);
    EXPECT_EQ(mm58274c_r(0, 0), 0);

    // A digit out of its range counts on without carrying.
    mm58274c_w(0, 2, 15);
    machine.run_for(2.0);
    EXPECT_EQ(mm58274c_r(0, 2), 17);
    EXPECT_EQ(mm58274c_r(0, 3), 0);
}

TEST(Mm58274c, RaisesItsStatusBitOnceAnIntervalWhileRepeating) {
    BenchMachine machine;
    mm58274c_init(1, 0);
    mm58274c_w(1, 0, INTERRUPT_SELECT | INTERRUPT_STOP);
    mm58274c_w(1, 15, 0x0B); // every second
    mm58274c_w(1, 0, INTERRUPT_SELECT);
    EXPECT_EQ(mm58274c_r(1, 15), 0x0B);
    machine.run_for(0.95);
    EXPECT_FALSE(mm58274c_r(1, 0) & 1);
    machine.run_for(0.1);
    EXPECT_TRUE(mm58274c_r(1, 0) & 1);
    machine.run_for(1.0);
    EXPECT_TRUE(mm58274c_r(1, 0) & 1);
    mm58274c_w(1, 0, INTERRUPT_SELECT | INTERRUPT_STOP);
    machine.run_for(2.0);
    EXPECT_FALSE(mm58274c_r(1, 0) & 1);
}

} // namespace
