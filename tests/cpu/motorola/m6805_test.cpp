// The 6805 beyond its arithmetic: bits, indexing, the small stack and the latched interrupt.
#include "core/cpu.h"
#include "core/memory.h"
#include "cpu/m6805/m6805.h"
#include "program_bench.h"

namespace {

using testing::ElementsAre;

constexpr int A = M6805_A, X = M6805_X, S = M6805_S, CC = M6805_CC;

// clang-format off
TEST(M6805, RunsItsOwnInstructions) {
    check_instructions(CPU_M6805, {
        {"BRSET3", {0x06, 0x20, 0x10}, {{byte_at(0x20), 0x08}}, {{REG_PC, START + 0x13}, {CC, 0x09}}, 10},
        {"BRCLR3", {0x07, 0x20, 0x10}, {{byte_at(0x20), 0x08}}, {{CC, 0x09}}, 10},
        {"BSET7", {0x1E, 0x20}, {{byte_at(0x20), 0x01}}, {{byte_at(0x20), 0x81}}, 7},
        {"BCLR0", {0x11, 0x20}, {{byte_at(0x20), 0xFF}}, {{byte_at(0x20), 0xFE}}, 7},
        {"BHCS", {0x29, 0x10}, {{CC, 0x10}}, {{REG_PC, START + 0x12}}, 4},
        {"BMC", {0x2C, 0x10}, {}, {}, 4},
        {"BIH", {0x2F, 0x10}, {}, {{REG_PC, START + 0x12}}, 4},
        {"LDA beyond page zero", {0xE6, 0xFF}, {{X, 0xFF}, {byte_at(0x1FE), 7}}, {{A, 7}}, 5},
        {"STX beyond 2K", {0xCF, 0xF8, 0x20}, {{X, 7}}, {{byte_at(0x20), 7}}, 6},
        {"JSR wraps the stack", {0xFD}, {{S, 0x60}, {X, 9}},
         {{REG_PC, 9}, {S, 0x7E}, {byte_at(0x60), 1}, {byte_at(0x7F), high_byte(START)}}, 7},
        {"SWI", {0x83}, {}, {{REG_PC, handler_of(0x7FC)}, {S, 0x7A}}, 11},
        {"undefined", {0x31}, {}, {}, 2},
        // N and Z both set, as no result sets them but a load of CC may
        {"BEQ with N and Z", {0x27, 0x10}, {{CC, 0x06}}, {{REG_PC, START + 0x12}, {CC, 0x06}}, 4},
        {"BMI with N and Z", {0x2B, 0x10}, {{CC, 0x06}}, {{REG_PC, START + 0x12}}, 4},
        {"SWI pushes N and Z", {0x83}, {{CC, 0x06}},
         {{REG_PC, handler_of(0x7FC)}, {byte_at(0x7B), 0x06}, {CC, 0x0E}}, 11},
        {"RTI pulls N and Z", {0x80},
         {{S, 0x7A}, {byte_at(0x7B), 0x06}, {byte_at(0x7E), high_byte(START)}, {byte_at(0x7F), low_byte(START + 1)}},
         {{CC, 0x06}, {S, 0x7F}}, 9},
        {"TSTA after them", {0x4D}, {{CC, 0x06}, {A, 0x80}}, {{CC, 0x04}}, 4},
        {"CLRA keeps C", {0x4F}, {{CC, 0x05}, {A, 0x80}}, {{A, 0}, {CC, 0x03}}, 4},
    });
}
// clang-format on

/// Such a loop can only be left by an interrupt: the rest of the slice is spent at once.
TEST(M6805, EndsASliceOnABranchToItself) {
    const struct {
        std::vector<u8> code;
        int cycles;
    } cases[] = {
        {{0x00, 0x20, 0xFD}, 50 + 10},            // BRSET0 $20,*
        {{0x20, 0xFE}, 50 + 4},                   // BRA *
        {{0x01, 0x20, 0xFD, 0x20, 0xFE}, 50 + 4}, // BRCLR0 $20,* falls through to BRA *
        {{0xAD, 0xFE}, 7 * 8},                    // BSR * calls itself on
    };
    for (const auto& [code, cycles] : cases) {
        ProgramBench bench(CPU_M6805, code);
        bench.poke(0x20, {0x01});
        EXPECT_EQ(bench.execute(50), cycles) << testing::PrintToString(code);
    }
}

TEST(M6805, LatchesARequestUntilItIsServed) {
    ProgramBench bench(CPU_M6805, {0x9A, 0x20, 0xFE}); // CLI; BRA *
    bench.poke(handler_of(0x7FA), {0x4F, 0x80});       // CLRA; RTI
    bench.set_reg(A, 1);
    bench.set_reg(X, 2);
    bench.set_irq_line(M6805_IRQ_LINE, PULSE_LINE);
    EXPECT_EQ(bench.execute(), 11 + 2);
    EXPECT_EQ(bench.execute(), 11 + 4);
    EXPECT_THAT(bench.peek(bench.sp() + 1, 5), ElementsAre(0, 1, 2, 0xF8 | high_byte(START), 1));
    EXPECT_EQ(bench.execute(100), 104);
    EXPECT_EQ(bench.reg(M6805_PC), START + 1u);
    EXPECT_EQ(bench.reg(A), 1u);
}

// The flags that a result leaves go onto the stack with the rest: here N, and I as reset sets it.
TEST(M6805, PushesTheFlagsOfItsLastResult) {
    ProgramBench bench(CPU_M6805, {0xA6, 0x80, 0x83}); // LDA #$80; SWI
    bench.execute();
    bench.execute();
    EXPECT_EQ(bench.peek(0x7B), 0x0C);
}

TEST(M6805, AnswersForItsRegistersByCode) {
    ProgramBench bench(CPU_M6805, {});
    bench.poke(0x7FE, {0x12, 0x34});
    bench.reset();
    EXPECT_EQ(bench.reg(M6805_PC), 0x1234u);
    EXPECT_EQ(bench.reg(REG_PC), 0x234u);
    bench.set_reg(CC, 0xF5);
    EXPECT_EQ(cpunum_flags(0), "???H.N.C");
    EXPECT_EQ(cpunum_dump_state(0), "CPU #0 [M6805]\nPC:1234 S:7F CC:F5 A:00 X:00 IRQ:0 \n234: $00\n\n");

    // S stays within its page, and the words above it are counted from S + 2.
    bench.set_reg(S, 0x1F5);
    EXPECT_EQ(bench.reg(REG_SP), 0x75u);
    bench.poke(0x77, {0xAB, 0xCD});
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS), 0u);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS - 1), 0xABCDu);
    bench.set_reg(REG_SP_CONTENTS - 2, 0x5678);
    EXPECT_THAT(bench.peek(0x79, 2), ElementsAre(0x56, 0x78));
    bench.set_reg(S, 0x7D);
    bench.poke(0x7F, {0x99});
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS - 1), 0u);
    bench.set_reg(REG_SP_CONTENTS - 1, 0x1111);
    EXPECT_EQ(bench.peek(0x7F), 0x99);
}

