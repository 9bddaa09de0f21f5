// The 8080 and 8085A: results known from arithmetic, and interrupts.
#include "cpu/i8085/i8085.h"

#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/state.h"
#include "support/cost_grid.h"
#include "support/crc_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<u8>;

constexpr u16 START = 0x0100;
constexpr u8 NOP = 0x00, INR_B = 0x04, RIM = 0x20, DAA = 0x27, SIM = 0x30, MVI_A = 0x3E, HLT = 0x76;
constexpr u8 DI = 0xF3, EI = 0xFB;
// Sign, zero, half carry, parity and carry are bits 7, 6, 4, 2 and 0 of F. Bits 5, 3 and 1 are
// masked off, so the arithmetic tests do not depend on them.
constexpr u8 DOCUMENTED_FLAGS = 0xD5;

struct Bench8080 : BenchMachine {
    explicit Bench8080(const Bytes& program = {}) : BenchMachine(CPU_8080) { load(program); }

    void load(const Bytes& program) {
        poke(START, program);
        set_reg(REG_PC, START);
    }

    /// Runs instructions of one byte, and returns A and the documented flags.
    int run(const Bytes& program, u8 a, u8 b, u8 flags = 0) {
        load(program);
        set_reg(I8085_AF, make_word(a, flags));
        set_reg(I8085_BC, make_word(b, 0));
        for (std::size_t count = 0; count < program.size(); ++count) execute();
        return reg(I8085_AF) & make_word(0xFF, DOCUMENTED_FLAGS);
    }
};

// Takes the result before it is cut to a byte, so it may be negative or above 255; the carries
// come from the caller because they cannot be read from the low byte. A result of 0x100 with both
// carries gives A = 0 and the flags 0x40 + 0x10 + 0x04 + 0x01, so 0x0055.
int with_flags(int result, bool half_carry, bool carry) {
    const u8 a = low_byte(result);
    return a << 8 | (a & 0x80) | (a == 0) << 6 | half_carry << 4 | (std::popcount(a) % 2 == 0) << 2 | carry;
}

/// By high digit of the opcode, then low digit: a cost, or those of a condition that fails and that holds; * marks
/// the 8085A's cost of an instruction that the 8080 lacks.
// clang-format off
constexpr const char* COSTS[16] = {
    "4 10 7 5 5 5 7 4 10* 10 7 5 5 5 7 4",
    "7* 10 7 5 5 5 7 4 10* 10 7 5 5 5 7 4",
    "7* 10 16 5 5 5 7 4 10* 10 16 5 5 5 7 4",
    "7* 10 13 5 10 10 10 4 10* 10 13 5 5 5 7 4",
    "5 5 5 5 5 5 7 5 5 5 5 5 5 5 7 5",
    "5 5 5 5 5 5 7 5 5 5 5 5 5 5 7 5",
    "5 5 5 5 5 5 7 5 5 5 5 5 5 5 7 5",
    "7 7 7 7 7 7 4 7 5 5 5 5 5 5 7 5",
    "4 4 4 4 4 4 7 4 4 4 4 4 4 4 7 4",
    "4 4 4 4 4 4 7 4 4 4 4 4 4 4 7 4",
    "4 4 4 4 4 4 7 4 4 4 4 4 4 4 7 4",
    "4 4 4 4 4 4 7 4 4 4 4 4 4 4 7 4",
    "5/11 10 7/10 10 11/17 11 7 11 5/11 10 7/10 6/12* 11/17 17 7 11",
    "5/11 10 7/10 10 11/17 11 7 11 5/11 10* 7/10 10 11/17 7/10* 7 11",
    "5/11 10 7/10 18 11/17 11 7 11 5/11 5 7/10 4 11/17 10* 7 11",
    "5/11 10 7/10 4 11/17 11 7 11 5/11 5 7/10 4 11/17 7/10* 7 11",
};
// clang-format on

/// What the 8080 runs in place of an instruction of the 8085A.
int i8080_cost(u8 opcode) {
    if (opcode < 0x40) return 4;                       // NOP
    return opcode == 0xCB || opcode == 0xD9 ? 10 : 17; // JMP, RET, CALL
}

/// With all flags clear the conditions NZ, NC, PO and P hold, and so does the 8085A's JNX.
void expect_every_cost(bool is_8085) {
    Bench8080 bench;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::string_view cost = cost_entry(COSTS, opcode);
        int expected = cost_number(cost);
        if (const std::size_t slash = cost.find('/'); slash != std::string_view::npos) {
            // Bit 3 of the opcode picks the sense of the condition: C2 (JNZ) has it clear and
            // holds, so 7/10 gives 10, while CA (JZ) fails and gives 7. Column D is the exception,
            // where DD holds and FD does not.
            const bool holds = opcode % 16 == 0xD ? opcode == 0xDD : !bit(opcode, 3);
            if (holds) expected = cost_number(cost.substr(slash + 1));
        }
        // Comes last because it replaces whatever the slash chose: DD costs 10 on the 8085A but 17
        // on the 8080, where it is a CALL.
        if (cost.ends_with('*') && !is_8085) expected = i8080_cost(opcode);
        bench.reset();
        bench.load({static_cast<u8>(opcode), 0x00, 0x30});
        bench.set_reg(I8085_SP, 0x2000);
        EXPECT_EQ(bench.execute(), expected) << "opcode " << std::hex << opcode;
    }
}

