// The TMS9902 programmed bit by bit as a program does: its registers in order, the modem lines, the receiver and the
// interval timer.
#include "chips/io/tms9902.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

namespace {

struct Lines {
    std::vector<u8> sent;
    std::vector<bool> interrupts, rts;
} lines;

constexpr TMS9902Interface wired = {
    .clock_rate = 3'000'000,
    .interrupt_callback = [](int, bool state) { lines.interrupts.push_back(state); },
    .rts_callback = [](int, bool state) { lines.rts.push_back(state); },
    .transmit_callback = [](int, u8 data) { lines.sent.push_back(data); },
};

void write_bits(int first, int count, u32 value) {
    for (int i = 0; i < count; ++i) tms9902_CRU_write(0, Offset(first + i), u8(value >> i & 1));
}

bool read_bit(int number) { return tms9902_CRU_read(0, Offset(number / 8)) >> (number % 8) & 1; }

/// Control (8 data bits), interval, both rates: then the data bits reach the transmitter.
void program(u8 control, u8 interval) {
    write_bits(0, 8, control);
    write_bits(0, 8, interval);
    write_bits(0, 11, 0x1A1);
}

class Tms9902 : public testing::Test {
protected:
    Tms9902() {
        lines = {};
        tms9902_init(0, wired);
    }
    BenchMachine machine;
};

TEST_F(Tms9902, TakesItsRegistersInOrderAndSendsOnlyWithRtsAndCts) {
    EXPECT_TRUE(read_bit(30)) << "all load flags set";
    program(0x00, 0); // five data bits
    EXPECT_FALSE(read_bit(30));
    tms9902_CRU_write(0, 16, 1); // RTS on
    EXPECT_THAT(lines.rts, testing::ElementsAre(false, true));
    write_bits(0, 8, 0xE5);
    EXPECT_THAT(lines.sent, testing::IsEmpty()) << "CTS is off";
    EXPECT_FALSE(read_bit(22));
    tms9902_set_cts(0, true);
    EXPECT_THAT(lines.sent, testing::ElementsAre(0x05)); // the low five bits
    EXPECT_TRUE(read_bit(22));
    EXPECT_TRUE(read_bit(29)) << "the data set changed";

    program(0x03, 0); // the program has reset nothing: these bits go to the transmitter
    EXPECT_THAT(lines.sent, testing::ElementsAre(0x05, 0x03, 0x00, 0x01)); // still five bits

    tms9902_CRU_write(0, 16, 0); // RTS off with both registers empty
    EXPECT_EQ(lines.rts.back(), false);
    tms9902_CRU_write(0, 31, 1); // reset: the load flags again, the character length kept
    EXPECT_TRUE(read_bit(30));
    tms9902_CRU_write(0, 14, 0);
    tms9902_CRU_write(0, 13, 0);
    tms9902_CRU_write(0, 12, 0);
    tms9902_CRU_write(0, 11, 0);
    tms9902_CRU_write(0, 16, 1);
    write_bits(0, 8, 0x1FE);
    EXPECT_EQ(lines.sent.back(), 0x1E) << "five bits, as the control register was left";
}

TEST_F(Tms9902, KeepsTheLastByteOfAnOverrunAndInterruptsWhenEnabled) {
    program(0x03, 0);
    tms9902_CRU_write(0, 18, 1); // receiver interrupt enable
    tms9902_push_data(0, 0x41);
    EXPECT_THAT(lines.interrupts, testing::ElementsAre(false, true));
    EXPECT_TRUE(read_bit(16));
    EXPECT_TRUE(read_bit(31));
    tms9902_push_data(0, 0x42);
    EXPECT_EQ(tms9902_CRU_read(0, 0), 0x42);
    EXPECT_TRUE(read_bit(9));
    EXPECT_TRUE(read_bit(11));
    tms9902_CRU_write(0, 18, 1); // clears the loaded flag
    EXPECT_FALSE(read_bit(21));
    EXPECT_EQ(lines.interrupts.back(), false);

    tms9902_CRU_write(0, 19, 1); // the transmitter is empty, so this interrupts at once
    EXPECT_EQ(lines.interrupts.back(), true);
    EXPECT_TRUE(read_bit(17));
}

TEST_F(Tms9902, TimesItsIntervalAndFlagsAMissedExpiry) {
    const struct {
        u8 control, interval;
        double period;
    } cases[] = {
        {0x03, 1, 64e-6},           // 3 MHz divided by 3, then by 64
        {0x0B, 10, 10 * 256 / 3e6}, // divided by 4
    };
    for (const auto& [control, interval, period] : cases) {
        tms9902_cleanup(0);
        tms9902_init(0, wired);
        program(control, interval);
        tms9902_CRU_write(0, 20, 1);
        machine.run_for(period * 0.9);
        EXPECT_FALSE(read_bit(25)) << period;
        machine.run_for(period * 0.2);
        EXPECT_TRUE(read_bit(25)) << period;
        EXPECT_TRUE(read_bit(19)) << period;
        EXPECT_FALSE(read_bit(24)) << period;
        machine.run_for(period);
        EXPECT_TRUE(read_bit(24)) << "a second expiry before the program took the first";
        tms9902_CRU_write(0, 20, 1);
        EXPECT_FALSE(read_bit(24));
        EXPECT_FALSE(read_bit(25));
    }
}

} // namespace
