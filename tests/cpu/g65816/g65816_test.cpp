// What the vectors cannot show of the 65C816: its addressing modes, their cycles, and interrupts.
#include "cpu/g65816/g65816.h"

#include "support/bench_machine.h"
#include "support/guests.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<u8>;

constexpr u16 START = 0x4000;
constexpr u8 BRK = 0x00, COP = 0x02, RTI = 0x40, CLI = 0x58, WAI = 0xCB, STP = 0xDB, INX = 0xE8;
constexpr u8 FLAG_I = 0x04, FLAG_D = 0x08;

struct Bench65816 : BenchMachine {
    /// Each vector leads to a handler at its own low byte in page 0x90.
    Bench65816() : BenchMachine(CPU_G65816) {
        // The vector at FFE6 gets the bytes E6 90, so its handler is at 90E6 and the PC alone
        // tells which vector was taken. Written only once: the tests rely on reset() leaving
        // memory as it is.
        for (Offset vector = 0xFFE0; vector < 0x10000; vector += 2) poke(vector, {low_byte(vector), 0x90});
    }

    // The reset also brings the processor out of an STP of the case before. E is set ahead of P,
    // because emulation mode forces the width flags in P. With p left at 0 in native mode,
    // accumulator and index registers are 16 bits wide.
    void load(const Bytes& program, bool emulation, u8 p = 0, u8 bank = 0) {
        reset();
        poke(bank << 16 | START, program);
        set_reg(G65816_E, emulation);
        set_reg(G65816_P, p);
        set_reg(G65816_PB, bank);
        set_reg(REG_PC, START);
    }

    Offset pc() const { return reg(G65816_PB) << 16 | reg(REG_PC); }
    // What has been pushed since SP was 01FF, the last byte first. With SP at 01FB these are the
    // four bytes from 01FC, and with SP at 01FF there are none.
    Bytes stack() const { return peek(reg(REG_SP) + 1, 0x01FF - reg(REG_SP)); }
};

TEST(G65816, ReachesItsOperandsInAllModesAndWidths) {
    const Bytes image = read_guest("g65816_modes");
    if (image.empty()) GTEST_SKIP() << "ca65 is not installed";
    Bench65816 bench;
    bench.load(image, true);
    bench.execute(1'000'000);
    // The guest program leaves A5 at address 0 when all went well. Otherwise the PC shows where it
    // gave up.
    EXPECT_EQ(bench.peek(0), 0xA5) << "stopped at " << std::hex << bench.pc();
}

TEST(G65816, ChargesForWidthsAndPenalties) {
    const struct {
        Bytes code;
        bool emulation;
        u8 p;
        u16 d;
        int cycles;
    } cases[] = {
        {{0xA5, 0x10}, false, 0x30, 0x0100, 3},        // LDA d
        {{0xA5, 0x10}, false, 0x00, 0x0101, 5},        // ... wide, in an odd direct page
        {{0xB5, 0x10}, false, 0x30, 0x0101, 4},        // LDA d,X
        {{0xBD, 0xF0, 0x12}, false, 0x30, 0x0000, 5},  // LDA a,X across a page
        {{0x9D, 0x00, 0x12}, false, 0x30, 0x0000, 5},  // STA a,X
        {{0x1E, 0xF0, 0x12}, false, 0x00, 0x0000, 10}, // ASL a,X
        {{0x80, 0xF0}, false, 0x30, 0x0000, 3},        // BRA across a page
        {{0x80, 0xF0}, true, 0x30, 0x0000, 4},         {{0x54, 0x01, 0x02}, false, 0x00, 0x0000, 3 * 8}, // MVN
    };
    Bench65816 bench;
    for (const auto& each : cases) {
        bench.load(each.code, each.emulation, each.p);
        bench.set_reg(G65816_D, each.d);
        bench.set_reg(G65816_A, 2);
        // Takes the indexed operand 12F0 to 1310, over a page, while 1200 only goes to 1220 and
        // stays within its page.
        bench.set_reg(G65816_X, 0x20);
        EXPECT_EQ(bench.execute(), each.cycles) << "opcode " << int{each.code[0]};
    }
}

