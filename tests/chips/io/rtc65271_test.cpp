// The RTC-65271 starting from the host's hour in 12-hour form with the PM flag, counting seconds into days and leap
// years in binary and BCD, its periodic flag, its flags cleared by reading, and its extended RAM.
#include "chips/io/rtc65271.h"
#include "support/bench_machine.h"
#include "support/local_hour.h"

#include <ctime>
#include <gmock/gmock.h>

namespace {

enum : u8 { SECONDS = 0, MINUTES = 2, HOURS = 4, WEEKDAY = 6, DAY = 7, MONTH = 8, YEAR = 9 };
enum : u8 { CONTROL_A = 10, CONTROL_B = 11, FLAGS = 12 };
constexpr u8 SET = 0x80, BINARY = 0x04, MODE_24 = 0x02, PM = 0x80, PERIODIC = 0x40, UPDATE_ENDED = 0x10;

u8 reg(u8 number) {
    rtc65271_w(false, 0, number);
    return rtc65271_r(false, 1);
}

void set_reg(u8 number, u8 value) {
    rtc65271_w(false, 0, number);
    rtc65271_w(false, 1, value);
}

/// Holds the clock while the time is set, then lets it run in `mode`.
void set_time(u8 mode, u8 hours, u8 minutes, u8 seconds, u8 day, u8 month, u8 year) {
    set_reg(CONTROL_B, SET | mode);
    const u8 values[][2] = {{HOURS, hours}, {MINUTES, minutes}, {SECONDS, seconds}, {WEEKDAY, 3},
                            {DAY, day},     {MONTH, month},     {YEAR, year}};
    for (const auto& [number, value] : values) set_reg(number, value);
    set_reg(CONTROL_B, mode);
}

std::vector<u8> time_now() { return {reg(HOURS), reg(MINUTES), reg(SECONDS), reg(DAY), reg(MONTH), reg(YEAR)}; }

TEST(Rtc65271, StartsFromTheHostsHourInTwelveHourFormWithThePmFlag) {
    BenchMachine machine;
    std::array<u8, 4096> ram{};
    // Midnight is 12 AM, noon 12 PM; the afternoon hours count from 1 again.
    const int expected[][2] = {{0, 12}, {1, 1}, {11, 11}, {12, 12 | PM}, {13, 1 | PM}, {23, 11 | PM}};
    for (const auto [host_hour, hours] : expected) {
        const LocalHour zone(host_hour);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            rtc65271_init(ram);
            if (std::time(nullptr) != now) continue; // the second turned over in between
            ASSERT_EQ(local.tm_hour, host_hour);
            EXPECT_EQ(reg(CONTROL_B) & (BINARY | MODE_24), BINARY);
            EXPECT_EQ(reg(HOURS), hours) << "at host hour " << host_hour;
            EXPECT_EQ(reg(SECONDS), local.tm_sec);
            EXPECT_EQ(reg(14), local.tm_year / 100 + 19); // the century in the first byte of RAM
            break;
        }
    }
}

TEST(Rtc65271, CountsIntoALeapDayInBinaryAndThroughNoonInBcd) {
    BenchMachine machine;
    std::array<u8, 4096> ram{};
    rtc65271_init(ram);
    set_time(BINARY | MODE_24, 23, 59, 59, 28, 2, 96);
    machine.run_for(1.01);
    EXPECT_THAT(time_now(), testing::ElementsAre(0, 0, 0, 29, 2, 96));
    EXPECT_EQ(reg(WEEKDAY), 4);

    set_time(BINARY | MODE_24, 23, 59, 59, 28, 2, 97);
    machine.run_for(1.01);
    EXPECT_THAT(time_now(), testing::ElementsAre(0, 0, 0, 1, 3, 97));

    set_time(0, 0x11, 0x59, 0x59, 0x31, 0x12, 0x99); // BCD, 12-hour: 11:59:59 AM on New Year's Eve
    machine.run_for(1.01);
    EXPECT_THAT(time_now(), testing::ElementsAre(0x12 | PM, 0, 0, 0x31, 0x12, 0x99));
    set_time(0, 0x12 | PM, 0x59, 0x59, 0x31, 0x12, 0x99);
    machine.run_for(1.01);
    EXPECT_THAT(time_now(), testing::ElementsAre(0x01 | PM, 0, 0, 0x31, 0x12, 0x99));
    set_time(0, 0x11 | PM, 0x59, 0x59, 0x31, 0x12, 0x99); // 11:59:59 PM: midnight and a new year
    machine.run_for(1.01);
    EXPECT_THAT(time_now(), testing::ElementsAre(0x12, 0, 0, 0x01, 0x01, 0x00));

    set_reg(CONTROL_B, SET | BINARY); // held: the time stands still
    machine.run_for(2.01);
    EXPECT_THAT(time_now(), testing::ElementsAre(0x12, 0, 0, 0x01, 0x01, 0x00));

    // BCD 2012 is a leap year, though 0x12 is not a multiple of 4.
    set_time(MODE_24, 0x23, 0x59, 0x59, 0x28, 0x02, 0x12);
    machine.run_for(1.01);
    EXPECT_THAT(time_now(), testing::ElementsAre(0, 0, 0, 0x29, 0x02, 0x12));
}

TEST(Rtc65271, RaisesItsPeriodicFlagOncePerPeriodAndClearsItsFlagsWhenRead) {
    BenchMachine machine;
    std::array<u8, 4096> ram{};
    rtc65271_init(ram);
    set_reg(CONTROL_A, 0x20 | 15); // half a second
    int flags_seen = 0;
    for (int step = 0; step < 40; ++step) {
        machine.run_for(0.05);
        if (reg(FLAGS) & PERIODIC) ++flags_seen;
    }
    EXPECT_EQ(flags_seen, 4);

    machine.run_for(1.01);
    EXPECT_NE(reg(FLAGS) & UPDATE_ENDED, 0);
    EXPECT_EQ(reg(FLAGS), 0);
}

TEST(Rtc65271, ReachesTheWholeExtendedRamThroughItsWindow) {
    BenchMachine machine;
    std::array<u8, 4096> ram{};
    rtc65271_init(ram);
    rtc65271_w(true, 0x20, 0xFF); // the page register keeps seven bits
    EXPECT_EQ(rtc65271_r(true, 0x20), 0x7F);
    rtc65271_w(true, 0x1F, 0xA5);
    EXPECT_EQ(ram.back(), 0xA5);
    EXPECT_EQ(rtc65271_r(true, 0x1F), 0xA5);
}

} // namespace
