// The 6502 and its close relatives. The operations that they share with the HuC6280 are judged by its vectors.
#include "cpu/m6502/bench.h"

#include "core/cpu.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "cpu/m6502/arithmetic.h"
#include "cpu/m6502/n2a03.h"
#include "support/log_capture.h"

#include <algorithm>
#include <array>
#include <random>

namespace {

using namespace m6502;
using testing::HasSubstr;

constexpr u16 HANDLER = 0x0800;

int packed(int number) { return number / 10 * 16 + number % 10; }

TEST(M6502, DecimalSumsAndDifferencesAgreeWithArithmetic) {
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M6509, CPU_M65C02, CPU_M65SC02, CPU_M4510, CPU_H6280}) {
        Bench6502 bench(type);
        const bool cmos = type != CPU_M6502 && type != CPU_M6510 && type != CPU_M6509;
        for (int number = 0; number < 4 * 100 * 100; ++number) {
            const int left = number % 100, right = number / 100 % 100;
            const bool carry = bit(number / 10000, 0), subtracts = bit(number / 10000, 1);
            const int total = subtracts ? 100 + left - right - !carry : left + right + carry;
            bench.set_reg(M6502_A, packed(left));
            bench.set_reg(M6502_P, FLAG_D | carry);
            bench.run({u8(subtracts ? 0xE9 : 0x69), u8(packed(right))});
            ASSERT_EQ(bench.a(), packed(total % 100)) << cputype_name(type) << " case " << number;
            ASSERT_EQ(bench.flags(FLAG_C), total >= 100) << cputype_name(type) << " case " << number;
            const int nz = flag_if(total % 100 == 0, FLAG_Z) | flag_if(total % 100 >= 80, FLAG_N);
            ASSERT_TRUE(!cmos || bench.flags(FLAG_N | FLAG_Z) == nz) << cputype_name(type) << " case " << number;
        }
    }
}

TEST(M6502, BinarySumsAndDifferencesSetCarryAndOverflowAsSignedAndUnsignedArithmetic) {
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M6509, CPU_M65C02, CPU_N2A03, CPU_M4510, CPU_H6280}) {
        Bench6502 bench(type);
        for (int number = 0; number < 4 * 256 * 37; ++number) {
            const int left = number % 256, right = number / 256 % 37 * 7;
            const bool carry = bit(number / (256 * 37), 0), subtracts = bit(number / (256 * 37), 1);
            const int value = subtracts ? 0xFF - right : right; // SBC adds the complement
            const int total = left + value + carry;
            const int signed_total = s8(left) + s8(value) + carry;
            bench.set_reg(M6502_A, left);
            bench.set_reg(M6502_P, carry);
            bench.run({u8(subtracts ? 0xE9 : 0x69), u8(right)});
            ASSERT_EQ(bench.a(), total & 0xFF) << cputype_name(type) << " case " << number;
            ASSERT_EQ(bench.flags(FLAG_C), total > 0xFF) << cputype_name(type) << " case " << number;
            ASSERT_EQ(bench.flags(FLAG_V), flag_if(signed_total < -128 || signed_total > 127, FLAG_V))
                << cputype_name(type) << " case " << number;
            ASSERT_EQ(bench.flags(FLAG_N | FLAG_Z), flag_if(total & 0x80, FLAG_N) | flag_if(!(total & 0xFF), FLAG_Z))
                << cputype_name(type) << " case " << number;
        }
    }
}

TEST(M6502, TheHostsBinarySumAgreesWithThePortableOne) {
    for (int number = 0; number < 2 * 256 * 256; ++number) {
        Registers host, portable;
        host.a = portable.a = number % 256;
        host.p = portable.p = u8(FLAG_R | FLAG_V | FLAG_D | number / (256 * 256)); // V set, to see it cleared
        const u8 value = number / 256 % 256;
        add_binary(host, value);
        add_binary_portably(portable, value);
        ASSERT_EQ(host.a, portable.a) << "case " << number;
        ASSERT_EQ(host.p, portable.p) << "case " << number;
        ASSERT_EQ(host.nz, portable.nz) << "case " << number;
    }
}