TEST(I8080, ComputesACrc) {
    BenchMachine bench(CPU_8080);
    load_crc_program(bench);
    EXPECT_EQ(run_crc_pass(bench).crc, 0xCBF43926);
}

TEST(I8080, SetsTheFlagsOfArithmetic) {
    Bench8080 bench;
    for (int a = 0; a < 256; ++a) {
        ASSERT_EQ(bench.run({0x3C}, a, 0, 1), with_flags(a + 1, a % 16 == 15, true)); // INR A
        // INR and DCR leave the carry as it was, hence the 1 passed in and expected above. After a
        // subtraction the half carry means that the low digit did not borrow, so it is clear just
        // when that digit was 0.
        ASSERT_EQ(bench.run({0x3D}, a, 0, 0), with_flags(a - 1, a % 16 != 0, false)); // DCR A
        for (int b = 0; b < 256; b += 3) {
            const int c = b & 1;
            ASSERT_EQ(bench.run({0x88}, a, b, c), with_flags(a + b + c, a % 16 + b % 16 + c > 15, a + b + c > 255));
            ASSERT_EQ(bench.run({0x98}, a, b, c), with_flags(a - b - c, a % 16 >= b % 16 + c, a < b + c));
        }
    }
    // Adding BC = 0 clears the carry, CMA turns FF into 00, STC and CMC leave the carry clear
    // again, and the rotates move zeros. The half carry that was set on entry must come through
    // all six.
    EXPECT_EQ(bench.run({0x09, 0x2F, 0x37, 0x3F, 0x07, 0x1F}, 0xFF, 0, 0x10), 0x0010); // DAD, CMA, STC, CMC, RLC, RAR
}

TEST(I8080, EachOpcodeCostsItsCycles) { expect_every_cost(false); }

TEST(I8080, AddsInDecimal) {
    const auto packed = [](int number) { return number / 10 % 10 * 16 + number % 10; };
    Bench8080 bench;
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 100; ++b) {
            ASSERT_EQ(bench.run({0x80, DAA}, packed(a), packed(b)) & 0xFF01, packed(a + b) << 8 | (a + b > 99));
        }
    }
    // 42 - 15 leaves 2D; its low digit is above 9, so DAA adds 6 and gives 33, not the decimal 27.
    EXPECT_EQ(bench.run({0x90, DAA}, 0x42, 0x15) >> 8, 0x2D + 6); // it adds after a subtraction too
}

TEST(I8080, PushesFixedBitsBetweenItsFlags) {
    Bench8080 bench;
    bench.run({0xF5}, 0x12, 0, 0xFD);
    EXPECT_EQ(bench.peek(0xFFFE, 2), (Bytes{0xD7, 0x12}));
}

TEST(I8080, TakesAWaitingInterruptOneInstructionAfterEi) {
    Bench8080 bench({EI, HLT});
    bench.poke(0x38, {INR_B, HLT});
    bench.set_irq_line(0, HOLD_LINE);
    bench.execute(100);
    EXPECT_EQ(bench.reg(I8085_BC), 0x0100);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS), START + 2);
    EXPECT_EQ(bench.reg(I8085_INTR_STATE), 0);
}

TEST(I8080, ForgetsARequestThatWentAwayWhileDisabled) {
    // The first 8 cycles cover EI and DI, so the request is there during the one-instruction delay
    // after EI and is then shut out by DI. With the line clear, the second EI finds nothing and
    // the program halts at its HLT.
    Bench8080 bench({EI, DI, EI, NOP, HLT});
    bench.set_irq_line(0, ASSERT_LINE);
    bench.execute(8);
    bench.set_irq_line(0, CLEAR_LINE);
    bench.execute(100);
    EXPECT_EQ(bench.reg(REG_PC), START + 4);
}

TEST(I8080, RunsWhatTheBusHoldsAfterARestoredEi) {
    // A vector above FF holds the opcode in its top byte and the operand below: CD1234 is CALL
    // 1234. The CALL and the RST push, so SP wraps from 0 to FFFE; the JMP does not. The 4 cycles
    // added below are the NOP at the handler.
    const struct {
        int vector, handler, sp, cycles;
    } cases[] = {{0xCF, 0x0008, 0xFFFE, 11}, {0xCD1234, 0x1234, 0xFFFE, 17}, {0xC31234, 0x1234, 0, 10}};
    for (const auto& each : cases) {
        Bench8080 bench({EI, HLT});
        bench.execute(100);
        const Bytes state = state_save_capture();
        bench.reset();
        ASSERT_TRUE(state_save_restore(state));
        cpu_irq_line_vector_w(0, 0, each.vector);
        bench.set_irq_line(0, PULSE_LINE);
        EXPECT_EQ(bench.execute(), each.cycles + 4);
        EXPECT_EQ(bench.reg(REG_PC), each.handler + 1);
        EXPECT_EQ(bench.reg(REG_SP), each.sp);
    }
}

