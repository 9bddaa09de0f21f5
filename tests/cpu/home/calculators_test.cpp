// The processors of calculators: Saturn and SC61860.
#include "bench.h"
#include "core/cpu.h"
#include "cpu/saturn/saturn.h"
#include "cpu/sc61860/sc61860.h"
#include "support/cost_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string text_of(int code) {
    const CpuScope scope(0);
    return activecpu_dump_reg(code);
}

TEST(Saturn, FieldOperations) {
    const struct {
        const char* code; ///< 8082 loads A and 3 loads C
        const char* a;
        u32 carry, hst;
    } cases[] = {
        {"8082 F 9999999999999998 30 1 05 A7A", "90000000 00000000", 0, 0}, // decimal A=A+C W
        {"8082 F FFFFFFFFFFFFFFFF 30 1 A7A", "00000000 00000000", 1, 0},
        {"8082 2 001 30 1 05 EA", "00000000 00000099", 0, 0},         // decimal A=A-C A
        {"05 CC", "00000000 00099999", 1, 0},                         // decimal A=A-1 A
        {"8082 0 9 05 818F00", "00000000 0000000a", 0, 0},            // a constant is hexadecimal
        {"8082 1 02 818F8F", "00000000 00000010", 0, 0},              // A=A-CON 16
        {"8082 0 1 F8", "00000000 000fffff", 1, 0},                   // A=-A is 0 - A: a field not 0 borrows
        {"F8", "00000000 00000000", 0, 0},                            // and 0 does not
        {"8082 0 1 05 FC", "00000000 00099998", 0, 0},                // the nines' complement never borrows
        {"8082 5 543217 F0", "00000000 00723450", 0, 0},              // ASL A
        {"8082 5 543217 F4", "00000000 00701234", 0, 2},              // ASR A
        {"8082 0 3 81C", "00000000 00000001", 0, 2},                  // ASRB
        {"8082 0 3 814", "30000000 00000000", 0, 2},                  // ASRC
        {"2E 8082 2 123", "21000000 00000003", 0, 0},                 // a constant wraps from P
        {"33 4321 10C 22 81A114", "00000000 00000234", 0, 0},         // R4=C; A=R4 WP
        {"31 CA 8082 1 65 0E6E", "00000000 000000fe", 0, 0},          // A=A!C B
        {"33 4321 1A0020 15C3 1920 15A1", "00000000 00000012", 0, 0}, // through memory, two nibbles on
        {"8082 1 21 31 31 9E2 40 D0", "00000000 00000012", 1, 0},     // ?C>A B, GOYES over A=0
        {"8082 1 21 31 31 9EE 40 D0", "00000000 00000000", 0, 0},     // ?C<=A B
        {"8082 0 1 F8 440 D0", "00000000 000fffff", 1, 0},            // GOC over A=0
        {"8082 0 1 F8 540 D0", "00000000 00000000", 1, 0},            // GONC, not taken
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.code);
        ProgramOnBench bench(CPU_SATURN, nibbles(row.code));
        bench.run_to(nibbles(row.code).size());
        EXPECT_EQ(text_of(SATURN_A), std::string("A: ") + row.a);
        EXPECT_EQ(bench.reg(SATURN_CARRY), row.carry);
        EXPECT_EQ(bench.reg(SATURN_HST), row.hst);
    }
}