TEST(M6502, InstructionsGiveTheirResultsInTheirTime) {
    constexpr u8 N = FLAG_N, V = FLAG_V, D = FLAG_D, Z = FLAG_Z, C = FLAG_C;
    struct State {
        u8 a, x, flags;
    };
    // Y is 20. The pointer at 10 holds 12F0, that at FF wraps and holds 1310, and 1310 holds 81.
    const struct {
        const char* name;
        CpuType type;
        Bytes program;
        State before, after;
        int cycles;
        u8 at_1310 = 0x81;
    } cases[] = {
        {"NMOS decimal flags", CPU_M6502, {0x69, 0x01}, {0x99, 0, D}, {0x00, 0, N | D | C}, 2},
        {"NMOS decimal overflow", CPU_M6502, {0x69, 0x80}, {0x80, 0, D}, {0x60, 0, V | D | Z | C}, 2},
        {"no decimal ADC", CPU_N2A03, {0x69, 0x01}, {0x09, 0, D}, {0x0A, 0, D}, 2},
        {"no decimal SBC", CPU_N2A03, {0xE9, 0x01}, {0x10, 0, D | C}, {0x0F, 0, D | C}, 2},
        {"LDA (zp),Y into another page", CPU_M6502, {0xB1, 0x10}, {}, {0x81, 0, N}, 6},
        {"STA (zp),Y into another page", CPU_M6502, {0x91, 0x10}, {7}, {7}, 7, 7},
        {"LDA abs,X into another page", CPU_M6502, {0xBD, 0xFF, 0x12}, {0, 0x11}, {0x81, 0x11, N}, 4},
        {"LDA (zp,X) wraps", CPU_M6502, {0xA1, 0xFE}, {0, 1}, {0x81, 1, N}, 6},
        {"undefined opcodes skip no operand", CPU_M6502, {0x04, INX}, {}, {0, 1}, 4},
        {"BIT #", CPU_M65C02, {0x89, 0xC0}, {}, {0, 0, Z}, 2},
        {"TSB", CPU_M65C02, {0x0C, 0x10, 0x13}, {0x42}, {0x42, 0, Z}, 2, 0xC3},
        {"TRB", CPU_M65C02, {0x1C, 0x10, 0x13}, {0x01}, {0x01}, 4, 0x80},
        {"STZ", CPU_M65SC02, {0x9C, 0x10, 0x13}, {0x42}, {0x42}, 4, 0x00},
        {"CMOS decimal overflow", CPU_M65C02, {0x69, 0x80}, {0x80, 0, D}, {0x60, 0, V | D | C}, 2},
        {"CMOS decimal SBC overflow", CPU_M65SC02, {0xE9, 0x01}, {0x80, 0, D | C}, {0x79, 0, V | D | C}, 2},
        {"LDA (zp)", CPU_M65SC02, {0xB2, 0xFF}, {}, {0x81, 0, N}, 3},
        {"BBS taken", CPU_M65C02, {0xFF, 0x10, 0x01, INX}, {}, {}, 8},
        {"BBR not taken", CPU_M65C02, {0x7F, 0x10, 0x01, INX}, {}, {0, 1}, 7 + 2},
        {"NOP abs,X", CPU_M6510, {0x1C, INX, INX}, {}, {}, 2},
        {"LAX", CPU_M6510, {0xB3, 0x10}, {}, {0x81, 0x81, N}, 6},
        {"SAX", CPU_M7501, {0x8F, 0x10, 0x13}, {0x0F, 0x3C}, {0x0F, 0x3C}, 4, 0x0C},
        {"SHX", CPU_M8502, {0x9E, 0xF0, 0x12}, {0, 0xFF}, {0, 0xFF}, 2, 0x14},
        {"TAS", CPU_M6510, {0x9B, 0xF0, 0x12, 0xBA}, {0xF7, 0x3F}, {0xF7, 0x37}, 5 + 2, 0x14},
        {"ANC", CPU_M6510, {0x0B, 0x80}, {0xFF}, {0x80, 0, N | C}, 2},
        {"ALR", CPU_M6510, {0x4B, 0x03}, {0xFF}, {0x01, 0, C}, 2},
        {"ARR", CPU_M6510, {0x6B, 0xFF}, {0x40}, {0x20, 0, V}, 2},
        {"ARR with carry", CPU_M6510, {0x6B, 0xFF}, {0xFF, 0, C}, {0xFF, 0, N | C}, 2},
        {"decimal ARR", CPU_M6510, {0x6B, 0xFF}, {0x99, 0, D}, {0xA2, 0, V | D | C}, 2},
        {"ANE", CPU_M6510, {0x8B, 0xFF}, {0, 0xFF}, {0xEE, 0xFF, N}, 2},
        {"LXA", CPU_M6510, {0xAB, 0x0F}, {}, {0x0E, 0x0E}, 2},
        {"SBX", CPU_M6510T, {0xCB, 0x02}, {0x0F, 0xF3}, {0x0F, 0x01, C}, 2},
        {"BIT # keeps N and V", CPU_M4510, {0x89, 0xC0}, {}, {0, 0, N | V | Z}, 2},
        {"PLP keeps E", CPU_M4510, {0xA9, 0x00, 0x48, 0x28}, {0xFF, 0, FLAG_R}, {0, 0, FLAG_R | FLAG_B}, 2 + 3 + 3},
        {"PLP keeps E clear", CPU_M4510, {0xA9, 0xFF, 0x48, 0x28}, {}, {0xFF, 0, 0xFF & ~FLAG_R}, 2 + 3 + 3},
        {"NEG", CPU_M4510, {0x42}, {0x01, 0, C}, {0xFF, 0, N | C}, 2},
        {"ASR", CPU_M4510, {0x43}, {0x81}, {0xC0, 0, N | C}, 2},
        {"STZ stores Z", CPU_M4510, {0xA3, 0x5A, 0x9C, 0x10, 0x13}, {}, {}, 2 + 4, 0x5A},
        {"LDA (zp),Z", CPU_M4510, {0xA3, 0x20, 0xB2, 0x10}, {}, {0x81, 0, N}, 2 + 6},
        {"the base page", CPU_M4510, {0x5B, 0xA6, 0x10}, {0x13}, {0x13, 0x81, N}, 1 + 3},
        {"ROW", CPU_M4510, {0xEB, 0x0F, 0x13}, {0, 0, C}, {0, 0, C}, 6, 0x02},
        {"DEW", CPU_M4510, {0x5B, 0xC3, 0x0F}, {0x13}, {0x13, 0, N}, 1 + 6, 0x80},
        {"long branches", CPU_M4510, {0xF3, 0x00, 0x10, 0xD3, 0x02, 0x00, INX}, {}, {}, 3 + 3},
        // N and Z both set, as no result sets them but BIT, PLP or a look at the registers may
        {"BEQ with N and Z", CPU_M6502, {0xF0, 0x01, INX}, {0, 0, N | Z}, {0, 0, N | Z}, 3},
        {"BMI with N and Z", CPU_M6502, {0x30, 0x01, INX}, {0, 0, N | Z}, {0, 0, N | Z}, 3},
        {"BPL with N and Z", CPU_M65C02, {0x10, 0x01, INX}, {0, 0, N | Z}, {0, 1, 0}, 2 + 2},
        {"PHP after BIT", CPU_M6502, {0x2C, 0x10, 0x13, 0x08, 0x68}, {0x7E}, {N | Z, 0, N}, 4 + 3 + 4},
        {"PLP of N and Z", CPU_M6502, {0xA9, N | Z, 0x48, 0x28}, {}, {N | Z, 0, N | Z | FLAG_R | FLAG_B}, 2 + 3 + 4},
        {"BIT gives N and Z", CPU_M6510, {0x2C, 0x10, 0x13}, {0x7E, 0, C}, {0x7E, 0, N | Z | C}, 4},
        {"TRB keeps N", CPU_M65C02, {0x1C, 0x10, 0x13}, {0x7E, 0, N}, {0x7E, 0, N | Z}, 4},
        {"LDA after N and Z", CPU_M6502, {0xA9, 0x01}, {0, 0, N | Z}, {0x01}, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Bench6502 bench(row.type);
        bench.poke(0x10, {0xF0, 0x12});
        bench.poke(0xFF, {0x10});
        bench.poke(0x00, {0x13});
        bench.poke(0x1310, {0x81});
        bench.set_reg(M6502_A, row.before.a);
        bench.set_reg(M6502_X, row.before.x);
        bench.set_reg(M6502_Y, 0x20);
        bench.set_reg(M6502_P, row.before.flags);
        EXPECT_EQ(bench.run(row.program), row.cycles);
        EXPECT_EQ(bench.a(), row.after.a);
        EXPECT_EQ(bench.x(), row.after.x);
        EXPECT_EQ(bench.flags(0xFF), row.after.flags);
        EXPECT_EQ(bench.peek(0x1310), row.at_1310);
    }
}

TEST(M6502, JumpsGoWhereTheyShould) {
    // The word at 10FF is 2234, or 1134 if its high byte comes from the same page. X is 0F.
    const struct {
        const char* name;
        CpuType type;
        Bytes program;
        u16 target;
        int cycles;
        u16 pushed = 0;
    } cases[] = {
        {"NMOS JMP (abs)", CPU_M6502, {0x6C, 0xFF, 0x10}, 0x1134, 5},
        {"CMOS JMP (abs)", CPU_M65C02, {0x6C, 0xFF, 0x10}, 0x2234, 4},
        {"JMP (abs,X)", CPU_M65C02, {0x7C, 0xF0, 0x10}, 0x2234, 2 - 1},
        {"JMP (abs,X) with a carry", CPU_M65C02, {0x7C, 0xF1, 0x0F}, 0x0011, 2 + 1},
        {"BRA into another page", CPU_M65C02, {0x80, 0xF0}, START - 0x0E, 4},
        {"branch within the page", CPU_M6502, {0x90, 0x10}, START + 0x12, 3},
        {"branch into another page", CPU_M6502, {0x90, 0xF0}, START - 0x0E, 4},
        {"BSR", CPU_M65SC02, {0x63, 0x10, 0x00}, START + 0x12, 6, START + 2},
        {"no BSR", CPU_M65C02, {0x63, 0x10, 0x00}, START + 1, 2},
        // An indirect JSR's pointer stays in its page: its second byte and the index wrap.
        {"JSR (abs)", CPU_M4510, {0x22, 0xFF, 0x10}, 0x1134, 7, START + 2},
        {"JSR (abs,X)", CPU_M4510, {0x23, 0xF0, 0x10}, 0x1134, 7, START + 2},
        {"JSR (abs,X) without a carry", CPU_M4510, {0x23, 0xF1, 0x10}, 0x0011, 7, START + 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Bench6502 bench(row.type);
        bench.poke(0x1000, {0x11});
        bench.poke(0x10FF, {0x34, 0x22});
        bench.set_reg(M6502_X, 0x0F);
        bench.load(row.program);
        EXPECT_EQ(bench.execute(), row.cycles);
        EXPECT_EQ(bench.pc(), row.target);
        EXPECT_EQ(make_word(bench.peek(0x1FF), bench.peek(0x1FE)), row.pushed);
    }
}

TEST(M6502, EachModeLeavesTheAddressesThatItForms) {
    // EA is 7777 and ZP 55 before, X is 01 and Y 34, and the pointer at 80 is 1200: the zero page modes set ZP alone.
    const struct {
        const char* name;
        Bytes program;
        u16 ea, zp;
    } cases[] = {
        {"zero page", {0xA5, 0x80}, 0x7777, 0x80},      {"zero page,X", {0xB5, 0x7F}, 0x7777, 0x80},
        {"absolute", {0xAD, 0x34, 0x12}, 0x1234, 0x55}, {"absolute,Y", {0xB9, 0x00, 0x12}, 0x1234, 0x55},
        {"(zero page),Y", {0xB1, 0x80}, 0x1234, 0x81},  {"(zero page,X)", {0xA1, 0x7F}, 0x1200, 0x81},
        {"INC zero page", {0xE6, 0x80}, 0x7777, 0x80},  {"STA zero page,X", {0x95, 0x7F}, 0x7777, 0x80},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Bench6502 bench(CPU_M6502);
        bench.poke(0x80, {0x00, 0x12});
        bench.set_reg(M6502_EA, 0x7777);
        bench.set_reg(M6502_ZP, 0x55);
        bench.set_reg(M6502_X, 0x01);
        bench.set_reg(M6502_Y, 0x34);
        bench.run(row.program);
        EXPECT_EQ(bench.reg(M6502_EA), row.ea);
        EXPECT_EQ(bench.reg(M6502_ZP), row.zp);
    }
}

TEST(M6502, CallsWrapWithinTheStackPage) {
    Bench6502 bench(CPU_M6502);
    bench.poke(HANDLER, {0x60});
    for (const int s : {2, 1, 0, 0xFF}) {
        bench.set_reg(REG_SP, s);
        bench.run({0x20, low_byte(HANDLER), high_byte(HANDLER)});
        EXPECT_EQ(make_word(bench.peek(0x100 + s), bench.peek(0x100 + low_byte(s - 1))), START + 2);
        bench.execute();
        EXPECT_EQ(bench.pc(), START + 3);
        EXPECT_EQ(bench.reg(REG_SP), s);
    }
}

TEST(M6502, ACallTakesTheHighByteOfItsTargetAfterPushingTheReturnAddress) {
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M65C02}) {
        SCOPED_TRACE(type);
        Bench6502 bench(type);
        // The low byte of the return address, FE, lands on the target's high byte before the call reads it. The
        // first call's push makes the stack page known to the page cache, and the second's goes through it.
        for (int call = 0; call < 2; ++call) {
            bench.poke(0x01FC, {0x20, 0x34, 0x12});
            bench.set_reg(REG_SP, 0xFF);
            bench.set_reg(REG_PC, 0x01FC);
            EXPECT_EQ(bench.execute(), 6);
            EXPECT_EQ(bench.pc(), 0xFE34);
        }
    }
}

