// The ARM: the shifter and the flags, modes and interrupts.
#include "cpu/arm/arm.h"
#include "support/bench_machine.h"
#include "support/guests.h"

#include <gtest/gtest.h>

namespace {

TEST(Arm, ComputesResultsAndFlags) {
    constexpr u32 N = 8, Z = 4, C = 2, V = 1;
    const struct {
        const char* name;
        u32 word, r1, r2, flags, r0, new_flags;
    } cases[] = {
        {"ands r0,r1,r2,lsl #1", 0xE0110082, 0xFF, 0x80000001, V, 2, C | V},
        {"movs r0,r1,ror #4", 0xE1B00261, 0x18, 0, 0, 0x80000001, N | C},
        {"movs r0,r1,rrx", 0xE1B00061, 2, 0, C, 0x80000001, N},
        {"movs r0,r1,asr #32", 0xE1B00041, 0x80000000, 0, 0, 0xFFFFFFFF, N | C},
        {"movs r0,r1,lsl r2", 0xE1B00211, 1, 32, 0, 0, Z | C},
        {"movs r0,r1,lsl r2", 0xE1B00211, 1, 0x100, C, 1, C},
        {"movs r0,r1,lsr r2", 0xE1B00231, 0xFFFFFFFF, 33, C, 0, Z},
        {"sbcs r0,r1,r2", 0xE0D10002, 5, 5, 0, 0xFFFFFFFF, N},
        {"rscs r0,r1,r2", 0xE0F10002, 1, 0x80000000, C, 0x7FFFFFFF, C | V},
        {"mlas r0,r1,r2,r1", 0xE0301291, 7, 0xFFFFFFFF, C, 0, Z | C},
        {"movs r0,#0x80000000", 0xE3B00102, 0, 0, 0, 0x80000000, N | C},
        {"ands r0,r1,#0xFF", 0xE21100FF, 0x1FF, 0, C, 0xFF, C},
        {"movgt r0,#1", 0xC3A00001, 0, 0, N, 0, N},
        {"movgt r0,#1", 0xC3A00001, 0, 0, N | V, 1, N | V},
        {"b .-8, through address 0", 0xEAFFFFFC, 0, 0, 0, 0, 0},
    };
    BenchMachine bench(CPU_ARM);
    for (const auto& row : cases) {
        bench.poke(0, std::bit_cast<std::array<u8, 4>>(row.word));
        bench.set_reg(ARM_R0, 0);
        bench.set_reg(ARM_R1, row.r1);
        bench.set_reg(ARM_R2, row.r2);
        bench.set_reg(ARM_R15, row.flags << 28);
        bench.execute();
        EXPECT_EQ(bench.reg(ARM_R0), row.r0) << row.name;
        EXPECT_EQ(bench.reg(ARM_R15) >> 26, row.new_flags << 2) << row.name;
    }
}

TEST(Arm, ChangesModesAndTakesAWaitingInterrupt) {
    BenchMachine bench(CPU_ARM);
    const std::vector<u8> image = read_guest("modes_arm");
    if (image.empty()) GTEST_SKIP() << "the assembler is not installed";
    bench.poke(0, image);
    bench.set_irq_line(ARM_IRQ_LINE, ASSERT_LINE);
    bench.execute(9); // the branch, the unmasking, and the branch in the vector
    EXPECT_EQ(bench.reg(ARM_R15) & 0x0C000003, 0x08000002u);
    bench.set_irq_line(ARM_IRQ_LINE, CLEAR_LINE);
    bench.execute(200);

    EXPECT_EQ(bench.reg(ARM_R0) | bench.reg(ARM_R1), 0u);
    EXPECT_EQ(bench.reg(ARM_R2), 1u);
    EXPECT_EQ(bench.reg(ARM_R4) & 0x0C000003, 0x08000003u);
    EXPECT_EQ(bench.reg(ARM_R5) & 0x0C000003, 0u);
    EXPECT_EQ(bench.reg(ARM_R6), 0x30u);
    EXPECT_EQ(bench.reg(ARM_R7), 1u);
    EXPECT_EQ(bench.reg(ARM_R13), 0x3000u);
    EXPECT_EQ(bench.reg(ARM_IR13), 0x4000u);
}

} // namespace