TEST(Saturn, PointersAndP) {
    const struct {
        const char* code;
        u32 d0, d1, p, carry;
    } cases[] = {
        {"1B 54321 16F", 0x12355, 0, 0, 0},              // D0=D0+16
        {"1B FFFFF 160", 0, 0, 0, 1},                    // D0=D0+1, past the top
        {"1B 00000 180", 0xFFFFF, 0, 0, 1},              // D0=D0-1, below 0
        {"1F 54321 1C1", 0, 0x12343, 0, 0},              // D1=D1-2
        {"1B 54321 19 BA", 0x123AB, 0, 0, 0},            // D0=(2)
        {"1B 54321 1A DCBA", 0x1ABCD, 0, 0, 0},          // D0=(4)
        {"8082 4 98765 132", 0x56789, 0, 0, 0},          // LAHEX; AD0EX
        {"1B 54321 8082 4 98765 138", 0x16789, 0, 0, 0}, // D0=AS keeps the fifth nibble
        {"8082 4 98765 131", 0, 0x56789, 0, 0},          // D1=A
        {"20 0D", 0, 0, 15, 1},                          // P=P-1 from 0
        {"2F 0C", 0, 0, 0, 1},                           // P=P+1 from 15
        {"25 0C", 0, 0, 6, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.code);
        ProgramOnBench bench(CPU_SATURN, nibbles(row.code));
        bench.run_to(nibbles(row.code).size());
        EXPECT_EQ(bench.reg(SATURN_D0), row.d0);
        EXPECT_EQ(bench.reg(SATURN_D1), row.d1);
        EXPECT_EQ(bench.reg(SATURN_P), row.p);
        EXPECT_EQ(bench.reg(SATURN_CARRY), row.carry);
    }
}

TEST(Saturn, CallsInterruptsAndStatus) {
    ProgramOnBench bench(CPU_SATURN, nibbles("7400 6FFF 08 01 000 0F")); // GOSUB; GOTO itself; CLRST; RTN; at F: RTI
    bench.set_reg(SATURN_ST, 0xFFFF);
    EXPECT_EQ(bench.steps(4), 12 + 6 + 6 + 22);
    EXPECT_EQ(bench.reg(SATURN_ST), 0xF000u); // CLRST clears the twelve bits of programs, as ST=C sets them
    bench.set_irq_line(0, ASSERT_LINE);
    EXPECT_EQ(bench.execute(8), 7 + 6);
    EXPECT_EQ(bench.reg(REG_PREVIOUSPC), 4u); // where the interrupt came
    EXPECT_EQ(bench.execute(), 22);           // a line that stays asserted is not served again
    EXPECT_EQ(bench.reg(REG_PC), 4u);
}

TEST(Saturn, TheOlderCallsReachPcTheStackDepthAndTheNonMaskableLine) {
    ProgramOnBench bench(CPU_SATURN, nibbles("6FFF 7400 6FFF 08 01")); // GOTO itself; at 4 GOSUB to CLRST, RTN
    const CpuScope scope(0);
    saturn_set_pc(4);
    EXPECT_EQ(saturn_get_pc(), 4u);
    bench.execute(8); // the GOSUB
    EXPECT_EQ(saturn_get_sp(), 1u);
    saturn_set_sp(5);
    EXPECT_EQ(bench.reg(REG_SP), 5u);
    saturn_set_nmi_line(true);
    EXPECT_EQ(saturn_get_pc(), 0xFu);
    EXPECT_EQ(saturn_get_sp(), 6u);
    saturn_set_nmi_line(true); // no change, no second entry
    EXPECT_EQ(saturn_get_sp(), 6u);
}

TEST(Saturn, ReachesTheMachineThroughItsRoutines) {
    static std::vector<u32> seen;
    static constexpr SaturnConfig config = {
        .out = [](u16 value) { seen.push_back(value); },
        .in = []() -> u16 { return 0x1235; },
        .config = [](u32 address) { seen.push_back(address); },
        .crc = [](u32 address, u8 nibble) { seen.push_back(address << 4 | nibble); },
    };
    seen.clear();
    ProgramOnBench bench(CPU_SATURN, nibbles("34CBA98 801 803 800 805 14A"), &config);
    bench.steps(6);
    EXPECT_EQ(seen, (std::vector<u32>{0xABC, 0xAB5, 0x81235, 0x03, 0x14}));
}