// RAM ends at 1000, where 16 bytes read through a handler begin: 20, 21 and so on. The RAM behind them holds 30, 31.
int handler_reads;
constexpr ReadRange8 split_map[] = {{0x0000, 0x0FFF, HANDLER_RAM},
                                    {0x1000, 0x100F,
                                     [](Offset offset) {
                                         ++handler_reads;
                                         return u8(0x20 + (offset & 0x0F));
                                     }},
                                    {0x1010, 0xFFFF, HANDLER_RAM}};

TEST(M6502, AnInstructionAtTheEndOfItsRangeFetchesTheRestFromTheNext) {
    const struct {
        const char* name;
        CpuType type;
        u16 start;
        Bytes program;
        int reads; ///< through the handler
        u16 pc;
        u8 a = 0;
    } cases[] = {
        {"LDA abs, high byte beyond", CPU_M6502, 0x0FFE, {0xAD, 0x34}, 1, 0x1001, 0x77}, // LDA 2034
        {"LDA abs, both bytes beyond", CPU_M6502, 0x0FFF, {0xAD}, 2, 0x1002, 0x66},      // LDA 2120
        {"the 6510's LDA abs", CPU_M6510, 0x0FFE, {0xAD, 0x34}, 1, 0x1001, 0x77},
        {"the 65C02's LDA abs", CPU_M65C02, 0x0FFE, {0xAD, 0x34}, 1, 0x1001, 0x77},
        {"LDA imm", CPU_M6502, 0x0FFF, {0xA9}, 1, 0x1001, 0x20},
        {"JSR", CPU_M6502, 0x0FFE, {0x20, 0x00}, 1, 0x2000},
        {"BBR0 taken", CPU_M65C02, 0x0FFE, {0x0F, 0x10}, 1, 0x1001 + 0x20},
        {"the whole instruction in RAM", CPU_M6502, 0x0FFD, {0xAD, 0x34, 0x20}, 0, 0x1000, 0x77},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Bench6502 bench(row.type, with_maps(split_map));
        bench.poke(0x1000, {0x30, 0x31});
        bench.poke(0x2034, {0x77});
        bench.poke(0x2120, {0x66});
        bench.poke(0x3034, {0x55});
        bench.poke(row.start, row.program);
        bench.set_reg(REG_PC, row.start);
        handler_reads = 0;
        bench.execute();
        EXPECT_EQ(handler_reads, row.reads);
        EXPECT_EQ(bench.pc(), row.pc);
        if (row.a != 0) {
            EXPECT_EQ(bench.a(), row.a);
        }
    }
}

