// The Jaguar's GPU and DSP: arithmetic, banks, interrupts and hostile programs.
#include "cpu/jaguar/jaguar.h"
#include "support/word_programs.h"

#include <gtest/gtest.h>

namespace {

// Runs Jaguar GPU and DSP programs built word by word from an operation number, a source field and
// a destination field. A table checks single instructions, and the tests after it check a matrix
// product, interrupts to and from the host, and how long a slice lasts when jumps or products are
// chained. Programs are poked into memory and begun with start_jaguar, while the control registers
// are written through the processors' own handlers. The same operation number can mean different
// things on the two processors, as 32 and 63 do here, so each row names its processor.
constexpr auto op = jaguar_word;
constexpr u32 Z = 1, C = 2, N = 4;

TEST(Jaguar, ComputesResultsAndFlags) {
    const struct {
        const char* name;
        bool dsp;
        // A source field of 0 means 32 in the addq, subq and subqt rows, and shlq holds 32 less
        // the distance, so 8 shifts by 24. In sh and sha a negative count shifts left: 0xFFFFFFFC
        // moves 0x80000001 left by four to 0x10, with the old bit 31 in C.
        u16 word;
        u32 r1, r2, flags, result, new_flags;
    } cases[] = {
        {"addc", false, op(1, 2, 1), 0xFFFFFFFF, 0, C, 0, Z | C},
        {"subc", false, op(5, 2, 1), 5, 5, C, 0xFFFFFFFF, N | C},
        {"addq #32", false, op(2, 0, 1), 1, 0, C, 33, 0},
        {"cmpq #-1", false, op(31, -1, 1), 5, 0, 0, 5, C},
        {"shlq #24", false, op(24, 8, 1), 0x81, 0, 0, 0x81000000, N},
        {"sha left", false, op(26, 2, 1), 0x80000001, 0xFFFFFFFC, 0, 0x10, C},
        {"normi", false, op(56, 2, 1), 0, 0x100000, 0, 0xFFFFFFFE, N},
        {"pack", false, op(63, 0, 1), 0x0280C0CD, 0, 0, 0xA6CD, 0},
        {"unpack", false, op(63, 1, 2), 0, 0xA6CD, 0, 0x0280C0CD, 0},
        {"sat8", false, op(32, 0, 1), 0x100, 0, 0, 0xFF, 0},
        {"addqmod", true, op(63, 4, 1), 0x123E, 0, 0, 0x1232, 0},
        {"subqmod", true, op(32, 4, 1), 0x1232, 0, 0, 0x123E, 0},
        {"mirror", true, op(48, 0, 1), 0x12345679, 0, 0, 0x9E6A2C48, N},
        {"neg", false, op(8, 0, 1), 1, 0, 0, 0xFFFFFFFF, N | C},
        {"abs", false, op(22, 0, 1), 0xFFFFFFFB, 0, N, 5, C},
        {"abs of the most negative", false, op(22, 0, 1), 0x80000000, 0, 0, 0x80000000, C},
        {"not", false, op(12, 0, 1), 0, 0, 0, 0xFFFFFFFF, N},
        {"btst #3", false, op(13, 3, 1), 0x08, 0, Z | C, 0x08, C},
        {"bset #31", false, op(14, 31, 1), 0, 0, Z, 0x80000000, N},
        {"bclr #0", false, op(15, 0, 1), 1, 0, 0, 0, Z},
        {"mult", false, op(16, 2, 1), 0x1234FFFF, 2, 0, 0x1FFFE, 0},
        {"imult", false, op(17, 2, 1), 0x1234FFFF, 2, 0, 0xFFFFFFFE, N},
        {"div", false, op(21, 2, 1), 100, 7, C, 14, C},
        {"div by zero", false, op(21, 2, 1), 100, 0, 0, 0xFFFFFFFF, 0},
        {"sh right", false, op(23, 2, 1), 0x80000011, 4, 0, 0x08000001, C},
        {"sh right by 40", false, op(23, 2, 1), 0x80000011, 40, 0, 0, Z | C},
        {"shrq by nothing", false, op(25, 0, 1), 3, 0, 0, 3, C},
        {"sharq #4", false, op(27, 4, 1), 0x80000000, 0, C, 0xF8000000, N},
        {"ror", false, op(28, 2, 1), 0x0000000F, 4, C, 0xF0000000, N},
        {"rorq #1", false, op(29, 1, 1), 0x80000001, 0, 0, 0xC0000000, N | C},
        {"subq #32", false, op(6, 0, 1), 5, 0, 0, 0xFFFFFFE5, N | C},
        {"subqt #32", false, op(7, 0, 1), 5, 0, Z, 0xFFFFFFE5, Z},
        {"cmp", false, op(30, 2, 1), 1, 2, 0, 1, N | C},
        {"moveq #31", false, op(35, 31, 1), 0, 0, Z, 31, Z},
        {"mtoi", false, op(55, 2, 1), 0, 0x80ABCDEF, 0, 0xFFABCDEF, 0},
        {"sat24", false, op(62, 0, 1), 0xFFFFFFFF, 0, 0, 0, Z},
        {"sat16s", true, op(33, 0, 1), 0xFFFF0000, 0, 0, 0xFFFF8000, N},
    };
    for (const auto& row : cases) {
        BenchMachine bench(row.dsp ? CPU_JAGUAR_DSP : CPU_JAGUAR_GPU);
        poke_words(bench, 0, {row.word});
        start_jaguar(0);
        // The bits set in this mask keep their old value in addqmod and subqmod: 0x123E + 4 is
        // 0x1242, of which only the low digit is taken, giving 0x1232.
        jaguardsp_ctrl_w(0, JAGUAR_CONTROL_MOD, 0xFFFFFFF0, 0);
        // A nonzero R0 tells a literal field of 0 from register 0: addq #32 would give 2 instead
        // of 33 if it read the register.
        bench.set_reg(JAGUAR_R0, 1);
        bench.set_reg(JAGUAR_R0 + 1, row.r1);
        bench.set_reg(JAGUAR_R0 + 2, row.r2);
        bench.set_reg(JAGUAR_FLAGS, row.flags);
        bench.execute();
        // The low five bits of the word are the destination, which is R2 for unpack and R1 for the
        // other rows.
        EXPECT_EQ(bench.reg(JAGUAR_R0 + row.word % 32), row.result) << row.name;
        EXPECT_EQ(bench.reg(JAGUAR_FLAGS), row.new_flags) << row.name;
    }
}

TEST(Jaguar, MultipliesAMatrixRowAndInterruptsTheHost) {
    static int host_interrupts;
    // A lambda without captures can reach the counter only because it is static, and a static
    // keeps its count when the test is repeated, hence the reset below.
    static constexpr JaguarConfig config = {[] { ++host_interrupts; }};
    host_interrupts = 0;
    BenchMachine bench(CPU_JAGUAR_GPU, [](MachineDescription& machine) { machine.cpus[0].reset_param = &config; });
    bench.set_reg(JAGUAR_R0 + 1, 0x0002FFFD); // the vector (2, -3, 2) goes to R31 and R0 of bank 1
    // The vector starts in the upper half of R31 and wraps round to R0: 2 * 10, then -3 * 100 from
    // the lower half, then 2 * 1000.
    poke_words(bench, 0, {op(36, 1, 31), op(36, 1, 0), op(54, 31, 2)});
    poke_words(bench, 0x100, {10, 100, 1000});
    jaguargpu_ctrl_w(0, JAGUAR_CONTROL_MTXC, 3, 0);
    jaguargpu_ctrl_w(0, JAGUAR_CONTROL_MTXA, 0x100, 0);
    start_jaguar(0);
    bench.execute(3);
    EXPECT_EQ(bench.reg(JAGUAR_R0 + 2), 20u - 300 + 2000);

    // Bit 1 interrupts the host, and the clear bit 0 stops the processor, so the PC must still be
    // 6, just after the three words, when time has passed.
    jaguargpu_ctrl_w(0, JAGUAR_CONTROL_CTRL, 2, 0);
    bench.run_for(0.001);
    EXPECT_EQ(host_interrupts, 1);
    EXPECT_EQ(bench.reg(JAGUAR_PC), 6u);
    EXPECT_EQ(jaguargpu_ctrl_r(0, 63), 0u);
}

TEST(Jaguar, ServesAnInterruptInBankZero) {
    constexpr u32 page_1_and_enable_5 = 0x14000, clear_5 = 0x20000;
    BenchMachine bench(CPU_JAGUAR_DSP);
    start_jaguar(0x200);
    // The register bank is 0 here, so this is the stack pointer that the interrupt will use; after
    // the switch to bank 1 the same code names another register.
    bench.set_reg(JAGUAR_R31, 0x1000);
    jaguardsp_ctrl_w(0, JAGUAR_CONTROL_FLAGS, page_1_and_enable_5, 0);
    bench.set_reg(JAGUAR_R31, 7);
    // The interrupt is taken as the line rises, with no instruction run in between. Each source
    // has sixteen bytes of vector, so number 5 enters at 0xF1B000 + 0x50.
    bench.set_irq_line(5, ASSERT_LINE);
    EXPECT_EQ(bench.reg(JAGUAR_PC), 0xF1B050u);
    // The push lowers the stack from 0x1000 to 0xFFC and stores a long there, high word first. The
    // saved address is two less than the 0x200 at which the program would go on.
    EXPECT_EQ(peek_word(bench, 0xFFE), 0x1FE);
    // Writing the flags brings bank 1 back, with its 7 untouched, while the stack pointer still
    // reads as bank 0's.
    jaguardsp_ctrl_w(0, JAGUAR_CONTROL_FLAGS, page_1_and_enable_5 | clear_5, 0);
    EXPECT_EQ(bench.reg(JAGUAR_R31), 7u);
    EXPECT_EQ(bench.reg(REG_SP), 0xFFCu);
}

// Both words are jumps to the word after them, so the delay slot of a jump always holds another
// jump. The slice must still end, within four cycles of what was asked.
TEST(Jaguar, EndsASliceOfJumpsInEachOthersSlots) {
    BenchMachine bench(CPU_JAGUAR_GPU);
    poke_words(bench, 0, {op(53, 0, 0), op(53, 0, 0)});
    start_jaguar(0);
    EXPECT_NEAR(bench.execute(10'000'000), 10'000'000, 4);
}

TEST(Jaguar, RunsAChainOfProductsAsOneInstruction) {
    BenchMachine bench(CPU_JAGUAR_GPU);
    bench.set_reg(JAGUAR_R0 + 1, 3);
    bench.set_reg(JAGUAR_R0 + 2, 5);
    poke_words(bench, 0, {op(18, 1, 2), op(20, 1, 2), op(20, 1, 2), op(19, 0, 3), op(0, 0, 0)});
    start_jaguar(0);
    // The first product, the two that add to it and the word that stores the sum count as one
    // instruction, so the PC passes four words for one cycle.
    EXPECT_EQ(bench.execute(1), 1);
    EXPECT_EQ(bench.reg(JAGUAR_PC), 8u);
    EXPECT_EQ(bench.reg(JAGUAR_R0 + 3), 3u * 5 * 3);

    // A long one too: IMACNs over 64 KB, and the ADDs of empty memory after them.
    for (Offset address = 2; address < 0x10000; address += 2) poke_words(bench, address, {op(20, 1, 2)});
    start_jaguar(0);
    // The chain up to 0x10000 takes one cycle, and the other 99 go to one two-byte ADD each.
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.reg(JAGUAR_PC), 0x10000u + 2 * 99);
}

} // namespace
