// What the single-instruction vectors cannot show of the Game Boy's processor: interrupts, HALT and the timer.
#include "cpu/z80gb/z80gb.h"

#include "core/memory.h"
#include "cpu/z80gb/io.h"
#include "support/bench_machine.h"

#include <gtest/gtest.h>

namespace {

constexpr u8 INC_B = 0x04, HALT = 0x76, RETI = 0xD9, EI = 0xFB;
constexpr u16 START = 0x0100;

struct GameBoyBench : BenchMachine {
    explicit GameBoyBench(std::initializer_list<u8> program) : BenchMachine(CPU_Z80GB) {
        gb_ram = memory_find_base(0, 0).data();
        gb_divcount = gb_timer_count = 0;
        gb_timer_shift = 10;
        poke(START, program);
    }
    ~GameBoyBench() { gb_ram = gb_spare_ram.data(); }

    int b() const { return high_byte(reg(Z80GB_BC)); }
    int pushed() const { return make_word(peek(reg(REG_SP) + 1), peek(reg(REG_SP))); }
};

TEST(GameBoyCpu, TakesItsModelFromTheResetParameter) {
    static constexpr u16 colour_model = 0x11B0;
    EXPECT_EQ(BenchMachine(CPU_Z80GB).reg(Z80GB_AF), 0x01B0);
    const BenchMachine bench(CPU_Z80GB,
                             [](MachineDescription& machine) { machine.cpus[0].reset_param = &colour_model; });
    EXPECT_EQ(bench.reg(Z80GB_AF), 0x11B0);
}

TEST(GameBoyCpu, ServesTheLowestRequestThatTheProgramWrites) {
    GameBoyBench bench({EI, 0x3E, 0x0D, 0xE0, 0x0F}); // LD A,0D; LDH (IF),A
    bench.poke(GB_IE, {0x1E});
    bench.execute(4 + 8 + 12);
    EXPECT_EQ(bench.execute(), 20 + 4);
    EXPECT_EQ(bench.reg(REG_PC), 0x0051);
    EXPECT_EQ(bench.pushed(), START + 5);
    EXPECT_EQ(bench.peek(GB_IF), 0x09);
}

TEST(GameBoyCpu, HaltWithInterruptsOffEndsWithoutAHandler) {
    GameBoyBench bench({HALT, INC_B, 0x18, 0xFE});
    bench.poke(GB_IE, {0x01});
    bench.set_irq_line(Z80GB_IRQ_SERIAL, HOLD_LINE);
    bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
    EXPECT_EQ(bench.execute(1000), 1000);
    EXPECT_EQ(bench.b(), 0);
    bench.set_irq_line(Z80GB_IRQ_VBLANK, HOLD_LINE);
    bench.execute(1000);
    EXPECT_EQ(bench.b(), 1);
    EXPECT_EQ(bench.reg(REG_SP), 0xFFFE);
    EXPECT_EQ(bench.peek(GB_IF), 0x09);
}

TEST(GameBoyCpu, MovingPcEndsTheHalt) {
    GameBoyBench bench({EI, HALT});
    bench.poke(GB_IE, {0x01});
    bench.execute(100);
    bench.set_reg(Z80GB_PC, 0x2000);
    bench.set_irq_line(Z80GB_IRQ_VBLANK, HOLD_LINE);
    bench.execute();
    EXPECT_EQ(bench.pushed(), 0x2000);
}

TEST(GameBoyCpu, TheSlowestTimerOverflowsSixteenTimesASecond) {
    constexpr int CLOCK = 4'194'304;
    GameBoyBench bench({EI, HALT, 0x18, 0xFD});
    bench.poke(0x0050, {INC_B, RETI});
    bench.poke(GB_IE, {1 << Z80GB_IRQ_TIMER});
    bench.poke(GB_TAC, {GB_TAC_RUNNING});
    const int cycles = bench.execute(CLOCK - 100);
    EXPECT_EQ(bench.b(), 15);
    EXPECT_EQ(gb_divcount, cycles);
    bench.execute(200);
    EXPECT_EQ(bench.b(), 16);
}

TEST(GameBoyCpu, DecimalAdjustAgreesWithArithmetic) {
    GameBoyBench bench({0x80, 0x27, 0x90, 0x27}); // ADD A,B; DAA; SUB B; DAA
    const auto packed = [](int number) { return number / 10 * 16 + number % 10; };
    for (int left = 0; left < 100; ++left) {
        for (int right = 0; right < 100; ++right) {
            bench.set_reg(REG_PC, START);
            bench.set_reg(Z80GB_AF, packed(left) << 8);
            bench.set_reg(Z80GB_BC, packed(right) << 8);
            const int carry = left + right >= 100 ? 0x10 : 0;
            bench.execute(8);
            ASSERT_EQ(bench.reg(Z80GB_AF) & 0xFF10, packed((left + right) % 100) << 8 | carry);
            bench.execute(8);
            ASSERT_EQ(bench.reg(Z80GB_AF) & 0xFF10, packed(left) << 8 | carry);
        }
    }

    // Above 99, with a half carry: both digits are corrected, and the hundred goes into C.
    constexpr u16 HALF_CARRY = 0x20, CARRY = 0x10, ZERO = 0x80;
    for (int a = 0x9A; a <= 0x9F; ++a) {
        bench.set_reg(REG_PC, START + 1);
        bench.set_reg(Z80GB_AF, a << 8 | HALF_CARRY);
        bench.execute(4);
        const int adjusted = a + 0x66 - 0x100;
        EXPECT_EQ(bench.reg(Z80GB_AF), adjusted << 8 | CARRY | (adjusted == 0 ? ZERO : 0)) << a;
    }
}

} // namespace