// A device at 1000 that notes where the processor is and how far into its slice, and takes 50 cycles from what is left.
struct Seen {
    u32 pc, previous_pc;
    int ran;
};
Seen seen;
constexpr ReadRange8 watching_map[] = {
    {0x1000, 0x1000,
     [](Offset) -> u8 {
         seen = {activecpu_get_pc(), activecpu_get_previouspc(), cycles_currently_ran()};
         activecpu_adjust_icount(-50);
         return 0;
     }},
    {0x0000, 0xFFFF, HANDLER_RAM}};

TEST(M6502, ADeviceSeesTheInstructionThatReachesItAndWhatItTakesOfTheSliceHolds) {
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M65C02}) {
        SCOPED_TRACE(type);
        Bench6502 bench(type, with_maps(watching_map));
        Bytes program = {NOP, NOP, 0xAD, 0x00, 0x10}; // LDA 1000
        program.resize(program.size() + 60, INX);
        bench.load(program);
        seen = {};
        EXPECT_EQ(bench.execute(100), 100);
        EXPECT_EQ(seen.pc, START + 5u);
        EXPECT_EQ(seen.previous_pc, START + 2u);
        EXPECT_EQ(seen.ran, 2 + 2 + 4);
        // 100 - 8 - 50 cycles are left for the INXs.
        EXPECT_EQ(bench.x(), 21);
    }
}

