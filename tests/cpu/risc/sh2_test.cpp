// The SH-2: results that the guest programs do not reach, delay slots, interrupts and the on-chip modules.
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/sh2/sh2.h"
#include "support/guests.h"
#include "support/word_programs.h"

#include <gtest/gtest.h>

namespace {

// Runs short hand-encoded SH-2 programs on a bench machine and compares registers, memory, status
// and cycle counts with expected values. The instruction tests place opcodes at START through
// load, seed the registers and memory they depend on, then execute. The on-chip tests bypass the
// guest program and drive the module registers through on_chip and set_on_chip. State carries over
// between the rows of a table because load does not reset the machine, so a row must set whatever
// an earlier one may have changed.
class Sh2 : public testing::Test {
protected:
    static constexpr u32 START = 0x400, STACK = 0x2000;
    BenchMachine bench{CPU_SH2};

    // Memory is big-endian, so the high word goes to the lower address: 0x12345678 is written as
    // 0x1234, then 0x5678.
    void poke_long(Offset address, u32 value) { poke_words(bench, address, {u16(value >> 16), u16(value)}); }
    u32 peek_long(Offset address) const { return load_be<u32>(bench.peek(address, 4).data()); }

    // Sets only the code, PC and stack pointer. SR and the other registers keep their values from
    // the previous run, so callers set those that matter.
    void load(std::initializer_list<u16> program) {
        poke_words(bench, START, program);
        bench.set_reg(SH2_PC, START);
        bench.set_reg(SH2_R15, STACK);
    }

