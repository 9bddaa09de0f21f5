// What the vectors cannot show of the SPC700: its start, its idling and a division by zero.
#include "cpu/spc700/spc700.h"

#include "support/crc_programs.h"

#include <gtest/gtest.h>

namespace {

struct SpcBench : BenchMachine {
    explicit SpcBench(std::initializer_list<u8> program) : BenchMachine(CPU_SPC700) {
        poke(0xFFC0, program);
        poke(0xFFFE, {0xC0, 0xFF});
        reset();
    }
};

TEST(Spc700, ComputesACrc) {
    BenchMachine bench(CPU_SPC700);
    load_crc_program(bench);
    EXPECT_EQ(run_crc_pass(bench).crc, 0xCBF43926);
}

TEST(Spc700, SleepsUntilAReset) {
    SpcBench bench({0x3D, 0xEF, 0x3D}); // INC X; SLEEP; INC X
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.reg(SPC700_X), 1);
    bench.reset();
    bench.execute(100);
    EXPECT_EQ(bench.reg(SPC700_X), 2);
}

TEST(Spc700, BranchToItselfSpendsTheSliceExactly) { EXPECT_EQ(SpcBench({0x2F, 0xFE}).execute(1001), 1001); }

TEST(Spc700, DivisionByZeroOverflows) {
    SpcBench bench({0x9E});
    bench.execute();
    EXPECT_EQ(bench.reg(SPC700_A), 0xFF);
    EXPECT_EQ(bench.reg(SPC700_Y), 0xFF);
    EXPECT_EQ(bench.reg(SPC700_P) & 0xC2, 0xC0); // N and V, not Z
}

} // namespace