TEST(G65816, ChargesEachModeOfTheAccumulatorsArithmetic) {
    enum Penalty { NONE, DIRECT_PAGE, PAGE_CROSSING, BOTH };
    const struct {
        u8 mode; ///< the low five bits of the opcode
        int cycles;
        Penalty penalty;
    } modes[] = {
        {0x01, 6, NONE}, {0x03, 4, NONE},        {0x05, 3, DIRECT_PAGE},   {0x07, 6, DIRECT_PAGE},   {0x09, 2, NONE},
        {0x0D, 4, NONE}, {0x0F, 5, NONE},        {0x11, 5, BOTH},          {0x12, 5, DIRECT_PAGE},   {0x13, 7, NONE},
        {0x15, 4, NONE}, {0x17, 6, DIRECT_PAGE}, {0x19, 4, PAGE_CROSSING}, {0x1D, 4, PAGE_CROSSING}, {0x1F, 5, NONE},
    };
    Bench65816 bench;
    for (const u8 operation : {0x00, 0x20, 0x40, 0x60, 0xC0, 0xE0}) { // ORA AND EOR ADC CMP SBC
        for (const auto& each : modes) {
            // The operation is in the top three bits and the mode in the low five: 60 | 1D is 7D,
            // ADC a,X.
            const u8 opcode = operation | each.mode;
            for (const bool wide : {false, true}) {
                // A plain run, one with D off a page boundary, and one whose index carries 8080 to
                // 817F, over a page. The second keeps the index at 0, so that no page crossing can
                // mix with its penalty.
                const struct {
                    u16 d, index;
                    bool charged;
                } runs[] = {{0x0000, 0x00, false},
                            {0x0001, 0x00, each.penalty == DIRECT_PAGE || each.penalty == BOTH},
                            {0x0000, 0xFF, each.penalty == PAGE_CROSSING || each.penalty == BOTH}};
                for (const auto& run : runs) {
                    // P of 0x10 widens only the accumulator. The index registers stay at 8 bits,
                    // so that the width of the data is the one thing that changes.
                    bench.load({opcode, 0x80, 0x80, 0x00}, false, wide ? 0x10 : 0x30);
                    bench.poke(0x0080, {0x80, 0x80}); // (80),Y points at 8080
                    bench.set_reg(G65816_D, run.d);
                    bench.set_reg(G65816_X, run.index);
                    bench.set_reg(G65816_Y, run.index);
                    // The two bools count as 0 or 1. ADC (80),Y costs 5, 6 when wide, and 7 when
                    // wide with either penalty.
                    EXPECT_EQ(bench.execute(), each.cycles + wide + run.charged)
                        << "opcode " << std::hex << int{opcode} << (wide ? " wide" : "") << " D " << run.d << " index "
                        << run.index;
                }
            }
        }
    }
}

TEST(G65816, DirectPageWrapsOnlyWhenEmulatingAWholePage) {
    const struct {
        bool emulation;
        u16 d, address;
    } cases[] = {{true, 0x1200, 0x1201}, {true, 0x1234, 0x1335}, {false, 0x1200, 0x1301}, {false, 0xFF00, 0x0001}};
    Bench65816 bench;
    for (const auto& each : cases) {
        bench.load({0xF6, 0xFF}, each.emulation, 0x30); // INC FF,X
        bench.set_reg(G65816_D, each.d);
        bench.set_reg(G65816_X, 2);
        bench.execute();
        // Each case has an address of its own, so the 1 cannot be left over from another.
        EXPECT_EQ(bench.peek(each.address), 1) << each.address;
    }
}

/// In emulation mode the pointers of the 6502's own modes wrap within a direct page that is a whole page; those of
/// [d], [d],Y and PEI, which the 6502 has not, are read on into the next page.
TEST(G65816, OnlyThe6502sModesWrapTheirPointersInEmulation) {
    const struct {
        const char* name;
        Bytes code;
        u8 a;
        Bytes stack = {};
    } cases[] = {
        {"LDA (FF)", {0xB2, 0xFF}, 0x11},
        {"LDA [FF]", {0xA7, 0xFF}, 0x22},
        {"LDA [FF],Y", {0xB7, 0xFF}, 0x22},
        {"PEI (FF)", {0xD4, 0xFF}, 0x00, {0x34, 0x12}},
    };
    Bench65816 bench;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        bench.load(each.code, true);
        bench.poke(0x0000, {0x56, 0x05}); // where the wrapped high byte and bank would come from
        // Read on, the pointer is 1234 in bank 5, where 22 is. Wrapped, its high byte comes from
        // 0000, which makes it 5634, where 11 is. PEI pushes the pointer itself, so a wrapped one
        // would leave 34 56 on the stack.
        bench.poke(0x00FF, {0x34, 0x12, 0x05});
        bench.poke(0x5634, {0x11});
        bench.poke(0x051234, {0x22});
        bench.set_reg(G65816_A, 0);
        bench.execute();
        EXPECT_EQ(bench.reg(G65816_A), each.a);
        EXPECT_EQ(bench.stack(), each.stack);
    }
}