/// Puts a NOP at FFFC and `program` after it, which may read 1234, and starts at the NOP.
void run_from_the_top(Bench6502& bench, const Bytes& program) {
    bench.poke(0x1234, {0x77});
    bench.poke(0xFFFC, {NOP});
    bench.poke(0xFFFD, program);
    bench.set_reg(REG_PC, 0xFFFC);
}

TEST(M6502, AnInstructionThatEndsAtTheTopOfMemoryGoesOnAtZero) {
    const struct {
        const char* name;
        CpuType type;
        Bytes program; ///< at FFFD, after a NOP
        u16 pc;
        int cycles;
    } cases[] = {
        {"LDA abs", CPU_M6502, {0xAD, 0x34, 0x12}, 0x0000, 4},
        {"the 6510's LDA abs", CPU_M6510, {0xAD, 0x34, 0x12}, 0x0000, 4},
        {"BBR0 taken into the same page", CPU_M65C02, {0x0F, 0x10, 0x02}, 0x0002, 7 + 1},
        {"BBR0 taken back into the page before", CPU_M65C02, {0x0F, 0x10, 0xFD}, 0xFFFD, 7 + 1 + 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Bench6502 bench(row.type);
        run_from_the_top(bench, row.program);
        EXPECT_EQ(bench.execute(), 2);
        EXPECT_EQ(bench.execute(), row.cycles);
        EXPECT_EQ(bench.pc(), row.pc);
        bench.poke(row.pc, {INX});
        bench.execute();
        EXPECT_EQ(bench.x(), 1);
    }
    // The same within a long slice, which goes on with INXs from 0000 until its 39 cycles are spent.
    const struct {
        const char* name;
        CpuType type;
        Bytes program; ///< at FFFD, after a NOP
        int x;
    } long_cases[] = {
        {"LDA abs", CPU_M6502, {0xAD, 0x34, 0x12}, (39 - 2 - 4 + 1) / 2},
        {"the 6510's LDA abs", CPU_M6510, {0xAD, 0x34, 0x12}, (39 - 2 - 4 + 1) / 2},
        {"the 65C02's LDA abs", CPU_M65C02, {0xAD, 0x34, 0x12}, (39 - 2 - 4 + 1) / 2},
        {"BBR0 taken into the same page", CPU_M65C02, {0x0F, 0x10, 0x02}, (39 - 2 - 8 + 1) / 2},
    };
    for (const auto& row : long_cases) {
        SCOPED_TRACE(row.name);
        Bench6502 bench(row.type);
        run_from_the_top(bench, row.program);
        bench.poke(0x0000, Bytes(32, INX));
        bench.execute(39);
        EXPECT_EQ(bench.x(), row.x);
    }
}

TEST(M6510, CombinedOpcodesDoWhatTwoDocumentedOnesDo) {
    Bench6502 bench(CPU_M6510);
    std::mt19937 random;
    for (int round = 0; round < 3000; ++round) {
        // In each row of 32 opcodes, 07 is combined of 06 and 05.
        constexpr u8 rows[] = {0x00, 0x20, 0x40, 0x60, 0xC0, 0xE0};
        const u8 row = rows[round % 6], a = random(), p = random(), value = random();
        const auto outcome = [&](const Bytes& program) {
            bench.set_reg(M6502_A, a);
            bench.set_reg(M6502_P, p);
            bench.poke(0x10, {value});
            bench.run(program);
            return std::array<int, 3>{bench.a(), bench.flags(0xFF), bench.peek(0x10)};
        };
        ASSERT_EQ(outcome({u8(row + 7), 0x10}), outcome({u8(row + 6), 0x10, u8(row + 5), 0x10})) << int{row};
    }
}

Bytes writes;
constexpr WriteRange8 recording_map[] = {{0xD019, 0xD019, [](Offset, u8 data) { writes.push_back(data); }},
                                         {0x0000, 0xFFFF, HANDLER_RAM}};

TEST(M6510, WritesTheOldValueBeforeTheNew) {
    for (const CpuType type : {CPU_M6510, CPU_M6502}) {
        Bench6502 bench(type, with_maps({}, recording_map));
        writes.clear();
        bench.run({0xEE, 0x19, 0xD0});
        EXPECT_EQ(writes, type == CPU_M6510 ? (Bytes{0, 1}) : Bytes{1});
    }
}

TEST(M6510, StaysOnAJamOpcode) {
    Bench6502 bench(CPU_M6510);
    const LogCapture log;
    bench.load({0xB2});
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.pc(), START);
    EXPECT_THAT(log.text(), HasSubstr("M6510 KILL opcode 0400: b2\n"));
}