TEST(Sc61860, EachOpcodeCostsItsCycles) {
    // By high digit, then low digit, from a reset: I, J, R and the flags are 0, so blocks are one byte long, LOOP
    // falls through, the jumps on NZ and NC are taken and those on Z and C are not, and nothing answers a poll.
    // - marks an opcode that has no instruction.
    // clang-format off
    constexpr const char* COSTS[16] = {
        "4 4 4 4 6 6 6 6 2 3 2 3 10 10 10 10", "8 5 4 4 5 5 - - 4 6 4 6 6 6 6 7",
        "2 2 2 - 7 7 7 7 7 7 7 7 7 7 - 7",     "2 2 2 - 3 4 - 4 4 4 4 4 - - - -",
        "4 4 4 4 3 3 3 3 4 4 4 4 2 2 9 1",     "2 2 2 2 3 3 3 3 2 2 2 2 - 3 - 3",
        "4 4 4 4 4 4 4 4 - 3 - 4 - - - 1",     "4 4 - - 4 4 - - 8 6 9 - 6 6 6 6",
        "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",     "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
        "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",     "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
        "4 4 4 4 3 3 - 3 4 4 4 4 2 - 3 -",     "2 4 2 - 6 6 6 - 2 - 3 3 - 2 - 2",
        "7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7",     "7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7",
    };
    // clang-format on
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::string_view cost = cost_entry(COSTS, opcode);
        if (cost == "-") continue;
        ProgramOnBench bench(CPU_SC61860, {static_cast<u32>(opcode), 0, 0, 0});
        EXPECT_EQ(bench.execute(), cost_number(cost)) << std::hex << opcode;
    }
}

TEST(Sc61860, BlocksOfDecimalDigits) {
    const struct {
        u32 opcode;
        std::array<u8, 2> result;
        u32 carry;
        int cycles;
    } cases[] = {
        {0x0C, {0x10, 0x00}, 0, 13},                              // 0999 + A
        {0x0D, {0x09, 0x98}, 0, 13}, {0x0E, {0x22, 0x33}, 0, 13}, // 0999 + 1234
        {0x0F, {0x97, 0x65}, 1, 13}, {0x1D, {0x99, 0x90}, 0, 7},  // SLW
    };
    for (const auto& row : cases) {
        ProgramOnBench bench(CPU_SC61860, {0x00, 1, 0x02, 1, 0xA1, 0x13, 0x31, row.opcode}); // LII; LIA; LP; LIQ
        const std::span ram = sc61860_internal_ram();
        store_be<u16>(&ram[0x20], 0x0999);
        store_be<u16>(&ram[0x30], 0x1234);
        bench.steps(4);
        EXPECT_EQ(bench.execute(), row.cycles);
        EXPECT_EQ((std::array{ram[0x20], ram[0x21]}), row.result) << row.opcode;
        EXPECT_EQ(bench.reg(SC61860_CARRY), row.carry);
        EXPECT_EQ(bench.reg(SC61860_P), 0x1Fu);
    }
}

TEST(Sc61860, LoopsAndTableJumpsOnAStackBeyondTheRam) {
    // clang-format off
    ProgramOnBench bench(CPU_SC61860, {
        0x02, 2, 0x34, 0x42, 0x2F, 2,          // LIA 2; PUSH; INCA three times by LOOP
        0x7A, 2, 0x12, 0x34,                   // two cases, and where to return to
        0x69, 4, 0, 0, 5, 0, 19, 0, 0,
        0xE0, 22, 0x37,                        // CAL; RTN
        0x10, 0, 0, 0x00, 2, 0x90, 0x18, 0x37, // LIDP 0; LII 2; LP 10; MVWD; RTN
    });
    // clang-format on
    bench.run_to(0x1234);
    EXPECT_EQ(bench.reg(REG_PC), 0x1234u);
    EXPECT_EQ(bench.reg(SC61860_R), 0u);
    EXPECT_EQ(bench.reg(SC61860_DP), 2u);
    EXPECT_TRUE(std::ranges::equal(sc61860_internal_ram().subspan(0x10, 3), bench.peek(0, 3)));
}

TEST(Sc61860, TheSlowFlagFirstChangesAfter256Ticks) {
    ProgramOnBench bench(CPU_SC61860, {0x6B, 0x01}); // TEST
    for (int tick = 1; tick <= 400; ++tick) {
        sc61860_2ms_tick(0);
        bench.set_reg(REG_PC, 0);
        bench.execute();
        ASSERT_EQ(bench.reg(SC61860_ZERO), tick < 256 || tick >= 384) << tick;
    }
}

} // namespace
