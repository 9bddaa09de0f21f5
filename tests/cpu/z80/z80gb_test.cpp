// What the single-instruction vectors cannot show of the Game Boy's processor: interrupts, HALT, the timer, and the
// accesses that its words and its read-modify-writes make to a device, and the flags that a device sees and sets.
#include "cpu/z80gb/z80gb.h"

#include "core/cpu.h"
#include "core/memory.h"
#include "cpu/z80gb/io.h"
#include "support/bench_machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr u8 INC_B = 0x04, HALT = 0x76, RETI = 0xD9, EI = 0xFB;
constexpr u16 START = 0x0100;

struct GameBoyBench : BenchMachine {
    explicit GameBoyBench(std::initializer_list<u8> program, const Setup& patch = {}) : BenchMachine(CPU_Z80GB, patch) {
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

// A page of registers at 0x4000 that keeps each access, on plain memory elsewhere; at 0x5000 a page that reads as
// memory and whose writes go to a register.
struct Access {
    bool write;
    u16 address;
    u8 data;
    bool operator==(const Access&) const = default;
};
std::vector<Access> accesses;
constexpr u16 REGISTERS = 0x4000, WRITE_ONLY = 0x5000;
constexpr u8 register_value(u16 address) { return low_byte(address) ^ 0x5A; }
u8 register_r(Offset offset) {
    const u16 address = REGISTERS + offset;
    accesses.push_back({false, address, register_value(address)});
    return register_value(address);
}
void register_w(Offset offset, u8 data) { accesses.push_back({true, u16(REGISTERS + offset), data}); }
void write_only_w(Offset offset, u8 data) { accesses.push_back({true, u16(WRITE_ONLY + offset), data}); }

constexpr ReadRange8 registers_read[] = {{0x4000, 0x40FF, register_r}, {0x0000, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 registers_write[] = {
    {0x4000, 0x40FF, register_w}, {0x5000, 0x50FF, write_only_w}, {0x0000, 0xFFFF, HANDLER_RAM}};

// A word goes a byte at a time wherever a byte of it is a device's, a page's end included, high byte first when it is
// read and low byte first when it is written; a byte that is read and written back is read once and written once.
// Each instruction comes after a load or a store in the same slice, which brings the page of plain memory beside the
// registers, or the one under the register at 0x5000, into the page cache.
TEST(GameBoyCpu, ReachesADeviceWithEachByteOfAWordAndOfAModify) {
    constexpr u8 POP_BC = 0xC1, PUSH_BC = 0xC5, INC_M = 0x34, PREFIX = 0xCB, SET_0_M = 0xC6, RLC_M = 0x06;
    constexpr u8 LOAD_A = 0xFA, STORE_A = 0xEA; // from and to an address, in 16 cycles
    constexpr int AFTER_THE_LOAD = 16 + 1;
    struct Case {
        const char* what;
        std::vector<u8> program;
        u16 sp, hl, bc;
        std::vector<Access> seen;
        u16 bc_after;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"POP from registers", {LOAD_A, 0x00, 0x3F, POP_BC}, 0x4010, 0, 0,
         {{false, 0x4011, 0x4B}, {false, 0x4010, 0x4A}}, 0x4B4A},
        {"POP across a page's end into registers", {LOAD_A, 0x00, 0x3F, POP_BC}, 0x3FFF, 0, 0,
         {{false, 0x4000, 0x5A}}, 0x5A77},
        {"PUSH to registers", {STORE_A, 0x00, 0x3F, PUSH_BC}, 0x4012, 0, 0xABCD,
         {{true, 0x4010, 0xCD}, {true, 0x4011, 0xAB}}, 0xABCD},
        {"PUSH across a page's end into registers", {STORE_A, 0x00, 0x3F, PUSH_BC}, 0x4001, 0, 0xABCD,
         {{true, 0x4000, 0xAB}}, 0xABCD},
        {"INC (HL) of a register", {LOAD_A, 0x00, 0x3F, INC_M}, 0xFFFE, 0x4005, 0,
         {{false, 0x4005, 0x5F}, {true, 0x4005, 0x60}}, 0},
        {"RLC (HL) of a register", {LOAD_A, 0x00, 0x3F, PREFIX, RLC_M}, 0xFFFE, 0x4081, 0,
         {{false, 0x4081, 0xDB}, {true, 0x4081, 0xB7}}, 0},
        {"SET 0,(HL) of memory that a register is written in place of", {LOAD_A, 0x00, 0x50, PREFIX, SET_0_M},
         0xFFFE, 0x5000, 0, {{true, 0x5000, 0x41}}, 0},
    };
    // clang-format on
    GameBoyBench bench({}, with_maps(registers_read, registers_write));
    bench.poke(0x3FFF, {0x77});
    memory_find_base(0, WRITE_ONLY)[0] = 0x40; // under the register, which a poke would reach
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        bench.poke(START, test.program);
        bench.set_reg(REG_PC, START);
        bench.set_reg(Z80GB_SP, test.sp);
        bench.set_reg(Z80GB_HL, test.hl);
        bench.set_reg(Z80GB_BC, test.bc);
        accesses.clear();
        bench.execute(AFTER_THE_LOAD);
        EXPECT_EQ(accesses, test.seen);
        EXPECT_EQ(bench.reg(Z80GB_BC), test.bc_after);
    }
    EXPECT_EQ(bench.peek(0x3FFF), 0xCD); // the low byte of the second PUSH
    EXPECT_EQ(bench.peek(WRITE_ONLY), 0x40);
}

// A device in the middle of a slice sees the flags that the instructions before it left, and what it sets in F is
// what the instructions after it find.
u16 af_seen = 0;
u8 flags_reader_r(Offset) {
    af_seen = static_cast<u16>(activecpu_get_reg(Z80GB_AF));
    return 0;
}
void flags_setter_w(Offset, u8 data) { activecpu_set_reg(Z80GB_AF, make_word(data, 0x90)); }

TEST(GameBoyCpu, ADeviceSeesAndSetsTheFlagsOfTheMoment) {
    static constexpr ReadRange8 read_map[] = {{0x4000, 0x40FF, flags_reader_r}, {0x0000, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange8 write_map[] = {{0x4000, 0x40FF, flags_setter_w}, {0x0000, 0xFFFF, HANDLER_RAM}};
    constexpr u8 SUB_B = 0x90, LOAD_A = 0xFA, STORE_A = 0xEA, LOAD_A_BYTE = 0x3E, PUSH_AF = 0xF5;
    constexpr u8 JR_C = 0x38, JR_Z = 0x28;
    // 3 - 4 sets N, H and C; then the device leaves Z and C only, and both jumps step over an INC B.
    GameBoyBench bench({LOAD_A_BYTE, 0x03, SUB_B, LOAD_A, 0x00, 0x40, LOAD_A_BYTE, 0x90, STORE_A, 0x00, 0x40, JR_C,
                        0x01, INC_B, JR_Z, 0x01, INC_B, PUSH_AF},
                       with_maps(read_map, write_map));
    bench.set_reg(Z80GB_BC, 0x0400);
    bench.execute(8 + 4 + 16 + 8 + 16 + 12 + 12 + 16);
    EXPECT_EQ(af_seen, 0xFF70); // A is loaded from the device after
    EXPECT_EQ(bench.b(), 4);
    EXPECT_EQ(bench.pushed(), 0x9090);
    EXPECT_EQ(bench.reg(Z80GB_AF), 0x9090);
}

} // namespace