/// Both handlers are a NOP and an RTI.
struct InterruptBench : Bench6502 {
    InterruptBench(CpuType type, const Bytes& program, u8 flags, const Setup& patch = {}) : Bench6502(type, patch) {
        poke(0xFFFA, {low_byte(HANDLER), high_byte(HANDLER), 0, 0, low_byte(HANDLER), high_byte(HANDLER)});
        poke(HANDLER, {NOP, RTI});
        load(program);
        set_reg(M6502_P, FLAG_R | FLAG_B | flags);
    }

    int pushed_status() const { return peek(0x1FD); }
    int pushed_pc() const { return make_word(peek(0x1FF), peek(0x1FE)); }
};

// A device at D000 that notes where the processor is when written to and the cycles left, and one at D001 that enters
// an NMI at once, in the middle of the instruction that writes to it.
struct Written {
    u32 pc, previous_pc;
    int icount;
};
Written written;
constexpr WriteRange8 interrupting_writes[] = {
    {0xD000, 0xD000,
     [](Offset, u8) {
         written = {activecpu_get_pc(), activecpu_get_previouspc(), activecpu_get_icount()};
     }},
    {0xD001, 0xD001, [](Offset, u8) { activecpu_set_irq_line(IRQ_LINE_NMI, true); }},
    {0x0000, 0xFFFF, HANDLER_RAM}};

TEST(M6502, ADeviceThatEntersAnNmiAtOnceSendsTheProcessorToItsHandler) {
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M65C02}) {
        SCOPED_TRACE(type);
        // NOP; STA D000; STA D001; then INX and a jump back to it, 5 cycles a turn
        InterruptBench bench(type, {NOP, 0x8D, 0x00, 0xD0, 0x8D, 0x01, 0xD0, INX, 0x4C, 0x07, 0x04}, 0,
                             with_maps({}, interrupting_writes));
        written = {};
        EXPECT_EQ(bench.execute(100), 100);
        EXPECT_EQ(written.pc, START + 4u);
        EXPECT_EQ(written.previous_pc, START + 1u);
        EXPECT_EQ(written.icount, 100 - 2 - 4);
        // 94 - 4 for the second STA, 7 for the NMI and 2 + 6 for its handler's NOP and RTI leave 75 for 15 turns.
        EXPECT_EQ(bench.pushed_pc(), START + 7);
        EXPECT_EQ(bench.x(), 15);
    }
}

// A device at D002 that notes A, X, Y, S and P as the processor's register interface gives them, and gives each a new
// value, in the middle of the instruction that writes to it: at FD002 for the 6509, which runs in bank F.
std::array<u32, 5> registers_seen;
void note_and_change_registers(Offset, u8) {
    constexpr int codes[] = {M6502_A, M6502_X, M6502_Y, M6502_S, M6502_P};
    for (int i = 0; i < 5; ++i) {
        registers_seen[i] = activecpu_get_reg(codes[i]);
        activecpu_set_reg(codes[i], 0x50 + i);
    }
}
constexpr WriteRange8 register_writes[] = {{0xD002, 0xD002, note_and_change_registers}, {0x0000, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 banked_register_writes[] = {{0xFD002, 0xFD002, note_and_change_registers},
                                                  {0x00000, 0xFFFFF, HANDLER_RAM}};

TEST(M6502, ADeviceSeesTheRegistersThatTheSliceSetAndTheSliceGoesOnWithThoseThatItSets) {
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M65C02, CPU_M6509}) {
        SCOPED_TRACE(type);
        Bench6502 bench(type, with_maps({}, type == CPU_M6509 ? WriteMap(banked_register_writes) : register_writes));
        // clang-format off
        bench.load({
            NOP, 0xA2, 0x80, 0x9A,                  // NOP; LDX #80; TXS
            0xA9, 0x11, 0xA2, 0x22, 0xA0, 0x33,     // LDA #11; LDX #22; LDY #33
            0x38, 0x8D, 0x02, 0xD0,                 // SEC; STA D002
            0x8D, 0x00, 0x03, 0x8E, 0x01, 0x03,     // STA 0300; STX 0301
            0x8C, 0x02, 0x03, 0x08,                 // STY 0302; PHP
            0x4C, 0x18, 0x04,                       // JMP to itself
        });
        // clang-format on
        registers_seen = {};
        bench.execute(100);
        EXPECT_EQ(registers_seen[0], 0x11u);
        EXPECT_EQ(registers_seen[1], 0x22u);
        EXPECT_EQ(registers_seen[2], 0x33u);
        EXPECT_EQ(registers_seen[3], 0x80u);
        EXPECT_EQ(registers_seen[4] & (FLAG_N | FLAG_Z | FLAG_C), FLAG_C);
        EXPECT_EQ(bench.peek(bench.bank + 0x0300, 3), (Bytes{0x50, 0x51, 0x52}));
        // PHP pushes P, 54, at S, 53.
        EXPECT_EQ(bench.peek(bench.bank + 0x0153), 0x54);
        EXPECT_EQ(bench.reg(M6502_S), 0x52);
    }
}