struct I8085 : testing::Test {
    // The table is shared by the whole test program, so the destructor has to put the 8080 back
    // for the tests that follow.
    I8085() { cpuintrf[CPU_8080] = &i8085_interface; }
    ~I8085() override { cpuintrf[CPU_8080] = &i8080_interface; }
};

TEST_F(I8085, ServesTheHighestUnmaskedRestartAndTrapAboveAll) {
    // 0C sets the mask-enable bit and the mask of 7.5. RIM then reads 74: the three requests in
    // bits 4 to 6 and that mask, with the enable bit clear because EI has not run.
    Bench8080 bench({MVI_A, 0x0C, SIM, RIM, EI, HLT}); // masks RST 7.5
    bench.poke(0x34, {EI, HLT});
    bench.poke(0x2C, {HLT});
    bench.poke(0x24, {HLT});
    for (const int line : {I8085_RST55_LINE, I8085_RST65_LINE, I8085_RST75_LINE}) bench.set_irq_line(line, ASSERT_LINE);
    bench.execute(200);
    EXPECT_EQ(bench.reg(I8085_AF) >> 8, 0x74);
    EXPECT_EQ(bench.reg(REG_PC), 0x2C);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS), 0x36);
    bench.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
    bench.execute(200);
    EXPECT_EQ(bench.reg(REG_PC), 0x24);
}

TEST_F(I8085, TakesEveryTrapWithInterruptsDisabled) {
    constexpr u8 RET = 0xC9;
    Bench8080 bench({DI, HLT, HLT, HLT});
    bench.poke(0x24, {INR_B, RET});
    bench.execute(100);
    for (int trap = 1; trap <= 2; ++trap) {
        bench.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
        bench.execute(100);
        EXPECT_EQ(bench.reg(I8085_BC) >> 8, trap);
        EXPECT_EQ(bench.reg(REG_PC), START + 1 + trap); // halted on the next HLT
    }
}

TEST_F(I8085, EachOpcodeCostsItsCycles) { expect_every_cost(true); }

TEST_F(I8085, ChangesSodOnlyWhenEnabled) {
    static std::string levels;
    levels.clear();
    Bench8080 bench;
    {
        const CpuScope scope(0);
        i8085_set_sod_callback([](bool level) { levels += level ? '1' : '0'; });
        i8085_set_SID(true);
    }
    // Bit 6 enables the output and bit 7 is its level: 80 is ignored, C0 sends 1, the second C0
    // changes nothing, 00 is ignored and 40 sends 0.
    for (const u8 command : {0x80, 0xC0, 0xC0, 0x00, 0x40}) bench.run({SIM}, command, 0);
    EXPECT_EQ(levels, "10");
    EXPECT_EQ(bench.run({RIM}, 0, 0) >> 8, 0x80);
}

TEST_F(I8085, HasInstructionsWhereThe8080HasAliases) {
    // HL = 5000 - 1001 = 3FFF, LDHI makes DE = HL + 11 = 4010, and SHLX stores HL there, low byte
    // first. Five instructions at 10 cycles make the 50.
    Bench8080 bench({0x21, 0x00, 0x50, 0x01, 0x01, 0x10, 0x08, 0x28, 0x11, 0xD9}); // LXI H; LXI B; DSUB; LDHI; SHLX
    EXPECT_EQ(bench.execute(50), 50);
    EXPECT_EQ(bench.peek(0x4010, 2), (Bytes{0xFF, 0x3F}));
}

TEST_F(I8085, SurvivesRandomBytesAndInterrupts) {
    constexpr int PROGRAMS = 100, SLICES = 500, CYCLES_PER_SLICE = 200; // ten million in all
    constexpr int LINES[] = {I8085_INTR_LINE, I8085_RST55_LINE, I8085_RST65_LINE, I8085_RST75_LINE, IRQ_LINE_NMI};
    std::mt19937 random(8085);
    Bench8080 bench;
    Bytes memory(0x10000);
    for (int program = 0; program < PROGRAMS; ++program) {
        std::ranges::generate(memory, [&] { return static_cast<u8>(random()); });
        bench.poke(0, memory);
        bench.reset();
        for (int slice = 0; slice < SLICES; ++slice) {
            ASSERT_GE(bench.execute(CYCLES_PER_SLICE), CYCLES_PER_SLICE);
            if (random() % 2) {
                const int line = LINES[random() % std::size(LINES)];
                // Three vectors in four are a single byte; the rest keep 24 bits, an opcode with
                // two operand bytes.
                cpu_irq_line_vector_w(0, line, static_cast<int>(random() % 4 ? random() % 256 : random() >> 8));
                bench.set_irq_line(line, static_cast<IrqLineState>(random() % 4));
            }
            if (random() % 4 == 0) bench.set_reg(REG_PC, random() & 0xFFFF);
        }
    }
}

} // namespace