    // Takes the full bus address and turns it into a long index within the 512-byte register
    // block: 0xFFFFFE10 gives 0x10 / 4 = 4, and 0xFFFFFF80 gives 0x180 / 4 = 0x60. The scope
    // selects CPU 0, since the handler takes no CPU argument.
    static u32 on_chip(u32 address) {
        const CpuScope scope(0);
        return sh2_internal_r(address % 512 / 4);
    }
    // The final 0 is the memory mask, where clear bits mark the lanes being written, so all 32
    // bits are replaced.
    static void set_on_chip(u32 address, u32 value) {
        const CpuScope scope(0);
        sh2_internal_w(address % 512 / 4, value, 0);
    }
};

TEST_F(Sh2, ComputesResultsAndT) {
    // Columns t and new_t hold the whole of SR, not just its T bit. The division rows need this,
    // as Q is 0x100 and M is 0x200: div0s of 0x80000000 by 1 sets Q and T, giving 0x101. In the
    // mov.w @r1+,r1 row the loaded word must win over the incremented address. Several rows start
    // with T opposite to the expected value, so an instruction that leaves T alone would fail.
    const struct {
        const char* name;
        u16 opcode;
        u32 r1, r2, t, result, new_t;
    } cases[] = {
        {"addc", 0x312E, 0xFFFFFFFF, 0, 1, 0, 1},
        {"subc", 0x312A, 5, 0xFFFFFFFF, 1, 5, 1},
        {"negc", 0x612A, 9, 0, 1, 0xFFFFFFFF, 1},
        {"addv", 0x312F, 0x7FFFFFFF, 1, 0, 0x80000000, 1},
        {"subv", 0x312B, 0xFFFFFFFF, 0x80000000, 1, 0x7FFFFFFF, 0},
        {"cmp/str", 0x212C, 0x11223344, 0x55223355, 0, 0x11223344, 1},
        {"cmp/str", 0x212C, 0x11223344, 0x22334411, 1, 0x11223344, 0},
        {"cmp/gt", 0x3127, 1, 0xFFFFFFFF, 0, 1, 1},
        {"cmp/hi", 0x3126, 1, 0xFFFFFFFF, 1, 1, 0},
        {"xtrct", 0x212D, 0x11223344, 0x55667788, 0, 0x77881122, 0},
        {"swap.b", 0x6128, 0, 0x11223344, 0, 0x11224433, 0},
        {"shar", 0x4121, 0x80000001, 0, 0, 0xC0000000, 1},
        {"rotcr", 0x4125, 2, 0, 1, 0x80000001, 0},
        {"mov.l @r2", 0x6122, 0, 0x50000000, 0, 0xA5A5A5A5, 0},
        {"mov.w @r1+,r1", 0x6115, 0x50000000, 0, 0, 0xFFFFA5A5, 0},
        {"rotl", 0x4104, 0x80000001, 0, 0, 3, 1},
        {"rotcl", 0x4124, 0x80000000, 0, 1, 1, 1},
        {"shlr", 0x4101, 3, 0, 0, 1, 1},
        {"shll16", 0x4128, 0x1234, 0, 1, 0x12340000, 1},
        {"exts.b", 0x612E, 0, 0x80, 0, 0xFFFFFF80, 0},
        {"extu.w", 0x612D, 0, 0xFFFF8000, 0, 0x8000, 0},
        {"swap.w", 0x6129, 0, 0x11223344, 0, 0x33441122, 0},
        {"neg", 0x612B, 0, 1, 0, 0xFFFFFFFF, 0},
        {"not", 0x6127, 0, 0, 1, 0xFFFFFFFF, 1},
        {"div0s", 0x2127, 0x80000000, 1, 0, 0x80000000, 0x101},
        {"div0u", 0x0019, 0, 0, 0x301, 0, 0},
        {"div1 that borrows", 0x3124, 1, 3, 0, 0xFFFFFFFF, 0x100},
        {"div1 that does not", 0x3124, 1, 3, 1, 0, 1},
        {"cmp/pz", 0x4111, 0, 0, 0, 0, 1},
        {"cmp/pl", 0x4115, 0, 0, 1, 0, 0},
        {"cmp/hs", 0x3122, 5, 5, 0, 5, 1},
        {"cmp/ge", 0x3123, 0xFFFFFFFF, 1, 1, 0xFFFFFFFF, 0},
        {"tst", 0x2128, 0xF0, 0x0F, 0, 0xF0, 1},
        {"movt", 0x0129, 0, 0, 1, 1, 1},
        {"dt", 0x4110, 1, 0, 0, 0, 1},
        {"add #-1", 0x71FF, 0, 0, 0, 0xFFFFFFFF, 0},
        {"mov #-128", 0xE180, 0, 0, 0, 0xFFFFFF80, 0},
    };
    for (const auto& row : cases) {
        load({row.opcode});
        bench.set_reg(SH2_R1, row.r1);
        bench.set_reg(SH2_R2, row.r2);
        bench.set_reg(SH2_SR, row.t);
        EXPECT_EQ(bench.execute(), 1) << row.name;
        EXPECT_EQ(bench.reg(SH2_R1), row.result) << row.name;
        EXPECT_EQ(bench.reg(SH2_SR), row.new_t) << row.name;
    }
}

TEST_F(Sh2, ReachesItsOperandsAndChargesTheirCycles) {
    // Marks rows that check no memory, which means address 0 itself cannot be checked by this
    // table.
    constexpr int NONE = 0;
    // PC-relative operands count from the instruction's address plus 4: mov.w @(2,pc) at 0x400
    // reads 0x406, and 0x8001 is sign-extended to 0xFFFF8001. The pre-decrement stores must write
    // the old r1, 0x1000, at 0xFFC. The mac.w row multiplies the word -2 at 0x1004 by the word 3
    // at 0x1002, giving -6.
    const struct {
        const char* name;
        u16 opcode;
        int cycles, reg;
        u32 value, address, stored;
    } cases[] = {
        {"mov.l @(4,pc),r1", 0xD101, 1, SH2_R1, 0x12345678, NONE, 0},
        {"mov.w @(2,pc),r1", 0x9101, 1, SH2_R1, 0xFFFF8001, NONE, 0},
        {"mova @(4,pc),r0", 0xC701, 1, SH2_R0, 0x408, NONE, 0},
        {"mov.b @(r0,r1),r3", 0x031C, 1, SH2_R3, 0x02, NONE, 0},
        {"mov.b @r1,r3", 0x6310, 1, SH2_R3, 0xFFFFFF80, NONE, 0},
        {"mov.l r1,@-r1", 0x2116, 1, SH2_R1, 0xFFC, 0xFFC, 0x1000},
        {"stc.l gbr,@-r1", 0x4113, 2, SH2_R1, 0xFFC, 0xFFC, 0x1000},
        {"lds.l @r1+,pr", 0x4126, 1, SH2_PR, 0x80020003, NONE, 0},
        {"ldc r4,sr", 0x440E, 1, SH2_SR, 0x3F2, NONE, 0},
        {"tas.b @r2", 0x421B, 4, SH2_SR, 1, 0x1000, 0x80028003},
        {"or.b #0x50,@(r0,gbr)", 0xCF50, 3, SH2_R0, 1, 0x1000, 0x80520003},
        {"mul.l r2,r1", 0x0127, 2, SH2_MACL, 0x1002000, NONE, 0},
        {"dmuls.l r4,r1", 0x314D, 2, SH2_MACH, 0xFFFFFFFF, NONE, 0},
        {"mac.w @r5+,@r2+", 0x425F, 3, SH2_MACL, 0xFFFFFFFA, NONE, 0},
        {"bf", 0x8B02, 3, SH2_PC, 0x408, NONE, 0},
        {"jsr @r1", 0x410B, 2, SH2_PR, 0x404, NONE, 0},
        {"trapa #3", 0xC303, 8, SH2_PC, 0x800, STACK - 8, 0x402},
    };
    for (const auto& row : cases) {
        load({row.opcode});
        poke_words(bench, 0x406, {0x8001});
        poke_long(0x408, 0x12345678);
        // Rewritten for every row because tas.b and or.b modify this long, and later rows read it
        // again.
        poke_long(0x1000, 0x80020003);
        poke_long(0x1004, 0xFFFE0004);
        poke_long(4 * 3, 0x800);
        const std::pair<int, u32> registers[] = {
            {SH2_R0, 1},          {SH2_R1, 0x1000}, {SH2_R2, 0x1002},  {SH2_R3, 0},
            {SH2_R4, 0xFFFFFFFE}, {SH2_R5, 0x1004}, {SH2_GBR, 0x1000}, {SH2_VBR, 0},
            {SH2_SR, 0},          {SH2_MACH, 0},    {SH2_MACL, 0},
        };
        // Also undoes the previous row: ldc r4,sr, for instance, leaves 0x3F2 in SR, which would
        // otherwise reach the rows after it.
        for (const auto& [code, value] : registers) bench.set_reg(code, value);
        EXPECT_EQ(bench.execute(), row.cycles) << row.name;
        EXPECT_EQ(bench.reg(row.reg), row.value) << row.name;
        if (row.address != NONE) {
            EXPECT_EQ(peek_long(row.address), row.stored) << row.name;
        }
    }
}

TEST_F(Sh2, SaturatesLongProductsAtASigned48Bits) {
    // With saturation on, the accumulator is confined to -2^47 through 2^47 - 1. The second case
    // reaches limit + 4 and must stop at limit - 1; the third reaches -limit - 4 and must stop at
    // -limit. The first stays in range and must be a plain sum, -10 + 6 = -4.
    constexpr s64 limit = s64{1} << 47;
    const s64 cases[][4] = {{-10, 2, 3, -4}, {limit - 2, 2, 3, limit - 1}, {2 - limit, -2, 3, -limit}};
    for (const auto& [sum, a, b, expected] : cases) {
        load({0x011F}); // mac.l @r1+,@r1+
        poke_long(0x1000, a);
        poke_long(0x1004, b);
        bench.set_reg(SH2_R1, 0x1000);
        // Bit 1 of SR is S, which turns saturation on for the multiply-accumulate instructions.
        bench.set_reg(SH2_SR, 2);
        bench.set_reg(SH2_MACH, sum >> 32);
        bench.set_reg(SH2_MACL, sum);
        EXPECT_EQ(bench.execute(), 3);
        // Compares all 64 bits, so a negative result must be sign-extended through the top of
        // MACH, beyond the 48 bits that saturation works with.
        EXPECT_EQ(s64(u64{bench.reg(SH2_MACH)} << 32 | bench.reg(SH2_MACL)), expected);
    }
}

// The first execute stops between the branch and its slot. That pending slot must survive the
// save, the reset and the restore, and the NMI must wait for it: r1 becomes 1 first, and the
// pushed return address is the branch target 0x420 rather than the address after the slot.
TEST_F(Sh2, KeepsADelaySlotAcrossASavedStateAndAnNmi) {
    // An NMI uses vector 11, and each vector is a long.
    poke_long(4 * 11, 0x800);
    load({0xA00E, 0x7101}); // bra 0x420; add #1,r1
    bench.execute();
    const std::vector<u8> saved = state_save_capture();
    bench.reset();
    ASSERT_TRUE(state_save_restore(saved));
    bench.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
    bench.execute();
    EXPECT_EQ(bench.reg(SH2_R1), 1u);
    EXPECT_EQ(bench.reg(SH2_PC), 0x800u);
    EXPECT_EQ(peek_long(STACK - 8), 0x420u);
}

TEST_F(Sh2, TakesALevelOnlyAboveTheMask) {
    // Level 7 is autovectored to 64 + 7 / 2 = 67.
    poke_long(4 * 67, 0x800);
    load({0x410E}); // ldc r1,sr
    // The mask sits in bits 4 to 7 of SR. At 7 it holds back a level 7 request; the ldc lowers it
    // to 6, and the request is then taken within the same execute.
    bench.set_reg(SH2_SR, 0x70);
    bench.set_reg(SH2_R1, 0x60);
    bench.set_irq_line(7, HOLD_LINE);
    EXPECT_EQ(bench.reg(SH2_PC), START);
    bench.execute();
    EXPECT_EQ(bench.reg(SH2_PC), 0x800u);
    // Acceptance raises the mask to the level taken, while the stack keeps the SR that the ldc had
    // loaded, 0x60.
    EXPECT_EQ(bench.reg(SH2_SR), 0x70u);
    EXPECT_EQ(peek_long(STACK - 4), 0x60u);
}

// dt costs 1 cycle and a taken bf 3, so 400 cycles make 100 passes and r1 falls from 1000 to 900.
TEST_F(Sh2, CountsDownAtFourCyclesAPass) {
    load({0x4110, 0x8BFD}); // dt r1; bf back
    bench.set_reg(SH2_R1, 1000);
    EXPECT_EQ(bench.execute(400), 400);
    EXPECT_EQ(bench.reg(SH2_R1), 900u);
}

TEST_F(Sh2, DividesCopiesAndWakesByItsOnChipModules) {
    const std::vector<u8> image = read_guest("on_chip_sh2");
    if (image.empty()) GTEST_SKIP() << "the assembler is not installed";
    bench.poke(0, image);
    // The reset must follow the poke, because the processor fetches its initial PC and stack
    // pointer from the vectors at address 0.
    bench.reset();
    bench.run_for(0.0799); // the tenth period of 8000 cycles is not quite over
    EXPECT_EQ(bench.reg(SH2_R8), 123456789u / 12345);
    EXPECT_EQ(bench.reg(SH2_R9), 123456789u / 12345);
    EXPECT_EQ(bench.reg(SH2_R10), 123456789u % 12345);
    EXPECT_EQ(bench.peek(0x1000, 8), (std::vector<u8>{'b', 'y', ' ', 'D', 'M', 'A', '!', '!'}));
    EXPECT_EQ(bench.reg(SH2_R12), 1u + 9);
    bench.run_for(0.0005);
    EXPECT_EQ(bench.reg(SH2_R11), 1u + 10);
    EXPECT_EQ(bench.reg(SH2_R12), 1u + 10);
}

TEST_F(Sh2, TimerCountsHoweverOftenItIsReadAndCapturesOnAnEdge) {
    // The timer advances once per 8 cycles, so 80 steps of 3 cycles make 240 / 8 = 30 counts. No
    // step spans a whole count, so a read that dropped the remainder would keep the timer from
    // advancing.
    for (int read = 0; read < 80; ++read) {
        bench.execute(3);
        on_chip(0xFFFFFE10);
    }
    sh2_set_frt_input(0, PULSE_LINE);
    // The upper half carries the status byte, whose 0x80 is the capture flag; the lower half is
    // the running count.
    EXPECT_EQ(on_chip(0xFFFFFE10), 0x00800000u + 30);
    EXPECT_EQ(on_chip(0xFFFFFE18) >> 16, 30u);
}

// A change of the input's state is an edge: from assert to hold is one that the falling edge captures.
TEST_F(Sh2, CapturesOnEveryChangeOfStateThatItsEdgeNames) {
    struct Case {
        bool rising;
        IrqLineState first, second;
        bool captures;
    };
    // Assert to hold captures under either edge setting, whereas hold to assert is no falling edge
    // and hold to clear no rising one.
    for (const auto [rising, first, second, captures] : {
             Case{false, ASSERT_LINE, HOLD_LINE, true},
             Case{false, HOLD_LINE, ASSERT_LINE, false},
             Case{false, ASSERT_LINE, CLEAR_LINE, true},
             Case{true, ASSERT_LINE, HOLD_LINE, true},
             Case{true, HOLD_LINE, CLEAR_LINE, false},
         }) {
        SCOPED_TRACE(testing::Message() << rising << " " << int(first) << " " << int(second));
        bench.reset();
        set_on_chip(0xFFFFFE14, rising ? 0x8000 : 0);
        sh2_set_frt_input(0, first);
        set_on_chip(0xFFFFFE10, 0); // the first state may have captured: start clean
        sh2_set_frt_input(0, second);
        EXPECT_EQ(on_chip(0xFFFFFE10) >> 16 & 0x80, captures ? 0x80u : 0u);
    }
}

// All of a transfer moves when it starts, however long it is; only its end flag waits.
TEST_F(Sh2, MovesAWholeTransferAtOnce) {
    constexpr u32 count = 0x100010, destination = 0x200000;
    bench.poke(0x10, {0xAB});
    set_on_chip(0xFFFFFF80, 0x10);
    set_on_chip(0xFFFFFF84, destination);
    set_on_chip(0xFFFFFF88, count);
    set_on_chip(0xFFFFFFB0, 1);
    // Bit 0 enables the channel, and with the master enable already set this write starts the
    // transfer, so addresses and count must be in place before it.
    set_on_chip(0xFFFFFF8C, 0x4001); // bytes, to a rising address from a fixed one
    EXPECT_EQ(bench.peek(destination), 0xAB);
    EXPECT_EQ(bench.peek(destination + count - 1), 0xAB);
    EXPECT_EQ(bench.peek(destination + count), 0);
    // No cycles have run since the start, so the end flag, bit 1, is still clear although the last
    // byte has arrived.
    EXPECT_EQ(on_chip(0xFFFFFF8C) & 2, 0u);
}

// The dividend is -2^63 and the divisor -1. The quotient 2^63 does not fit even a signed 64-bit
// integer, so a plain C++ division would be undefined here. The result must saturate to 0x7FFFFFFF
// and the overflow bit must be set.
TEST_F(Sh2, DividerOverflowsOnTheMostNegativeDividend) {
    set_on_chip(0xFFFFFF00, 0xFFFFFFFF);
    set_on_chip(0xFFFFFF10, 0x80000000);
    set_on_chip(0xFFFFFF14, 0);
    EXPECT_EQ(on_chip(0xFFFFFF14), 0x7FFFFFFFu);
    EXPECT_EQ(on_chip(0xFFFFFF08), 0x10000u);
}

TEST_F(Sh2, ResetCancelsATransferAndATimerEvent) {
    set_on_chip(0xFFFFFF88, 100);
    set_on_chip(0xFFFFFF8C, 1);
    // Here the master enable comes last and completes the start, leaving the transfer's end
    // pending when the reset arrives.
    set_on_chip(0xFFFFFFB0, 1);
    set_on_chip(0xFFFFFE14, 1000 << 16); // compare A after 8000 cycles
    bench.reset();
    bench.run_for(0.001);
    // Zero means that the enable bit is gone and that no late completion has set the end flag
    // after the reset.
    EXPECT_EQ(on_chip(0xFFFFFF8C), 0u);
    EXPECT_EQ(on_chip(0xFFFFFE10) >> 16 & 0xFF, 0u);
}

} // namespace