TEST(M6502, ADeviceThatMovesThePcSendsTheProcessorBelowTheMemoryThatItRanIn) {
    // The program runs in a bank at 8000, apart from the RAM below; a write to D001 sets PC to 0900 there, as a
    // debugger's register write does, without the code window following.
    static std::array<u8, 0x1000> bank;
    static constexpr ReadRange8 reads[] = {{0x8000, 0x8FFF, HANDLER_BANK1}, {0x0000, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange8 writes[] = {{0x8000, 0x8FFF, HANDLER_BANK1},
                                             {0xD001, 0xD001, [](Offset, u8) { activecpu_set_reg(M6502_PC, 0x0900); }},
                                             {0x0000, 0xFFFF, HANDLER_RAM}};
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M65C02}) {
        SCOPED_TRACE(type);
        Bench6502 bench(type, with_maps(reads, writes));
        bank = {};
        std::ranges::copy(Bytes{NOP, 0x8D, 0x01, 0xD0}, bank.begin()); // NOP; STA D001
        cpu_setbank(1, bank);
        bench.poke(0x0900, {INX, 0x4C, 0x00, 0x09}); // INX; JMP 0900
        bench.set_reg(REG_PC, 0x8000);
        // 100 - 2 - 4 for the NOP and the STA leave 94 for 19 turns of 5.
        EXPECT_EQ(bench.execute(100), 101);
        EXPECT_EQ(bench.x(), 19);
    }
}

TEST(M6502, EveryCallAndReturnBetweenTwoMemoriesMovesTheCodeWindowInALongSlice) {
    // A loop in RAM calls a routine in a bank at 8000, apart from the RAM, which returns below it: each leaves the code
    // window, and the machine is asked where the code lies, as it is when the slice begins.
    static std::array<u8, 0x1000> bank;
    static int moves;
    static constexpr ReadRange8 reads[] = {{0x8000, 0x8FFF, HANDLER_BANK1}, {0x0000, 0xFFFF, HANDLER_RAM}};
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M65C02}) {
        SCOPED_TRACE(type);
        Bench6502 bench(type, with_maps(reads));
        bank = {};
        std::ranges::copy(Bytes{INX, 0x60}, bank.begin()); // INX; RTS
        cpu_setbank(1, bank);
        bench.load({0x20, 0x00, 0x80, 0x4C, 0x00, 0x04}); // JSR 8000; JMP 0400
        memory_set_opbase_handler(0, [](Offset address) -> std::optional<Offset> {
            ++moves;
            return address;
        });
        moves = 0;
        // A turn takes 6 + 2 + 6 + 3 cycles: 58 of them and a call, an INX and a return fill the 1000.
        EXPECT_EQ(bench.execute(1000), 1000);
        EXPECT_EQ(bench.x(), 59);
        EXPECT_EQ(moves, 1 + 2 * 59);
        EXPECT_EQ(bench.pc(), START + 3);
    }
}

