// What the vectors cannot show of the SPC700: its start, its idling, its costs and a division by zero.
#include "cpu/spc700/spc700.h"

#include "support/cost_grid.h"
#include "support/crc_programs.h"

#include <gtest/gtest.h>

#include <string>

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

// By high digit of the opcode, then low digit; + costs one more when the branch is taken, p when [d]+Y crosses a page.
TEST(Spc700, EachOpcodeCostsItsCycles) {
    // clang-format off
    const char* const costs[16] = {
        "2 8 4 5+ 3 4 3 6 2 6 5 4 4 4 6 8",
        "2+ 8 4 5+ 4 5 5 6p 6 6 6 5 2 2 4 6",
        "2 8 4 5+ 3 4 3 6 2 6 5 4 5 4 5+ 4",
        "2+ 8 4 5+ 4 5 5 6p 5 5 6 5 2 2 3 8",
        "2 8 4 5+ 3 4 3 6 2 6 5 4 5 4 6 6",
        "2+ 8 4 5+ 4 5 5 6p 5 5 4 5 2 2 4 3",
        "2 8 4 5+ 3 4 3 6 2 6 4 4 5 4 5+ 5",
        "2+ 8 4 5+ 4 5 5 6p 5 5 5 5 2 2 3 6",
        "2 8 4 5+ 3 4 3 6 2 6 4 4 5 2 4 5",
        "2+ 8 4 5+ 4 5 5 6p 5 5 5 5 2 2 12 5",
        "3 8 4 5+ 3 4 3 6 2 6 4 4 5 2 4 4",
        "2+ 8 4 5+ 4 5 5 6p 5 5 5 5 2 2 3 4",
        "3 8 4 5+ 4 5 4 7 2 5 6 4 5 2 4 9",
        "2+ 8 4 5+ 5 6 6 7p 4 5 4 5 2 2 6+ 3",
        "2 8 4 5+ 3 4 3 6 2 4 5 3 4 3 4 3",
        "2+ 8 4 5+ 4 5 5 6p 3 4 5 4 2 2 4+ 3",
    };
    // clang-format on
    constexpr u16 START = 0x0200;
    BenchMachine bench(CPU_SPC700);
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::string_view cost = cost_entry(costs, opcode);
        bench.reset();
        bench.poke(START, {static_cast<u8>(opcode), 0x10, 0x10}); // a branch goes well beyond the instruction
        bench.set_reg(REG_PC, START);
        bench.set_reg(SPC700_S, 0x01EF);
        const int cycles = bench.execute();
        const bool taken = bench.reg(REG_PC) - START > 3;
        EXPECT_EQ(cycles, cost_number(cost) + (cost.ends_with('+') && taken)) << "opcode " << std::hex << opcode;
    }
    for (const auto& [y, cycles] : {std::pair{0x0F, 6}, std::pair{0x20, 7}}) {
        bench.reset(); // after STOP
        bench.poke(0x0010, {0xF0, 0x12});
        bench.poke(START, {0xF7, 0x10}); // MOV A,[10]+Y
        bench.set_reg(REG_PC, START);
        bench.set_reg(SPC700_Y, y);
        EXPECT_EQ(bench.execute(), cycles) << "Y " << y;
    }
}

} // namespace
