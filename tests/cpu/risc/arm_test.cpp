// The ARM: the shifter and the flags, modes and interrupts.
#include "cpu/arm/arm.h"
#include "support/bench_machine.h"
#include "support/guests.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs ARM instructions on a bench machine and compares the registers and memory they leave with
// expected values. The first two tests walk tables of single instructions placed at address 0.
// Their rows share one bench, so before each run they rewrite the instruction and the registers
// that the outcome rests on. Setting R15 does three jobs at once, since it holds the flags, the
// interrupt masks, the program counter and the mode. The last test runs an assembled guest through
// a mode change and an interrupt, and is skipped when no image can be read.
TEST(Arm, ComputesResultsAndFlags) {
    // The order is that of the top four bits of R15, so a shift by 28 puts a set of flags in
    // place.
    constexpr u32 N = 8, Z = 4, C = 2, V = 1;
    const struct {
        const char* name;
        // The first flags go in and new_flags must come out; r0 is the expected result. In the
        // orrs row, 0x80000001 shifted left by one gives 2 and pushes bit 31 into C, 0xFF | 2
        // stays 0xFF, and V is left as it was. The movgt rows need N equal to V with Z clear, so N
        // alone leaves R0 at 0 and N with V writes 1.
        u32 word, r1, r2, flags, r0, new_flags;
    } cases[] = {
        {"ands r0,r1,r2,lsl #1", 0xE0110082, 0xFF, 0x80000001, V, 2, V},
        {"orrs r0,r1,r2,lsl #1", 0xE1910082, 0xFF, 0x80000001, V, 0xFF, C | V},
        {"movs r0,r1,ror #4", 0xE1B00261, 0x18, 0, 0, 0x80000001, N | C},
        {"movs r0,r1,rrx", 0xE1B00061, 2, 0, C, 0x80000001, N},
        {"movs r0,r1,asr #32", 0xE1B00041, 0x80000000, 0, 0, 0xFFFFFFFF, N | C},
        {"movs r0,r1,lsl r2", 0xE1B00211, 1, 32, 0, 1, 0},
        {"movs r0,r1,lsl r2", 0xE1B00211, 1, 0x100, C, 1, C},
        {"movs r0,r1,lsr r2", 0xE1B00231, 0xFFFFFFFF, 33, 0, 0x7FFFFFFF, C},
        {"add r0,pc,r1,lsl r2", 0xE08F0211, 0, 0, 0, 8, 0},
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
        // With only flag bits set, the rest of R15 means address 0, user mode and both interrupts
        // unmasked.
        bench.set_reg(ARM_R15, row.flags << 28);
        bench.execute();
        EXPECT_EQ(bench.reg(ARM_R0), row.r0) << row.name;
        // The shift drops the address and the mode but keeps the two interrupt mask bits under the
        // flags, so those must still be clear. For the branch to before address 0, it shows that
        // the borrow stops within the address bits.
        EXPECT_EQ(bench.reg(ARM_R15) >> 26, row.new_flags << 2) << row.name;
    }
}