TEST(M6502, AZeroPageInABankFollowsTheBankFromSliceToSlice) {
    // Page 0 lies in a bank, for reads and writes alike; INC 10 and a jump back to it take 5 + 3 cycles a turn.
    static std::array<u8, 0x100> first, second;
    static constexpr ReadRange8 reads[] = {{0x0000, 0x00FF, HANDLER_BANK1}, {0x0100, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange8 writes[] = {{0x0000, 0x00FF, HANDLER_BANK1}, {0x0100, 0xFFFF, HANDLER_RAM}};
    for (const CpuType type : {CPU_M6502, CPU_M6510, CPU_M65C02}) {
        SCOPED_TRACE(type);
        Bench6502 bench(type, with_maps(reads, writes));
        first = {};
        second = {};
        cpu_setbank(1, first);
        bench.load({0xE6, 0x10, 0x4C, 0x00, 0x04}); // INC 10; JMP 0400
        bench.execute(80);
        cpu_setbank(1, second);
        bench.execute(80);
        EXPECT_EQ(first[0x10], 10);
        EXPECT_EQ(second[0x10], 10);
    }
}

TEST(M6502, TakesOperandsFromMemoryWhereTheMachineKeepsOpcodesApartInALongSlice) {
    // The opcodes are LDA #, INX and JMP; their operands, 42 and 0402, are in RAM, where the opcodes' places hold NOPs.
    static std::array<u8, 0x10000> opcodes;
    for (const CpuType type : {CPU_M6502, CPU_M65C02}) {
        SCOPED_TRACE(type);
        Bench6502 bench(type);
        opcodes = {};
        std::ranges::copy(Bytes{0xA9, 0x00, INX, 0x4C, 0x00, 0x00}, opcodes.begin() + START);
        memory_set_opcode_base(0, opcodes);
        bench.load({NOP, 0x42, NOP, NOP, 0x02, 0x04});
        // After the LDA, 98 cycles: 19 turns of an INX and a JMP, 5 cycles each, and one INX and JMP more.
        bench.execute(100);
        EXPECT_EQ(bench.a(), 0x42);
        EXPECT_EQ(bench.x(), 20);
    }
}

TEST(M6502, EntersAPendingIrqBeforeAnInstructionAndThe65C02AfterIt) {
    for (const CpuType type : {CPU_M6502, CPU_M65C02}) {
        InterruptBench bench(type, {INX}, 0);
        bench.set_irq_line(M6502_IRQ_LINE, HOLD_LINE);
        EXPECT_EQ(bench.execute(), 7 + 2);
        EXPECT_EQ(bench.pushed_pc(), type == CPU_M6502 ? START : START + 1);
        EXPECT_EQ(bench.pushed_status(), FLAG_R);
        EXPECT_EQ(bench.reg(M6502_IRQ_STATE), 0);
    }
}

TEST(M6502, KeepsAMaskedIrqOnlyWhileItsLineIsAsserted) {
    for (const IrqLineState state : {ASSERT_LINE, PULSE_LINE}) {
        InterruptBench bench(CPU_M6502, {NOP, CLI, INX, 0x4C, 0x03, 0x04}, FLAG_I);
        bench.set_irq_line(M6502_IRQ_LINE, state);
        bench.execute(1000);
        // An asserted line is entered again after each RTI, so the program never gets to the INX.
        EXPECT_EQ(bench.x(), state == ASSERT_LINE ? 0 : 1);
        EXPECT_EQ(bench.pushed_pc(), state == ASSERT_LINE ? START + 2 : 0);
    }
}

TEST(M6502, OnlyCmosChipsClearDecimalMode) {
    for (const CpuType type : {CPU_M6502, CPU_M65C02, CPU_M65SC02}) {
        const int expected = flag_if(type == CPU_M6502, FLAG_D);
        InterruptBench bench(type, {0x00}, FLAG_D);
        bench.execute();
        EXPECT_EQ(bench.flags(FLAG_D), expected);
        EXPECT_EQ(bench.pushed_pc(), START + 2);
        EXPECT_EQ(bench.pushed_status(), FLAG_R | FLAG_B | FLAG_D);

        bench.set_reg(M6502_P, FLAG_D | FLAG_I);
        bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        EXPECT_EQ(bench.reg(REG_SP), 0xFF - 2 * 3);
        EXPECT_EQ(bench.flags(FLAG_D), expected);

        bench.set_reg(M6502_P, 0xFF);
        bench.reset();
        EXPECT_EQ(bench.flags(0xFF), 0x36 | expected);
    }
}

TEST(M6502, SetsOverflowWhenThatLineIsReleased) {
    Bench6502 bench(CPU_M6502);
    bench.set_irq_line(M6502_SET_OVERFLOW, ASSERT_LINE);
    EXPECT_EQ(bench.flags(FLAG_V), 0);
    bench.set_irq_line(M6502_SET_OVERFLOW, CLEAR_LINE);
    EXPECT_EQ(bench.flags(FLAG_V), FLAG_V);
}

constexpr ReadRange8 interrupting_map[] = {{0x4015, 0x4015, [](Offset) -> u8 { return n2a03_irq(), 0x80; }},
                                           {0x0000, 0xFFFF, HANDLER_RAM}};

TEST(N2A03, FinishesTheInstructionThatTheSoundUnitInterrupts) {
    InterruptBench bench(CPU_N2A03, {0xAD, 0x15, 0x40}, 0, with_maps(interrupting_map));
    EXPECT_EQ(bench.execute(), 4 + 7);
    EXPECT_EQ(bench.pushed_pc(), START + 3);
    EXPECT_EQ(bench.pushed_status(), FLAG_N | FLAG_R);
}

TEST(N2A03, EntersTheSoundUnitsIrqRightAfterTheInstructionInALongSlice) {
    InterruptBench bench(CPU_N2A03, {NOP, 0xAD, 0x15, 0x40, INX, INX, 0x4C, 0x06, 0x04}, 0,
                         with_maps(interrupting_map));
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.pushed_pc(), START + 4);
    EXPECT_EQ(bench.x(), 2);
}

// Interrupts push the flags of the last result, and a save keeps them.
TEST(M6502, PushesAndSavesTheFlagsOfItsLastResult) {
    InterruptBench bench(CPU_M6502, {0xA9, 0x80, 0xA9, 0x00, 0x00}, 0); // LDA #$80; LDA #0; BRK
    bench.execute();
    const Bytes state = state_save_capture();
    bench.execute();
    EXPECT_EQ(bench.flags(FLAG_N | FLAG_Z), FLAG_Z);
    ASSERT_TRUE(state_save_restore(state));
    EXPECT_EQ(bench.flags(FLAG_N | FLAG_Z), FLAG_N);
    bench.execute();
    bench.execute();
    EXPECT_EQ(bench.pc(), HANDLER);
    EXPECT_EQ(bench.pushed_status(), FLAG_R | FLAG_B | FLAG_Z);
}

TEST(M6502, ALoadedStateResumesWithItsPendingIrq) {
    InterruptBench bench(CPU_M6502, {INX}, 0);
    bench.set_irq_line(M6502_IRQ_LINE, PULSE_LINE);
    const Bytes state = state_save_capture();
    bench.execute(100);
    ASSERT_TRUE(state_save_restore(state));
    bench.execute();
    EXPECT_EQ(bench.pc(), HANDLER + 1);
    EXPECT_EQ(bench.reg(REG_SP), 0xFC);
    EXPECT_EQ(bench.x(), 0);
}

} // namespace
