// The two clocks that a disk controller can carry, through their own registers.
#include "base/bits.h"
#include "systems/coco/clocks.h"

#include <gmock/gmock.h>

#include <ctime>
#include <functional>

namespace {

using Bytes = std::vector<u8>;

std::tm local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm time;
    localtime_r(&now, &time);
    return time;
}

u8 bcd(int value) { return u8(value / 10 * 16 + value % 10); }

/// Runs `read` until the host's clock stays on one minute throughout, and gives that minute's time.
std::tm within_a_minute(const std::function<void()>& read) {
    for (;;) {
        const std::tm before = local_time();
        read();
        const std::tm after = local_time();
        if (before.tm_min == after.tm_min && before.tm_hour == after.tm_hour) return after;
    }
}

// ---- DS1315.

constexpr u8 RECOGNITION[] = {0xC5, 0x3A, 0xA3, 0x5C, 0xC5, 0x3A, 0xA3, 0x5C};

/// The bits of the pattern from `first` to before `end`, and then `wrong` if it is given.
void present(int first, int end, std::optional<int> wrong = {}) {
    for (int position = first; position < end; ++position)
        bit(RECOGNITION[position / 8], position % 8) ? coco::ds1315_r_1(0) : coco::ds1315_r_0(0);
    if (wrong) *wrong ? coco::ds1315_r_1(0) : coco::ds1315_r_0(0);
}

/// Eight bytes of data reads, each lowest bit first.
Bytes read_ds1315() {
    Bytes bytes(8);
    for (u8& byte : bytes)
        for (int position = 0; position < 8; ++position) byte |= (coco::ds1315_r_data(0) & 1) << position;
    return bytes;
}

TEST(CocoClocks, ThePhantomClockShowsTheTimeOnlyAfterTheWholePattern) {
    coco::ds1315_init();
    present(0, 63, 1); // the last bit of the pattern is a 0
    EXPECT_EQ(read_ds1315(), Bytes(8, 0));

    present(0, 1, 1); // so is the second: the chip must wait for the pattern's start
    present(1, 64);
    EXPECT_EQ(read_ds1315(), Bytes(8, 0));

    Bytes shown;
    const std::tm time = within_a_minute([&] {
        present(0, 64);
        shown = read_ds1315();
    });
    EXPECT_THAT(shown, testing::ElementsAre(0, testing::Lt(0x60), bcd(time.tm_min), bcd(time.tm_hour), time.tm_wday,
                                            bcd(time.tm_mday), bcd(time.tm_mon + 1), bcd(time.tm_year % 100)));
    EXPECT_EQ(read_ds1315(), Bytes(8, 0)) << "the clock hides again after 64 bits";
}

// ---- MSM6242B.

Bytes read_m6242() {
    Bytes registers;
    for (u8 number = 0; number < 16; ++number) {
        coco::m6242_address_w(0, number);
        registers.push_back(coco::m6242_data_r(0));
    }
    return registers;
}

TEST(CocoClocks, TheRealTimeClockKeepsADigitInEachRegister) {
    for (const bool twenty_four_hours : {false, true}) {
        coco::m6242_init(false);
        if (twenty_four_hours) {
            coco::m6242_address_w(0, 0x1F); // only the low four bits choose
            EXPECT_EQ(coco::m6242_address_r(0), 15);
            coco::m6242_data_w(0, 0x04);
        }
        Bytes digits;
        const std::tm time = within_a_minute([&] { digits = read_m6242(); });

        const int hour = twenty_four_hours || time.tm_hour <= 12 ? time.tm_hour : time.tm_hour - 12;
        const u8 pm = !twenty_four_hours && time.tm_hour > 12 ? 0x04 : 0;
        const int day = time.tm_mday, month = time.tm_mon + 1, year = time.tm_year % 100;
        EXPECT_THAT(digits, testing::ElementsAre(testing::Le(9), testing::Le(5), time.tm_min % 10, time.tm_min / 10,
                                                 hour % 10, hour / 10 | pm, day % 10, day / 10, month % 10, month / 10,
                                                 year % 10, year / 10, time.tm_wday, 0, 0, twenty_four_hours ? 4 : 0))
            << time.tm_hour;
    }

    coco::m6242_address_w(0, 1);
    coco::m6242_data_w(0, 0x0E);
    EXPECT_EQ(coco::m6242_data_r(0), 0x0E);
    coco::m6242_address_w(0, 1);
    EXPECT_LE(coco::m6242_data_r(0), 5) << "selecting a register reads the time anew";
}

} // namespace
