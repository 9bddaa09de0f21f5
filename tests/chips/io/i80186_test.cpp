// The 80186's peripheral block: a timer's interrupt through the on-chip controller, in service until an end of
// interrupt, masking, the request register, the byte latch of its word writes, and a timer that counts on from where
// it stopped.
#include "chips/io/i80186.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

namespace {

constexpr Offset EOI = 0x22, POLL = 0x24, POLL_STATUS = 0x26, MASK = 0x28, IN_SERVICE = 0x2C, REQUEST = 0x2E;
constexpr Offset STATUS = 0x30, TIMER_CONTROL = 0x32, COUNT_0 = 0x50, MAX_A_0 = 0x52, CONTROL_0 = 0x56;

void write(Offset reg, u16 value) {
    i186_internal_port_w(reg, u8(value));
    i186_internal_port_w(reg + 1, u8(value >> 8));
}

u16 read(Offset reg) { return u16(i186_internal_port_r(reg) | i186_internal_port_r(reg + 1) << 8); }

/// The block's registers outlast a machine, so each test starts from its own values.
void quiet() {
    write(CONTROL_0, 0x4000); // stopped
    write(TIMER_CONTROL, 0x0008);
    write(IN_SERVICE, 0);
    write(STATUS, 0);
    write(REQUEST, 0);
    write(0x2A, 7);
}

TEST(I80186, ATimerInterruptsEvery500MicrosecondsAndWaitsInServiceForItsEnd) {
    BenchMachine machine(CPU_I186);
    i186_peripherals_init();
    quiet();
    write(TIMER_CONTROL, 0); // level 0, unmasked
    write(MAX_A_0, 1000);
    write(CONTROL_0, 0xE001);
    machine.run_for(0.0004);
    EXPECT_FALSE(read(POLL_STATUS) & 0x8000);
    machine.run_for(0.0002);
    EXPECT_EQ(read(POLL_STATUS), 0x8008);
    EXPECT_EQ(read(POLL), 0x0008);
    EXPECT_EQ(read(STATUS) & 7, 0);
    EXPECT_EQ(read(IN_SERVICE) & 1, 1);

    machine.run_for(0.0005); // expired again, but in service
    EXPECT_FALSE(read(POLL_STATUS) & 0x8000);
    write(EOI, 0x8000);
    EXPECT_EQ(read(POLL_STATUS), 0x8008);
    EXPECT_EQ(read(IN_SERVICE) & 1, 0);

    read(POLL);
    write(EOI, 0x8000);
    write(TIMER_CONTROL, 0x0008); // masked
    EXPECT_EQ(read(MASK) & 1, 1);
    machine.run_for(0.002);
    EXPECT_FALSE(read(POLL_STATUS) & 0x8000);
}

TEST(I80186, TakesOnlyTheExternalRequestBitsAndWritesAWordOnlyWithItsHighByte) {
    BenchMachine machine(CPU_I186);
    i186_peripherals_init();
    quiet();
    write(REQUEST, 0xFFFF);
    EXPECT_EQ(read(REQUEST), 0x00C0);
    write(MAX_A_0, 0);
    i186_internal_port_w(MAX_A_0, 0x34); // the low byte alone
    EXPECT_EQ(read(MAX_A_0), 0);
    i186_internal_port_w(MAX_A_0 + 1, 0x12);
    EXPECT_EQ(read(MAX_A_0), 0x1234);
}

TEST(I80186, ATimerStartedAgainCountsOnFromWhereItStopped) {
    BenchMachine machine(CPU_I186);
    i186_peripherals_init();
    quiet();
    write(MAX_A_0, 0);
    write(COUNT_0, 0);
    write(CONTROL_0, 0xC000); // counting, no interrupt
    machine.run_for(0.001);
    EXPECT_EQ(read(COUNT_0), 2000);
    write(CONTROL_0, 0x4000);
    machine.run_for(0.001);
    EXPECT_EQ(read(COUNT_0), 2000);
    write(CONTROL_0, 0xC000);
    machine.run_for(0.00025);
    EXPECT_EQ(read(COUNT_0), 2500);
}

/// A timer that nothing reads for 20 minutes has gone 2.4 billion ticks, more than 31 bits hold.
TEST(I80186, ATimerReadAfterLongCountsEveryTick) {
    BenchMachine machine(CPU_I186);
    machine.poke(0xFFFF0, {0xF4}); // hlt
    machine.reset();
    i186_peripherals_init();
    quiet();
    write(MAX_A_0, 0);
    write(COUNT_0, 0);
    write(CONTROL_0, 0xC000);       // counting, no interrupt
    machine.run_for(1200.00100025); // half a tick over, as the count takes whole ticks
    EXPECT_EQ(read(COUNT_0), 2'400'002'000 % 0x10000);
}

} // namespace
