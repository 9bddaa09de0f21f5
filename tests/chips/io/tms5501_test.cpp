// The TMS5501's timers, its interrupt flags presented one a check lowest first, in polled and acknowledged mode,
// and the external input and sensor edges.
#include "chips/io/tms5501.h"
#include "core/timer.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using testing::ElementsAre;

// Records each call of the chip's interrupt callback and compares the record with what timers,
// inputs and commands should have caused. start() empties the record and sets the chip up again,
// and vectors() keeps just the calls that raise the line. In the expected values, flag bit n has
// the vector 0xC7 + 8 * n, so bit 6 gives 0xF7.
struct Presented {
    int state = 0;
    u8 vector = 0;
    bool operator==(const Presented&) const = default;
};

std::vector<Presented> presented;

// The record is emptied before the init, so calls made during the set-up are kept for the test to
// see.
void start(u8 command, u8 mask) {
    presented.clear();
    tms5501_init(0, {.interrupt =
                         [](int state, u8 vector) {
                             presented.push_back({state, vector});
                         },
                     .clock = 2'000'000});
    tms5501_write(0, 4, command);
    tms5501_write(0, 8, mask);
}

std::vector<u8> vectors() {
    std::vector<u8> taken;
    for (const Presented& p : presented)
        if (p.state) taken.push_back(p.vector);
    return taken;
}

TEST(Tms5501, ATimerFiresAfterItsStepsOf128ClocksAndThenAtThatPeriod) {
    BenchMachine machine;
    start(0x08, 0x01);
    // One step is 128 / 2 MHz = 64 microseconds, so 100 steps take 6.4 ms.
    tms5501_write(0, 9, 100); // 6.4 ms
    machine.run_for(0.0063);
    EXPECT_TRUE(vectors().empty());
    machine.run_for(0.0002);
    EXPECT_THAT(vectors(), ElementsAre(0xC7));
    // The total is now 25.7 ms, just past the fourth firing at 25.6 ms.
    machine.run_for(0.0064 * 3);
    EXPECT_EQ(vectors().size(), 4u);
}

TEST(Tms5501, PollingSetsTheStatusBitAndReadingTheAddressClearsIt) {
    BenchMachine machine;
    // Without bit 3 in the command, the request shows in the status register and the callback
    // isn't raised.
    start(0x00, 0x01);
    tms5501_write(0, 9, 1);
    machine.run_for(0.0001);
    EXPECT_TRUE(vectors().empty());
    EXPECT_TRUE(tms5501_read(0, 3) & 0x20);
    EXPECT_EQ(tms5501_read(0, 2), 0xC7);
    EXPECT_FALSE(tms5501_read(0, 3) & 0x20);
}

TEST(Tms5501, AZeroCountRaisesAtOnceAndPendingRequestsComeOneACheckLowestFirst) {
    BenchMachine machine;
    // With an empty mask both timers can set their flags unpresented; 0x42 then enables bits 1 and
    // 6 together.
    start(0x08, 0x00);
    tms5501_write(0, 10, 0);   // timer 2: flag bit 1 now
    tms5501_write(0, 12, 0);   // timer 4: flag bit 6
    tms5501_write(0, 8, 0x42); // a mask write checks nothing
    EXPECT_TRUE(vectors().empty());
    presented.clear();
    // Each sensor call makes one check; the third finds nothing left and releases the line.
    tms5501_sensor(0, 0);
    tms5501_sensor(0, 0);
    tms5501_sensor(0, 0);
    EXPECT_THAT(presented, ElementsAre(Presented{1, 0xCF}, Presented{1, 0xF7}, Presented{0, 0}));
    machine.run_for(0.01);
    EXPECT_EQ(vectors().size(), 2u); // both timers stopped
}

TEST(Tms5501, InputSevenCountsOnlyWhenSelectedAndTimerFiveOtherwise) {
    BenchMachine machine;
    start(0x08, 0x80);
    tms5501_set_pio_bit_7(0, 1);
    EXPECT_TRUE(vectors().empty());
    tms5501_write(0, 13, 0);
    EXPECT_THAT(vectors(), ElementsAre(0xFF));

    // Bit 2 of the command hands flag 7 to the input. The input was left high above, so the first
    // edge below counts only because the init forgets that level.
    start(0x0C, 0x84);
    tms5501_write(0, 13, 0); // timer 5 stands down for input 7
    tms5501_set_pio_bit_7(0, 1);
    tms5501_set_pio_bit_7(0, 1); // no new edge
    tms5501_set_pio_bit_7(0, 0);
    tms5501_set_pio_bit_7(0, 1);
    tms5501_sensor(0, 1);
    tms5501_sensor(0, 1);
    EXPECT_THAT(vectors(), ElementsAre(0xFF, 0xFF, 0xD7));
}

TEST(Tms5501, ACommandWithBitZeroResetsFlagsAndStopsTheTimers) {
    BenchMachine machine;
    start(0x08, 0xFF);
    tms5501_write(0, 9, 10);
    tms5501_write(0, 4, 0x09);
    // The reset bit acts once and doesn't read back.
    EXPECT_EQ(tms5501_read(0, 4), 0x08);
    // Ten steps would have fired after 0.64 ms.
    machine.run_for(0.01);
    EXPECT_TRUE(vectors().empty());
    tms5501_sensor(0, 0); // only the transmitter's flag, raised by the reset
    EXPECT_THAT(vectors(), ElementsAre(0xEF));
    EXPECT_EQ(tms5501_read(0, 3) & 0x14, 0x14);
}

TEST(Tms5501, ASecondInitKeepsAPolledInterruptShowing) {
    BenchMachine machine;
    start(0x00, 0x01);
    tms5501_write(0, 9, 0);
    ASSERT_TRUE(tms5501_read(0, 3) & 0x20);
    start(0x00, 0x01);
    EXPECT_TRUE(tms5501_read(0, 3) & 0x20);
}

} // namespace
