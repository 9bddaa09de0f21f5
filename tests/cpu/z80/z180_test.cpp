// What the Z180 adds to the Z80: its instructions, on-chip registers, memory management, DMA and interrupt sources.
#include "cpu/z180/z180.h"

#include "core/memory.h"
#include "core/state.h"
#include "cpu/z180/on_chip.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

namespace {

using namespace z180;
using testing::ElementsAre;
using testing::Pair;

// Runs short pieces of machine code on a bench Z180 and checks registers, cycles, memory and port
// writes. Code is placed at PC, so successive calls of run() follow one another in memory; out0()
// and in0() are executed code as well, and overwrite A. Writes that reach the port bus land in the
// shared port_writes, which a new bench empties. The DMA and interrupt tests program on-chip
// registers, then hand out cycles or set lines and look at the result.
constexpr u8 HALT = 0x76, EI = 0xFB;
constexpr u16 VECTORS = 0x0E40;

std::vector<std::pair<Offset, int>> port_writes;

/// Runs code piece by piece from address 0, which stays in common area 0. A port reads as its number's low byte.
struct Z180Bench : BenchMachine {
    Z180Bench() : BenchMachine(CPU_Z180) {
        port_writes.clear();
        install_port_read_handler(0, 0, 0xFFFF, [](Offset port) { return low_byte(port); });
        install_port_write_handler(0, 0, 0xFFFF, [](Offset port, u8 data) { port_writes.emplace_back(port, data); });
        set_reg(REG_SP, 0x0F00);
        set_reg(Z80_I, high_byte(VECTORS));
        set_reg(Z180_IO + int{IL}, low_byte(VECTORS));
    }

