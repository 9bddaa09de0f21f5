// What the vectors cannot show of the SPC700: its start, its idling, its costs, its direct page over registers and a
// bank, and a division by zero.
#include "cpu/spc700/spc700.h"

#include "core/memory.h"
#include "support/cost_grid.h"
#include "support/crc_programs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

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

TEST(Spc700, DirectPageReachesTheRegistersAtItsEndAndFollowsItsBank) {
    // Page 0 holds registers from 0xF0, page 1 is a bank that a write to 0xF1 switches while it is the direct page.
    static std::array<u8, 0x100> first, second;
    static int reads = 0;
    static std::vector<std::pair<Offset, u8>> writes;
    static constexpr ReadRange8 read_map[] = {{0x00F0, 0x00FF, [](Offset) -> u8 { return ++reads, 0x41; }},
                                              {0x0100, 0x01FF, HANDLER_BANK1},
                                              {0x0000, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange8 write_map[] = {{0x00F0, 0x00FF,
                                                 [](Offset offset, u8 data) {
                                                     writes.emplace_back(offset, data);
                                                     if (offset == 1) cpu_setbank(1, second);
                                                 }},
                                                {0x0100, 0x01FF, HANDLER_BANK1},
                                                {0x0000, 0xFFFF, HANDLER_RAM}};
    BenchMachine bench(CPU_SPC700, with_maps(read_map, write_map));
    first = {};
    second = {};
    second[0x20] = 0x5A;
    second[0x30] = 0x34;
    second[0x31] = 0x12;
    cpu_setbank(1, first);
    bench.poke(0x0200, {
                           0xE8, 0x05, 0xC4, 0x10,       // MOV A,#05; MOV 10,A
                           0xAB, 0xF4,                   // INC F4
                           0x40, 0xE8, 0x77, 0xC4, 0x20, // SETP; MOV A,#77; MOV 20,A
                           0xC5, 0xF1, 0x00,             // MOV !00F1,A
                           0xE4, 0x20, 0xC4, 0x40,       // MOV A,20; MOV 40,A
                           0xBA, 0x30,                   // MOVW YA,30
                           0x20, 0xAB, 0x10, 0xFF,       // CLRP; INC 10; STOP
                       });
    bench.set_reg(REG_PC, 0x0200);
    bench.execute(200);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, (std::vector<std::pair<Offset, u8>>{{4, 0x42}, {1, 0x77}}));
    EXPECT_EQ(first[0x20], 0x77);
    EXPECT_EQ(second[0x40], 0x5A);
    EXPECT_EQ(bench.reg(SPC700_Y), 0x12);
    EXPECT_EQ(bench.reg(SPC700_A), 0x34);
    EXPECT_EQ(bench.peek(0x0010), 6);
}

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