TEST(Arm, TransfersBlocksAndSingleWords) {
    // Eight words from 0xF0, whose bytes hold their distance from there: BASE is word 4.
    constexpr u32 BASE = 0x100, SUPERVISOR = 0x0C000003;
    // The word at 0x100 is 0x13121110: its lowest byte is 0x10, the distance from 0xF0. A wrong
    // address or byte order therefore shows in the value itself.
    constexpr auto word_at = [](u32 address) { return 0x03020100 + 0x01010101 * (address - 0xF0); };
    using Registers = std::array<u32, 3>;
    const struct {
        const char* name;
        u32 word;
        Registers before, after; ///< R0 to R2
        // Pairs of a word's index from 0xF0 and its new value. The strb row writes to 0x100 -
        // (0x33 >> 4) = 0xFD, the second byte of word 3, which turns 0x0F0E0D0C into 0x0F0E220C.
        std::vector<std::pair<int, u32>> stored;
    } cases[] = {
        {"stmib r0!,{r1,r2}", 0xE9A00006, {BASE, 0x11, 0x22}, {BASE + 8, 0x11, 0x22}, {{5, 0x11}, {6, 0x22}}},
        {"ldmdb r0!,{r1,r2}", 0xE9300006, {BASE, 0x11, 0x22}, {BASE - 8, word_at(0xF8), word_at(0xFC)}, {}},
        {"ldmia r0!,{r0,r1}: written back from the load",
         0xE8B00003,
         {BASE, 0, 0x22},
         {word_at(BASE) + 8, word_at(BASE + 4), 0x22},
         {}},
        {"ldmia r0,{r1,r2}: rotated",
         0xE8900006,
         {BASE + 1, 0, 0},
         {BASE + 1, std::rotl(word_at(BASE), 8), std::rotl(word_at(BASE + 4), 8)},
         {}},
        {"stmia r0!,{r0,r1}: the base first",
         0xE8A00003,
         {BASE, 0x11, 0x22},
         {BASE + 8, 0x11, 0x22},
         {{4, BASE}, {5, 0x11}}},
        {"stmia r1!,{r0,r1}: the base second, as it was",
         0xE8A10003,
         {0x11, BASE, 0x22},
         {0x11, BASE + 8, 0x22},
         {{4, 0x11}, {5, BASE}}},
        {"stmda r0,{r1,r2,r3}", 0xE800000E, {BASE, 0x11, 0x22}, {BASE, 0x11, 0x22}, {{2, 0x11}, {3, 0x22}, {4, 0x33}}},
        {"str pc,[r0]", 0xE580F000, {BASE, 0x11, 0x22}, {BASE, 0x11, 0x22}, {{4, SUPERVISOR | 8}}},
        {"str r0,[r0],#4: no write-back", 0xE4800004, {BASE, 0x11, 0x22}, {BASE, 0x11, 0x22}, {{4, BASE}}},
        {"ldr r1,[pc,#0xF2]: from the aligned word", 0xE59F10F2, {BASE, 0x11, 0x22}, {BASE, word_at(0xFC), 0x22}, {}},
        {"ldr r1,[r0],#4", 0xE4901004, {BASE, 0x11, 0x22}, {BASE + 4, word_at(BASE), 0x22}, {}},
        {"ldr r1,[r0,#1]", 0xE5901001, {BASE, 0x11, 0x22}, {BASE, std::rotl(word_at(BASE), 8), 0x22}, {}},
        {"ldr r1,[r0,#2]", 0xE5901002, {BASE, 0x11, 0x22}, {BASE, std::rotr(word_at(BASE), 16), 0x22}, {}},
        {"ldrb r1,[r0,#-1]!", 0xE5701001, {BASE, 0x11, 0x22}, {BASE - 1, 0x0F, 0x22}, {}},
        {"strb r2,[r0,-r3,lsr #4]", 0xE7402223, {BASE, 0x11, 0x22}, {BASE, 0x11, 0x22}, {{3, 0x0F0E220C}}},
    };
    BenchMachine bench(CPU_ARM);
    for (const auto& row : cases) {
        std::array<u32, 8> memory;
        for (u32 i = 0; i < memory.size(); ++i) memory[i] = word_at(0xF0 + 4 * i);
        bench.poke(0, std::bit_cast<std::array<u8, 4>>(row.word));
        bench.poke(0xF0, std::bit_cast<std::array<u8, 32>>(memory));
        // Both interrupts are masked and the mode is supervisor, with the program counter at 0.
        bench.set_reg(ARM_R15, SUPERVISOR);
        for (int i = 0; i < 3; ++i) bench.set_reg(ARM_R0 + i, row.before[i]);
        bench.set_reg(ARM_R3, 0x33);
        bench.execute();
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((Registers{bench.reg(ARM_R0), bench.reg(ARM_R1), bench.reg(ARM_R2)}), row.after) << row.name;
        // The starting image becomes the expected one, so a stray write to a word that the row
        // does not list fails the comparison below.
        for (const auto& [index, value] : row.stored) memory[index] = value;
        std::array<u32, 8> found;
        const std::vector<u8> bytes = bench.peek(0xF0, 32);
        std::memcpy(found.data(), bytes.data(), bytes.size());
        EXPECT_EQ(found, memory) << row.name;
    }
}

TEST(Arm, ChangesModesAndTakesAWaitingInterrupt) {
    BenchMachine bench(CPU_ARM);
    const std::vector<u8> image = read_guest("modes_arm");
    if (image.empty()) GTEST_SKIP() << "the assembler is not installed";
    bench.poke(0, image);
    // The line goes up before the first instruction, and the interrupt has to wait until the guest
    // unmasks it.
    bench.set_irq_line(ARM_IRQ_LINE, ASSERT_LINE);
    bench.execute(9); // the branch, the unmasking, and the branch in the vector
    // Mode 2 is the interrupt mode. Bit 27 shows that entry masked the ordinary interrupt, and the
    // clear bit 26 that the fast one stayed open.
    EXPECT_EQ(bench.reg(ARM_R15) & 0x0C000003, 0x08000002u);
    // The input works by level, so a line left up would interrupt again as soon as the handler
    // returned.
    bench.set_irq_line(ARM_IRQ_LINE, CLEAR_LINE);
    bench.execute(200);

    EXPECT_EQ(bench.reg(ARM_R0) | bench.reg(ARM_R1), 0u);
    EXPECT_EQ(bench.reg(ARM_R2), 1u);
    EXPECT_EQ(bench.reg(ARM_R4) & 0x0C000003, 0x00000003u); // the call leaves the interrupts on
    EXPECT_EQ(bench.reg(ARM_R5) & 0x0C000003, 0u);
    EXPECT_EQ(bench.reg(ARM_R6), 0x200000u);
    EXPECT_EQ(bench.reg(ARM_R7), 1u);
    EXPECT_EQ(bench.reg(ARM_R13), 0x3000u);
    // The interrupt mode has an R13 of its own, so the two stack pointers must keep different
    // values.
    EXPECT_EQ(bench.reg(ARM_IR13), 0x4000u);
}

} // namespace