    int run(std::initializer_list<u8> code) {
        const u32 end = reg(REG_PC) + code.size();
        poke(reg(REG_PC), code);
        // The loop ends once PC is at or past the end of the code, or gives up after 10,000
        // cycles.
        int cycles = 0;
        while (reg(REG_PC) < end && cycles < 10'000) cycles += execute();
        return cycles;
    }

    void out0(u8 port, u8 value) { run({0x3E, value, 0xED, 0x39, port}); }
    void out0(u8 port, std::initializer_list<u8> values) {
        for (const u8 value : values) out0(port++, value);
    }
    u8 in0(u8 port) {
        run({0xED, 0x38, port});
        return high_byte(reg(Z80_AF));
    }
    u32 io(OnChipRegister index) const { return reg(Z180_IO + int{index}); }
};

TEST(Z180, HasItsOwnInstructionsAndFlags) {
    struct Case {
        const char* name;
        std::initializer_list<u8> code;
        u16 af, bc, hl;
        u16 new_af, new_bc, new_hl;
        int cycles;
    };
    // F is the low byte of AF. TST n on A = 0xF0 with 0x0F gives 0, hence Z, H and P set in 0x54,
    // while A stays. Sums such as 12 + 10 count the LD IX,nn before the tested instruction.
    const Case cases[] = {
        {"ADD HL,BC", {0x09}, 0x00FF, 0x0001, 0x27FF, 0x00C4, 0x0001, 0x2800, 7},
        {"SBC HL,BC", {0xED, 0x42}, 0x0000, 0x0001, 0x8000, 0x0016, 0x0001, 0x7FFF, 10},
        {"RRCA", {0x0F}, 0x2900, 0, 0, 0x9429, 0, 0, 3},
        {"CP B", {0xB8}, 0x1000, 0x0100, 0, 0x101A, 0x0100, 0, 4},
        {"MLT BC", {0xED, 0x4C}, 0x00FF, 0xFF12, 0, 0x00FF, 0xFF * 0x12, 0, 17},
        {"TST n", {0xED, 0x64, 0x0F}, 0xF003, 0, 0, 0xF054, 0, 0, 6},
        {"TST C", {0xED, 0x0C}, 0xC103, 0x0080, 0, 0xC190, 0x0080, 0, 9},
        {"TSTIO n", {0xED, 0x74, 0x83}, 0x0003, 0x12C1, 0, 0x0094, 0x12C1, 0, 12},
        {"IN0 L,(n)", {0xED, 0x28, 0x80}, 0x0001, 0, 0, 0x0081, 0, 0x0080, 12},
        {"INI", {0xED, 0xA2}, 0x0000, 0x0180, 0x9000, 0x0053, 0x0080, 0x9001, 12},
        // Bits 5 and 3 stay clear in the 16-bit sums, and come from the difference in comparisons.
        {"ADC HL,BC", {0xED, 0x4A}, 0x0001, 0x0001, 0x2FFF, 0x0010, 0x0001, 0x3001, 10},
        {"ADD IX,BC", {0xDD, 0x21, 0x00, 0x28, 0xDD, 0x09}, 0x0000, 0, 0, 0x0000, 0, 0, 12 + 10},
        {"ADD IX,BC keeps S Z P", {0xDD, 0x21, 0x00, 0x28, 0xDD, 0x09}, 0x00FF, 0, 0, 0x00C4, 0, 0, 12 + 10},
        {"CP IXL", {0xDD, 0x21, 0x28, 0x00, 0xDD, 0xBD}, 0x3000, 0, 0, 0x301A, 0, 0, 12 + 9},
        {"LD IXH,n", {0xDD, 0x26, 0x12}, 0x0000, 0, 0, 0x0000, 0, 0, 15},
        {"DD then JR NZ", {0xDD, 0x20, 0x00}, 0x0000, 0, 0, 0x0000, 0, 0, 4 + 2},
        {"TST L", {0xED, 0x2C}, 0xF0FF, 0, 0x000F, 0xF054, 0, 0x000F, 10},
        {"IN0 (n)", {0xED, 0x30, 0x80}, 0x1201, 0, 0, 0x1281, 0, 0, 12},
        {"IN A,(n) outside", {0xDB, 0x10}, 0x0100, 0, 0, 0x1000, 0, 0, 9},
        {"IN A,(n) on chip", {0xDB, 0x3A}, 0x0000, 0, 0, 0xF000, 0, 0, 9},
        {"IN A,(C) on chip", {0xED, 0x78}, 0x0001, 0x003A, 0, 0xF0A5, 0x003A, 0, 9},
        {"OTIM", {0xED, 0x83}, 0x12FF, 0x0110, 0x8000, 0x1242, 0x0011, 0x8001, 6},
        {"OTDM", {0xED, 0x8B}, 0x12FF, 0x0210, 0x8000, 0x1202, 0x010F, 0x7FFF, 6},
        {"undefined ED", {0xED, 0x77}, 0x12FF, 0, 0, 0x12FF, 0, 0, 6},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Z180Bench bench;
        bench.set_reg(Z80_AF, each.af);
        bench.set_reg(Z80_BC, each.bc);
        bench.set_reg(Z80_HL, each.hl);
        EXPECT_EQ(bench.run(each.code), each.cycles);
        EXPECT_THAT((std::array{bench.reg(Z80_AF), bench.reg(Z80_BC), bench.reg(Z80_HL)}),
                    ElementsAre(each.new_af, each.new_bc, each.new_hl));
    }
}

TEST(Z180, OtimrStepsThroughThePorts) {
    Z180Bench bench;
    bench.poke(0x8000, {7, 8, 9});
    bench.set_reg(Z80_HL, 0x8000);
    bench.set_reg(Z80_BC, 0x0380);
    // Three rounds take 6 cycles each, and the two repeats between them 4 more, 26 together. C
    // climbs from 0x80 with each byte.
    EXPECT_EQ(bench.run({0xED, 0x93}), 3 * 6 + 2 * 4);
    EXPECT_THAT(port_writes, ElementsAre(Pair(0x80, 7), Pair(0x81, 8), Pair(0x82, 9)));
}

TEST(Z180, OnChipPageMovesMasksAndLatches) {
    Z180Bench bench;
    bench.out0(SAR0B, 0xFF);
    EXPECT_EQ(bench.in0(SAR0B), 0x0F);
    EXPECT_THAT(port_writes, ElementsAre(Pair(SAR0B, 0xFF)));

    bench.out0(TMDR1H, 0x11);
    // Reading the low byte latches the high one: the next read of TMDR1H still gives 0x11, and the
    // one after it the new 0x22.
    bench.in0(TMDR1L);
    bench.out0(TMDR1H, 0x22);
    EXPECT_EQ(bench.in0(TMDR1H), 0x11);
    EXPECT_EQ(bench.in0(TMDR1H), 0x22);

    bench.out0(IOCR, 0x40);
    // IOCR has moved the on-chip page to 0x40. CBAR's old number is now an outside port, which
    // answers with that number.
    EXPECT_EQ(bench.in0(0x40 + CBAR), 0xF0);
    EXPECT_EQ(bench.in0(CBAR), CBAR);
}

TEST(Z180, MapsItsThreeAreasAlsoAfterAStateIsLoaded) {
    Z180Bench bench;
    // CBAR puts the bank area at 0x4000 and common area 1 at 0x8000. The bases count in units of 4
    // KiB: 0x4000 + 0x10000 = 0x14000, and 0xFFFF + 0xF3000 wraps at 20 bits to 0x02FFF.
    bench.out0(CBAR, 0x84);
    bench.out0(BBR, 0x10);
    bench.out0(CBR, 0xF3);
    const std::vector<u8> state = state_save_capture();
    // The reset undoes the mapping, so the checks below hold only if loading the state brings it
    // back.
    bench.reset();
    ASSERT_TRUE(state_save_restore(state));

    const std::pair<u16, Offset> places[] = {
        {0x3FFF, 0x03FFF}, {0x4000, 0x14000}, {0x7FFF, 0x17FFF}, {0x8000, 0xFB000}, {0xFFFF, 0x02FFF}};
    for (const auto& [logical, physical] : places) {
        bench.run({0x3E, 0x5A, 0x32, low_byte(logical), high_byte(logical)}); // LD A,5A; LD (logical),A
        EXPECT_EQ(bench.peek(physical), 0x5A) << logical;
    }

    // Logical 0x8000 is not physical 0x18000 here, so the operand's address must be mapped on its
    // own.
    bench.poke(0x17FFF, {0x3E}); // LD A,n, with its operand in the next area
    bench.poke(0xFB000, {0x77});
    bench.set_reg(REG_PC, 0x7FFF);
    bench.execute();
    EXPECT_EQ(bench.reg(Z80_AF) >> 8, 0x77);
}

TEST(Z180, Channel0CopiesABlockAndInterrupts) {
    for (const u8 mode : {u8{0}, DMODE_MMOD}) {
        Z180Bench bench;
        // Nine bytes for a count of eight: the last must not arrive. The source also crosses from
        // 0x2FFFF to 0x30000.
        bench.poke(0x2FFFE, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        bench.poke(VECTORS + 8, {0x00, 0x20});
        bench.poke(0x2000, {HALT});
        bench.out0(DSTAT, DSTAT_DE1); // sets the master enable, which must not start channel 0
        bench.out0(BCR0L, {8, 0});
        bench.out0(SAR0L, {0xFE, 0xFF, 0x02, 0x00, 0x00, 0x07});
        bench.out0(DMODE, mode);
        bench.run({EI});
        bench.out0(DSTAT, DSTAT_DE0 | DSTAT_DIE0);
        const u32 started_at = bench.reg(REG_PC);
        bench.execute(1000);

        EXPECT_THAT(bench.peek(0x70000, 9), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 0));
        EXPECT_EQ(bench.io(DSTAT) & DSTAT_DE0, 0);
        EXPECT_EQ(bench.reg(REG_PC), 0x2000);
        // The write to DSTAT is followed by one byte. A NOP comes before each of the others, or between bursts of 4,
        // 2, 1.
        EXPECT_EQ(bench.reg(REG_SP_CONTENTS) - started_at, mode ? 2 : 7);
    }
}

TEST(Z180, WritesAChannelEnableOnlyWithItsWriteEnableLow) {
    Z180Bench bench;
    bench.out0(DMODE, 0x0C); // from a port, which never asks, so nothing moves
    bench.out0(BCR0L, {2, 0});
    // DE0 is taken, as DWE0 is low. 0x71 is DE0, both write enables, which read as ones, and the
    // master enable.
    bench.out0(DSTAT, DSTAT_DE0 | DSTAT_DWE1);
    EXPECT_EQ(bench.io(DSTAT), 0x71);
    // DE0 is written as 0 but kept, because DWE0 is high: 0x80 + 0x40 + 0x30 + 0x04 + 0x01 = 0xF5.
    bench.out0(DSTAT, DSTAT_DE1 | DSTAT_DWE0 | DSTAT_DIE0);
    EXPECT_EQ(bench.io(DSTAT), 0xF5);
    bench.out0(DSTAT, DSTAT_DWE0 | DSTAT_DWE1);
    EXPECT_EQ(bench.io(DSTAT), 0xF1);
    bench.out0(DSTAT, 0x00); // both channels stop; the master enable stays
    EXPECT_EQ(bench.io(DSTAT), 0x31);
}

TEST(Z180, Channel0WaitsForItsRequest) {
    Z180Bench bench;
    // Port 0x0099 is the source, 0x50001 the destination and 2 the count.
    bench.out0(SAR0L, {0x99, 0, 0, 0x01, 0x00, 0x05, 2, 0});
    bench.out0(DMODE, 0x1C); // from a port to memory, downwards
    bench.out0(DSTAT, DSTAT_DE0);
    bench.execute(100);
    EXPECT_EQ(bench.io(BCR0L), 2);
    bench.set_reg(Z180_IO_LINES, LINE_DREQ0);
    bench.execute(100);
    // Filled downwards, 0x50001 first and then 0x50000, with the bytes on either side untouched.
    EXPECT_THAT(bench.peek(0x4FFFF, 4), ElementsAre(0, 0x99, 0x99, 0));
}

TEST(Z180, Channel1TakesAByteForEachRequestUntilAnNmi) {
    Z180Bench bench;
    bench.out0(MAR1L, {0x00, 0x00, 0x06, 0x77, 0x12, 0, 3, 0});
    bench.out0(DCNTL, 2);
    bench.out0(DSTAT, DSTAT_DE1);
    for (int request = 0; request < 3; ++request) {
        // The NMI stops the transfer, so the third request moves nothing and 0x60002 stays 0.
        if (request == 2) bench.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
        bench.set_reg(Z180_IO_LINES, LINE_DREQ1);
        bench.execute(50);
    }
    EXPECT_THAT(bench.peek(0x60000, 3), ElementsAre(0x77, 0x77, 0));
}

TEST(Z180, SleepsUntilAnInterruptAndTakesTheLowerLineFirst) {
    Z180Bench bench;
    bench.poke(VECTORS, {0x00, 0x21, 0x00, 0x22});
    bench.poke(0x2200, {EI, 0x00});
    bench.run({EI, 0xED, 0x76}); // SLP
    // This line wakes nothing: the core sleeps through all 500 cycles with PC just past SLP.
    bench.set_irq_line(Z180_INT_COUNT, ASSERT_LINE);
    EXPECT_EQ(bench.execute(500), 500);
    EXPECT_EQ(bench.reg(REG_PC), 3);

    bench.set_irq_line(Z180_INT2, ASSERT_LINE);
    // No cycles were handed out in between: the interrupt is taken as soon as the line is set.
    EXPECT_EQ(bench.reg(REG_PC), 0x2200);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS), 3);
    bench.set_irq_line(Z180_INT1, ASSERT_LINE);
    // Long enough for EI and the NOP after it. INT1 waited while interrupts were off, and now goes
    // before INT2, whose line is still set.
    bench.execute(16 + 3 + 3);
    EXPECT_EQ(bench.reg(REG_PC), 0x2100);
}

} // namespace