/// A board that decodes all 16 address lines has its vectors at the top, and nothing wraps at 2K.
TEST(M6805, ReachesTheAddressesThatItsBoardGives) {
    static constexpr M6805Config sixteen_bits = {.address_mask = 0xFFFF};
    ProgramBench bench(CPU_M6805, {0xCF, 0xF8, 0x20, 0x83}, [](MachineDescription& machine) { // STX $F820; SWI
        machine.cpus[0].address_bits = 16;
        machine.cpus[0].reset_param = &sixteen_bits;
    });
    bench.poke(0xFFFE, {0x04, 0x00});
    bench.poke(0x07FE, {0x12, 0x34});
    bench.reset();
    EXPECT_EQ(bench.reg(REG_PC), 0x0400u);
    bench.set_reg(X, 7);
    bench.step(2);
    EXPECT_EQ(bench.peek(0xF820), 7);
    EXPECT_EQ(bench.peek(0x0020), 0);
    EXPECT_EQ(bench.reg(REG_PC), handler_of(0xFFFC));
    bench.set_reg(M6805_PC, 0xF123);
    EXPECT_EQ(bench.reg(REG_PC), 0xF123u);
}

/// A board may keep the opcodes apart from the bytes that follow them: each is read from its own place.
TEST(M6805, ReadsOpcodesApartFromTheirArguments) {
    ProgramBench bench(CPU_M6805, {0x01, 0x42, 0x01, 0x43, 0x01, 0xFE});
    std::vector<u8> opcodes(0x800);
    opcodes[START] = 0xA6;     // LDA #$42
    opcodes[START + 2] = 0xAE; // LDX #$43
    opcodes[START + 4] = 0x20; // BRA *
    memory_set_opcode_base(0, opcodes);
    EXPECT_EQ(bench.execute(50), 50 + 4); // the branch to itself spends the rest of the slice
    EXPECT_EQ(bench.reg(A), 0x42u);
    EXPECT_EQ(bench.reg(X), 0x43u);
    EXPECT_EQ(bench.reg(REG_PC), START + 4u);
}

} // namespace