TEST(G65816, RtlStaysInThePulledBank) {
    Bench65816 bench;
    bench.load({0x6B}, false);
    // RTL pulls FFFF and bank 12, then adds 1 to the 16-bit address only: the result is 120000,
    // not 130000. The bytes lie at 0200 because a native stack runs on past page 1.
    bench.poke(0x0200, {0xFF, 0xFF, 0x12});
    bench.execute();
    EXPECT_EQ(bench.pc(), 0x120000);
}

TEST(G65816, EntersAndLeavesEachInterrupt) {
    const struct {
        bool emulation;
        u8 opcode;
        int line;
        Offset handler;
        // From the last push up: P, the return address low byte first, and in native mode the
        // bank. BRK and COP return past their second byte, to 4002. In emulation mode P has bit 5
        // set, and also bit 4 for BRK and COP, which is how a handler at the shared 90FE tells BRK
        // from IRQ.
        Bytes stack;
    } cases[] = {
        {false, BRK, 0, 0x90E6, {0x08, 0x02, 0x40, 0x05}},
        {false, COP, 0, 0x90E4, {0x08, 0x02, 0x40, 0x05}},
        {false, CLI, G65816_LINE_IRQ, 0x90EE, {0x08, 0x01, 0x40, 0x05}},
        {false, CLI, G65816_LINE_NMI, 0x90EA, {0x08, 0x00, 0x40, 0x05}},
        {true, BRK, 0, 0x90FE, {0x38, 0x02, 0x40}},
        {true, COP, 0, 0x90F4, {0x38, 0x02, 0x40}},
        {true, CLI, G65816_LINE_IRQ, 0x90FE, {0x28, 0x01, 0x40}},
        {true, CLI, G65816_LINE_NMI, 0x90FA, {0x28, 0x00, 0x40}},
    };
    Bench65816 bench;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.handler);
        // Emulation mode pushes no bank, so the return could not get back to any but 0.
        const u8 bank = each.emulation ? 0 : 5;
        bench.load({each.opcode}, each.emulation, FLAG_D, bank);
        bench.set_irq_line(each.line, ASSERT_LINE);
        // No new edge: an NMI entered again here would push a second frame, and the stack below
        // would not match.
        bench.set_irq_line(each.line, ASSERT_LINE);
        // The NMI is taken within set_irq_line, before any instruction has run, which is why its
        // return address is 4000. The other cases need one instruction first.
        if (each.line != G65816_LINE_NMI) bench.execute();
        EXPECT_EQ(bench.pc(), each.handler);
        EXPECT_EQ(bench.stack(), each.stack);
        EXPECT_EQ(bench.reg(G65816_P) & (FLAG_I | FLAG_D), FLAG_I);

        bench.poke(each.handler, {RTI});
        bench.execute(); // the line is still asserted, but has been served
        // The low byte of START is 0, so OR puts the pushed low byte in: bank 5 and 02 give
        // 054002.
        EXPECT_EQ(bench.pc(), bank << 16 | START | each.stack[1]);
    }
}

TEST(G65816, IrqEndsAWaitAndRunsItsHandlerFirstIfEnabled) {
    Bench65816 bench;
    // This is where the native IRQ vector leads. Stopping there keeps the handler from returning
    // to the INX.
    bench.poke(0x90EE, {STP});
    for (const u8 p : {u8{0}, FLAG_I}) {
        bench.load({WAI, INX, STP}, false, p);
        bench.execute(100);
        // A change on a line that is no interrupt must not end the wait. The next slice is used up
        // in full, with the PC just past the WAI.
        bench.set_irq_line(G65816_LINE_SO, CLEAR_LINE);
        EXPECT_EQ(bench.execute(100), 100);
        EXPECT_EQ(bench.pc(), START + 1);

        bench.set_irq_line(G65816_LINE_IRQ, HOLD_LINE);
        bench.execute(100);
        bench.set_irq_line(G65816_LINE_NMI, PULSE_LINE); // too late: it has stopped
        EXPECT_EQ(bench.pc(), p ? START + 3 : 0x90EF);
        EXPECT_EQ(bench.reg(G65816_X), p ? 1 : 0);
    }
}

} // namespace
