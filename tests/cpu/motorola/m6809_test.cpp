// The 6809 and the HD6309 beyond their arithmetic on bytes: addressing, stacks, interrupts, traps and the wide
// instructions.
#include "core/cpu.h"
#include "core/cpu_internal.h"
#include "core/state.h"
#include "cpu/hd6309/hd6309.h"
#include "program_bench.h"
#include "support/log_capture.h"

#include <algorithm>
#include <random>

namespace {

using testing::ElementsAre;

// Register codes for set_reg and reg. The tests for both types share these, and the line below
// adds those that belong to the HD6309.
constexpr int A = M6809_A, B = M6809_B, X = M6809_X, Y = M6809_Y, U = M6809_U, S = M6809_S, CC = M6809_CC;
constexpr int E = HD6309_E, F = HD6309_F, MD = HD6309_MD;
// Vector addresses, which handler_of turns into the place where the program counter must land.
constexpr u16 TRAP = 0xFFF0, FIRQ = 0xFFF6, IRQ = 0xFFF8, NMI = 0xFFFC;
constexpr u8 NOP = 0x12, RTI = 0x3B;

// Each TEST_P on this fixture runs once for the 6809 and once for the HD6309; a test asks GetParam
// where the two differ.
class Family6809 : public testing::TestWithParam<CpuType> {};

// The operand is the postbyte with any offset bytes after it. The cycles are those that the mode
// adds to the 4 of LEAY.
struct IndexedCase {
    std::vector<u8> operand;
    u32 address, x_after;
    int cycles;
};

/// By LEAY, with X = $1000, U = $2000, D = $FF02 and W = $0380. Each word of memory holds its address plus 1.
void check_indexed(CpuType type, std::initializer_list<IndexedCase> cases) {
    for (const IndexedCase& each : cases) {
        SCOPED_TRACE(int{each.operand[0]});
        ProgramBench bench(type, {0x31});
        bench.poke(START + 1, each.operand);
        // Where an indirect mode must find its pointer, by the rule that a word holds its address
        // plus 1. For $91 with X = $1000, the word at $1000 is $1001, so Y must become $1001 while
        // X moves on to $1002.
        const u16 pointer = each.address - 1;
        // Bit 4 means indirection only from $80 up; below that it is the sign of a five-bit
        // offset, as in $10, which is -16.
        if (each.operand[0] >= 0x80 && bit(each.operand[0], 4))
            bench.poke(pointer, {high_byte(each.address), low_byte(each.address)});
        for (const auto [code, value] : {Fact{X, 0x1000}, {U, 0x2000}, {A, 0xFF}, {B, 2}, {E, 3}, {F, 0x80}})
            bench.set_reg(code, value);
        EXPECT_EQ(bench.execute(), 4 + each.cycles);
        EXPECT_EQ(bench.reg(Y), each.address);
        EXPECT_EQ(bench.reg(X), each.x_after);
        // Shows that the decoder took exactly the operand bytes of the mode, neither fewer nor
        // more.
        EXPECT_EQ(bench.pc(), START + 1 + each.operand.size());
    }
}

TEST_P(Family6809, DecodesIndexedPostbytes) {
    // Offsets are signed and sums wrap at 16 bits: A = $FF takes X down to $0FFF, and D = $FF02
    // gives $0F02. Offsets from PC count from the end of the instruction, so $8C with $FE yields
    // START + 3 - 2.
    check_indexed(GetParam(), {{{0x10}, 0x0FF0, 0x1000, 1},
                               {{0x4F}, 0x200F, 0x1000, 1},
                               {{0x80}, 0x1000, 0x1001, 2},
                               {{0x81}, 0x1000, 0x1002, 3},
                               {{0x82}, 0x0FFF, 0x0FFF, 2},
                               {{0x83}, 0x0FFE, 0x0FFE, 3},
                               {{0xE4}, STACK, 0x1000, 0},
                               {{0x85}, 0x1002, 0x1000, 1},
                               {{0x86}, 0x0FFF, 0x1000, 1},
                               {{0xC8, 0x80}, 0x1F80, 0x1000, 1},
                               {{0x89, 0xF8, 0x00}, 0x0800, 0x1000, 4},
                               {{0x8B}, 0x0F02, 0x1000, 4},
                               {{0x8C, 0xFE}, START + 1, 0x1000, 1},
                               {{0x8D, 0x01, 0x00}, START + 0x104, 0x1000, 5},
                               {{0x91}, 0x1001, 0x1002, 6},
                               {{0x9F, 0x30, 0x00}, 0x3001, 0x1000, 5}});
}

TEST(HD6309, IndexesWithW) {
    // On the 6809 postbyte $87 yields address 0 at no cost, and $8F reads a plain extended
    // address.
    check_indexed(CPU_M6809, {{{0x87}, 0, 0x1000, 0}, {{0x8F, 0x12, 0x34}, 0x1234, 0x1000, 5}});
    // E and F are signed offsets, so F = $80 takes X down to $0F80. $8F uses W alone, $AF adds a
    // word to it, $EF first takes 2 from it and $D0 reads the pointer at $0380, which holds $0381.
    check_indexed(CPU_HD6309, {{{0x87}, 0x1003, 0x1000, 1},
                               {{0x8A}, 0x0F80, 0x1000, 1},
                               {{0x8E}, 0x1380, 0x1000, 4},
                               {{0x8F}, 0x0380, 0x1000, 0},
                               {{0xAF, 0x10, 0x00}, 0x1380, 0x1000, 5},
                               {{0xEF}, 0x037E, 0x1000, 3},
                               {{0xD0}, 0x0381, 0x1000, 4}});
}

/// The cycles that each postbyte from $80 up adds to an instruction, row by row as the manuals print them: four
/// registers, each with its plain row and its indirect row. An undefined HD6309 postbyte is charged on top of its trap.
struct InBothModes {
    u8 emulation, native;
};

// clang-format off
constexpr u8 m6809_postbyte_cycles[2][16] = {
    {2, 3, 2, 3, 0, 1, 1, 0, 1, 4, 0, 4, 1, 5, 0, 5},
    {5, 6, 5, 6, 3, 4, 4, 0, 4, 7, 0, 7, 4, 8, 0, 5},
};
// Rows are chosen by the upper four bits less 8 and columns by the lower four. The entries of 19
// and 20 are the undefined postbytes, whose trap is already in the figure.
constexpr InBothModes hd6309_postbyte_cycles[8][16] = {
    {{2, 1}, {3, 2}, {2, 1}, {3, 2}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {4, 3}, {1, 1}, {4, 2}, {1, 1}, {5, 3}, {4, 1}, {0, 0}},
    {{3, 3}, {6, 5}, {20, 19}, {6, 5}, {3, 3}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {7, 7}, {4, 4}, {7, 5}, {4, 4}, {8, 6}, {7, 4}, {5, 5}},
    {{2, 1}, {3, 2}, {2, 1}, {3, 2}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {4, 3}, {1, 1}, {4, 2}, {1, 1}, {5, 3}, {4, 1}, {5, 2}},
    {{5, 5}, {6, 5}, {20, 19}, {6, 5}, {3, 3}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {7, 7}, {4, 4}, {7, 5}, {4, 4}, {8, 6}, {7, 4}, {20, 19}},
    {{2, 1}, {3, 2}, {2, 1}, {3, 2}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {4, 3}, {1, 1}, {4, 2}, {1, 1}, {5, 3}, {4, 1}, {3, 1}},
    {{4, 4}, {6, 5}, {20, 19}, {6, 5}, {3, 3}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {7, 7}, {4, 4}, {7, 5}, {4, 4}, {8, 6}, {7, 4}, {20, 19}},
    {{2, 1}, {3, 2}, {2, 1}, {3, 2}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {4, 3}, {1, 1}, {4, 2}, {1, 1}, {5, 3}, {4, 1}, {3, 1}},
    {{4, 4}, {6, 5}, {20, 19}, {6, 5}, {3, 3}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {7, 7}, {4, 4}, {7, 5}, {4, 4}, {8, 6}, {7, 4}, {20, 19}},
};
// clang-format on

TEST_P(Family6809, ChargesEveryIndexedPostbyte) {
    // A trap in native mode pushes E and F as well, two bytes at a cycle each, which the table's
    // figure leaves out.
    constexpr int LEAY = 4, TRAP_IN_NATIVE_MODE = 2;
    for (const bool native : {false, true}) {
        // The 6809 has no native mode, so it goes through the postbytes once.
        if (native && GetParam() == CPU_M6809) continue;
        for (int postbyte = 0; postbyte < 0x100; ++postbyte) {
            SCOPED_TRACE(testing::Message() << "postbyte " << postbyte << (native ? " in native mode" : ""));
            ProgramBench bench(GetParam(), {0x31, static_cast<u8>(postbyte), 0x00, 0x10});
            if (native) bench.set_reg(MD, 1);
            // Postbytes below $80 keep this value on both types and in both modes.
            int extra = 1; // the five-bit offsets
            bool traps = false;
            if (postbyte >= 0x80 && GetParam() == CPU_M6809) {
                extra = m6809_postbyte_cycles[bit(postbyte, 4)][postbyte & 0x0F];
            } else if (postbyte >= 0x80) {
                // Postbyte $92, for instance, lies in row 1, column 2: 20 cycles in emulation mode
                // and 19 in native mode.
                const InBothModes cycles = hd6309_postbyte_cycles[(postbyte >> 4) - 8][postbyte & 0x0F];
                extra = native ? cycles.native : cycles.emulation;
                // No defined postbyte costs more than 8, so 19 separates the traps clearly.
                traps = extra >= 19;
            }
            EXPECT_EQ(bench.execute(), LEAY + extra + (traps && native ? TRAP_IN_NATIVE_MODE : 0));
            if (traps) {
                EXPECT_EQ(bench.pc(), handler_of(TRAP));
            }
        }
    }
}

// clang-format off
TEST_P(Family6809, RunsItsOwnInstructions) {
    check_instructions(GetParam(), {
        {"LDA direct", {0x96, 0x34}, {{M6809_DP, 0x12}, {byte_at(0x1234), 7}}, {{A, 7}}, 4},
        {"LDX wraps", {0xBE, 0xFF, 0xFF}, {{byte_at(0xFFFF), 1}, {byte_at(0), 2}}, {{X, 0x0102}}, 6},
        {"ADDD keeps H", {0xC3, 0x00, 0x01}, {{A, 0x7F}, {B, 0xFF}, {CC, 0}}, {{A, 0x80}, {B, 0}, {CC, 0x0A}}, 4},
        {"CMPU", {0x11, 0x83, 0x00, 0x01}, {{CC, 0}}, {{U, 0}, {CC, 0x09}}, 5},
        {"STY", {0x10, 0xBF, 0x20, 0x00}, {{Y, 0x1234}}, {{byte_at(0x2000), 0x12}, {byte_at(0x2001), 0x34}}, 7},
        {"MUL", {0x3D}, {{A, 15}, {B, 137}, {CC, 0x05}}, {{A, 8}, {B, 7}, {CC, 0}}, 11},
        {"ABX", {0x3A}, {{X, 0xFFF0}, {B, 0x90}}, {{X, 0x80}}, 3},
        {"SEX", {0x1D}, {{B, 0x80}, {CC, 0}}, {{A, 0xFF}, {CC, 0x08}}, 2},
        {"LBSR", {0x17, 0x01, 0x00}, {}, {{REG_PC, START + 0x103}, {REG_SP_CONTENTS, START + 3}}, 9},
        {"LBNE taken", {0x10, 0x26, 0xFF, 0x00}, {}, {{REG_PC, START - 0xFC}}, 6},
        {"LBEQ not taken", {0x10, 0x27, 0xFF, 0x00}, {}, {}, 5},
        {"PSHU S,B", {0x36, 0x44}, {{U, 0x2000}, {B, 9}}, {{U, 0x1FFD}, {byte_at(0x1FFD), 9}, {byte_at(0x1FFE), 0x80}}, 8},
        {"EXG D,PC", {0x1E, 0x05}, {{A, 0x12}}, {{REG_PC, 0x1200}, {A, high_byte(START)}, {B, 2}}, 8},
        {"SWI", {0x3F}, {{CC, 0}}, {{REG_PC, handler_of(0xFFFA)}, {CC, 0xD0}, {S, STACK - 12}}, 19},
        {"SWI3", {0x11, 0x3F}, {{CC, 0}}, {{REG_PC, handler_of(0xFFF2)}, {CC, 0x80}}, 20},
    });
}

TEST(M6809, RunsWhatNoManualLists) {
    // STX immediate writes X over its own two operand bytes. An exchange of a byte with a word
    // leaves $FF in both registers, and a transfer from a code without a register delivers $FF
    // too.
    check_instructions(CPU_M6809, {
        {"undefined", {0x01}, {}, {}, 2},
        {"undefined after a prefix", {0x10, 0x10}, {}, {}, 2},
        {"STX immediate", {0x8F, 0, 0}, {{X, 0x1234}}, {{byte_at(START + 1), 0x12}, {byte_at(START + 2), 0x34}}, 2},
        {"EXG A,X", {0x1E, 0x81}, {}, {{A, 0xFF}, {X, 0xFF}}, 8},
        {"TFR from no register", {0x1F, 0x61}, {}, {{X, 0xFF}}, 6},
    });
}

TEST(HD6309, RunsItsOwnInstructions) {
    // A byte paired with a word stands for the whole accumulator, so TFR A,X moves D = $0102 and
    // SUBR A,X computes $0300 - $0101. In the bit instructions the postbyte $69 selects A, source
    // bit 5 and target bit 1, whichever way the bit travels. BITMD looks only at bits 6 and 7, so
    // $42 against $82 gives Z, and it clears a cause that it finds set. LDMD writes only bits 0
    // and 1: $41 over $82 leaves $81.
    check_instructions(CPU_HD6309, {
        {"TFR A,X", {0x1F, 0x81}, {{A, 1}, {B, 2}}, {{X, 0x0102}}, 6},
        {"TFR 0,V", {0x1F, 0xC7}, {{HD6309_V, 5}}, {{HD6309_V, 0}}, 6},
        {"SEXW", {0x14}, {{E, 0x80}, {F, 1}, {CC, 4}}, {{A, 0xFF}, {B, 0xFF}, {E, 0x80}, {F, 1}, {CC, 8}}, 2},
        {"OIM", {0x01, 0x0F, 0x20}, {{byte_at(0x20), 0x50}}, {{byte_at(0x20), 0x5F}}, 6},
        {"TIM", {0x0B, 0x0F, 0x20}, {{byte_at(0x20), 0x50}, {CC, 0}}, {{byte_at(0x20), 0x50}, {CC, 4}}, 6},
        {"ADDR A,B keeps H", {0x10, 0x30, 0x89}, {{A, 0x70}, {B, 0x10}, {CC, 0x20}}, {{B, 0x80}, {CC, 0x2A}}, 4},
        {"SUBR A,X", {0x10, 0x32, 0x81}, {{A, 1}, {B, 1}, {X, 0x0300}}, {{X, 0x01FF}}, 4},
        {"CMPR A,CC", {0x10, 0x37, 0x8A}, {{A, 0x50}}, {{CC, 0x54}}, 4},
        {"DECD", {0x10, 0x4A}, {{A, 0x80}, {CC, 1}}, {{A, 0x7F}, {B, 0xFF}, {CC, 3}}, 2},
        {"INCW", {0x10, 0x5C}, {{E, 0xFF}, {F, 0xFF}, {CC, 0}}, {{E, 0}, {F, 0}, {CC, 4}}, 3},
        {"RORD", {0x10, 0x46}, {{A, 1}, {CC, 1}}, {{A, 0x80}, {B, 0x80}, {CC, 8}}, 2},
        {"ADDF", {0x11, 0xCB, 0x01}, {{F, 0xFF}, {CC, 0}}, {{E, 0}, {F, 0}, {CC, 0x25}}, 3},
        {"LDQ", {0xCD, 0, 0, 0x80, 1}, {{A, 9}, {CC, 0x0E}}, {{A, 0}, {E, 0x80}, {F, 1}, {CC, 0}}, 5},
        {"STQ", {0x10, 0xDD, 0x20}, {{A, 1}, {F, 4}}, {{byte_at(0x20), 1}, {byte_at(0x23), 4}}, 8},
        {"PSHSW", {0x10, 0x38}, {{E, 1}, {F, 2}}, {{REG_SP_CONTENTS, 0x0102}, {S, STACK - 2}}, 6},
        {"LDBT A,5,1", {0x11, 0x36, 0x69, 0x20}, {{byte_at(0x20), 0x20}}, {{A, 0x02}}, 7},
        {"BIAND B,0,7", {0x11, 0x31, 0x87, 0x20}, {{B, 0xFF}, {byte_at(0x20), 1}}, {{B, 0x7F}}, 7},
        {"STBT A,5,1", {0x11, 0x37, 0x69, 0x20}, {{A, 0x20}}, {{byte_at(0x20), 0x02}}, 8},
        {"BITMD", {0x11, 0x3C, 0x42}, {{MD, 0x82}, {CC, 0}}, {{MD, 0x82}, {CC, 4}}, 4},
        {"BITMD of a cause", {0x11, 0x3C, 0x80}, {{MD, 0xC0}, {CC, 0}}, {{MD, 0x40}, {CC, 8}}, 4},
        {"LDMD", {0x11, 0x3D, 0x41}, {{MD, 0x82}}, {{MD, 0x81}}, 5},
    });
}

TEST(HD6309, Traps) {
    // Shared by all rows: whatever the cause, the trap ends at the same vector, and bit 6 of MD
    // tells an illegal instruction from a division by zero in bit 7.
    const Fact trapped = {REG_PC, handler_of(TRAP)};
    // The frame is 12 bytes in emulation mode and 14 in native mode. JSR with an undefined
    // postbyte leaves only the trap's frame, so it traps before pushing its own return address;
    // its 27 cycles are JSR's 7 and the postbyte's 20.
    check_instructions(CPU_HD6309, {
        {"undefined", {0x15}, {{CC, 0}}, {trapped, {MD, 0x40}, {CC, 0xD0}, {byte_at(STACK - 12), 0x80}}, 19},
        {"native", {0x11, 0xFC}, {{MD, 1}}, {trapped, {S, STACK - 14}, {byte_at(STACK - 1), 2}}, 22},
        {"JSR with an undefined postbyte", {0xAD, 0x92}, {}, {trapped, {S, STACK - 12}}, 27},
        {"TFM on PC", {0x11, 0x38, 0x15}, {{F, 1}}, {trapped, {MD, 0x40}}, 3},
        {"DIVD by zero", {0x11, 0x8D, 0}, {{B, 7}}, {trapped, {MD, 0x80}, {B, 7}}, 33},
        {"DIVQ by zero", {0x11, 0x8E, 0, 0}, {}, {trapped, {MD, 0x80}}, 34},
    });
}
// clang-format on

TEST(HD6309, MultipliesAndDividesAsIntegersDo) {
    ProgramBench bench(CPU_HD6309, {});
    // Loads Q with LDQ, runs the given instruction right behind it and puts A, B, E and F together
    // again as one 32-bit result. Both instructions are written afresh at START for every call.
    const auto run = [&](u32 q, std::initializer_list<u8> code) {
        bench.poke(START, {0xCD, low_byte(q >> 24), low_byte(q >> 16), high_byte(q), low_byte(q)});
        bench.poke(START + 5, code);
        bench.set_reg(REG_PC, START);
        bench.step(2);
        return bench.reg(A) << 24 | bench.reg(B) << 16 | bench.reg(E) << 8 | bench.reg(F);
    };
    // Default seeding gives the same numbers on every run, so a failing case comes back.
    std::mt19937 random;
    // The fixed cases sit on the edges: a quotient one past the signed 32-bit range, quotients on
    // either side of the signed 16-bit limit, and a negative dividend that does not divide evenly.
    // The random ones vary in size through the shift, and setting bit 0 keeps both the divisor and
    // its low byte from being zero.
    std::vector<std::pair<s32, s16>> cases = {{INT32_MIN, -1}, {40000, 1}, {-32768, 1}, {32768, 1}, {-7, 2}};
    while (cases.size() < 2000) cases.emplace_back(s32(random()) >> cases.size() % 32, random() | 1);

    for (const auto& [number, by] : cases) {
        SCOPED_TRACE(testing::Message() << number << " and " << by);
        const s16 word = static_cast<s16>(number);
        const s8 byte = static_cast<s8>(by);
        // MULD takes D, the upper half of Q, as its factor, so the word is shifted into place. The
        // product fills all of Q.
        EXPECT_EQ(static_cast<s32>(run(u32(word) << 16, {0x11, 0x8F, high_byte(by), low_byte(by)})), word * by);

        // DIVD leaves the remainder in A and the quotient in B, rounding toward zero: -7 by 2
        // gives -1 and -3, that is $FFFD in D. A quotient that does not fit is still stored, cut
        // to its low byte, and V reports it.
        EXPECT_EQ(run(u32(word) << 16, {0x11, 0x8D, low_byte(by)}) >> 16, make_word(word % byte, word / byte));
        EXPECT_EQ(bit(bench.reg(CC), 1), word / byte < -128 || word / byte > 127);

        // The quotient of the lowest 32-bit number by -1 does not fit 32 bits, so the expected
        // values are worked out in 64.
        const s64 quotient = s64{number} / by;
        // DIVQ puts the remainder in D and the quotient in W, with V set when the quotient leaves
        // the signed 16-bit range.
        EXPECT_EQ(run(number, {0x11, 0x8E, high_byte(by), low_byte(by)}), u32(s64{number} % by) << 16 | u16(quotient));
        EXPECT_EQ(bit(bench.reg(CC), 1), quotient < -32768 || quotient > 32767);
    }
}

/// In emulation mode the HD6309 runs the 6809's instructions alike and in the same time, but for those that it
/// changes: SEX keeps V, TFR and EXG widen a byte paired with a word, and $CD and the immediate stores are its own.
TEST(HD6309, RunsThe6809sInstructionsAlikeInEmulationMode) {
    constexpr u8 postbytes[] = {0x00, 0x1F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x88, 0x89, 0x8B,
                                0x8C, 0x8D, 0x91, 0x93, 0x94, 0x96, 0x98, 0x9F, 0xA4, 0xC9, 0xE6}; // none with W
    // The operand and the registers depend on the seed alone, so both types start alike. Odd seeds
    // begin the operand with an indexed postbyte from the list, even ones with a byte from $20 to
    // $27.
    const auto run = [&](CpuType type, std::vector<u8> code, unsigned seed) {
        std::mt19937 random(seed);
        const u8 first = seed % 2 ? postbytes[random() % std::size(postbytes)] : 0x20 + random() % 8;
        code.insert(code.end(), {first, static_cast<u8>(random()), static_cast<u8>(random()), 0});
        constexpr u16 SCRATCH = RandomStart::SCRATCH;
        return RandomStart::run(type, code,
                                {{A, 0xFF},
                                 {B, 0xFF},
                                 {X, 0xFF, SCRATCH + 0x100},
                                 {Y, 0xFF, SCRATCH + 0x300},
                                 {U, 0xFF, SCRATCH + 0x600},
                                 {M6809_DP, 0, high_byte(SCRATCH)},
                                 {CC, 0xAF, 0x50}},
                                {REG_PC, S, CC, A, B, U, X, Y, M6809_DP}, seed);
    };
    constexpr u8 changed[] = {0x1E, 0x1F, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};
    int compared = 0;
    // Page 0 has no prefix, page 1 has $10 and page 2 has $11.
    for (int page = 0; page < 3; ++page) {
        for (int opcode = 0; opcode < 256; ++opcode) {
            SCOPED_TRACE(testing::Message() << page << ": " << opcode);
            // The prefixes are no instructions by themselves, and $8F and $CF after $10 are the
            // immediate stores of Y and S.
            if ((page == 0 && (opcode == 0x10 || opcode == 0x11 || std::ranges::count(changed, opcode))) ||
                (page == 1 && (opcode == 0x8F || opcode == 0xCF)))
                continue;
            const std::vector<u8> code = page ? std::vector<u8>{u8(0x0F + page), u8(opcode)} : std::vector{u8(opcode)};
            for (unsigned seed = 1; seed <= 4; ++seed) {
                const LogCapture log; // the 6809 only logs what it does not know
                auto m6809 = run(CPU_M6809, code, seed);
                // An opcode that the 6809 does not define counts for nothing. The log is read
                // before the HD6309 runs, whose own messages would not matter here.
                if (log.text().find("illegal opcode") != std::string::npos) break;
                auto hd6309 = run(CPU_HD6309, code, seed);
                if (page == 0 && opcode == 0x1D) { // SEX, and its V
                    // Index 2 is CC in the list given to RandomStart::run, and bit 1 is V. The
                    // other flags are still compared.
                    m6809.registers[2] &= ~0x02u;
                    hd6309.registers[2] &= ~0x02u;
                }
                EXPECT_TRUE(hd6309 == m6809);
                ++compared;
            }
        }
    }
    // Guards the loop itself: were opcodes skipped by mistake, the comparisons would pass without
    // having tested them.
    EXPECT_EQ(compared, 4 * (219 + 38 + 9)); // the opcodes of the 6809's three pages, less those left out
}

TEST(HD6309, ChangesItsPaceWithinASlice) {
    ProgramBench bench(CPU_HD6309, {NOP, 0x11, 0x3D, 0x01, NOP, NOP}); // LDMD #1
    // Two cycles for the first NOP, 5 for LDMD and 1 for each NOP after it. At the old pace the
    // slice would end one NOP earlier.
    EXPECT_EQ(bench.execute(2 + 5 + 1 + 1), 9);
    EXPECT_EQ(bench.pc(), START + 6u);
}

TEST(HD6309, TakesUpAModeThatAWriteOfMdOrAResetSetsWithinASlice) {
    // A store to 4000 reaches the handler, which gives the mode from outside; the store is charged in the new mode.
    static void (*from_outside)() = nullptr;
    // A lambda in a constant table can capture nothing, so it calls through the static pointer
    // that each block sets. The entry for $4000 comes before the RAM entry, which covers that
    // address too.
    static constexpr WriteRange8 map[] = {{0x4000, 0x4000, [](Offset, u8) { from_outside(); }},
                                          {0, 0xFFFF, HANDLER_RAM}};
    constexpr u8 STA_4000[] = {0xB7, 0x40, 0x00};
    {
        ProgramBench bench(CPU_HD6309, {STA_4000[0], STA_4000[1], STA_4000[2], NOP, NOP}, with_maps({}, map));
        from_outside = [] { activecpu_set_reg(MD, HD6309_MD_NATIVE); };
        // A native store takes 4 cycles and each NOP 1, though the store began in emulation mode,
        // where it takes 5.
        EXPECT_EQ(bench.execute(4 + 1 + 1), 6);
        EXPECT_EQ(bench.pc(), START + 5u);
    }
    {
        ProgramBench bench(CPU_HD6309, {STA_4000[0], STA_4000[1], STA_4000[2]}, with_maps({}, map));
        // More NOPs than the right pace can reach: at native speed, 4 + 5 cycles would run all
        // five of them.
        bench.poke(handler_of(0xFFFE), {NOP, NOP, NOP, NOP, NOP});
        bench.set_reg(MD, HD6309_MD_NATIVE);
        from_outside = [] { cpunum_reset(0, {}); };
        // The reset brings back emulation mode, so the store costs 5 and two NOPs at the start
        // address cost 2 each.
        EXPECT_EQ(bench.execute(5 + 2 + 2), 9);
        EXPECT_EQ(bench.pc(), handler_of(0xFFFE) + 2u);
    }
}

constexpr u8 straddling_code[] = {0x10, 0xAE, 0x89, 0x12, 0x34}; // LDY $1234,X
// Shared by both runs of the test below, which must empty it before it counts.
std::vector<Offset> fetched;

u8 code_r(Offset offset) {
    fetched.push_back(offset);
    // The handler's offset 0 is the instruction's third byte, since the first two lie in RAM. The
    // remainder keeps a read beyond the end inside the array, so reading too far shows up in the
    // list of offsets and does no harm.
    return straddling_code[(offset + 2) % 5];
}

TEST_P(Family6809, FetchesOnlyItsOwnBytesThroughAHandler) {
    static constexpr ReadRange8 map[] = {{0, 0x3FFF, HANDLER_RAM}, {0x4000, 0x40FF, code_r}};
    ProgramBench bench(GetParam(), {}, with_maps(map));
    // The prefix and opcode fill the last two bytes of RAM, and the postbyte and offset come
    // through the handler.
    bench.poke(0x3FFE, std::span(straddling_code).first(2));
    bench.poke(0x1234, {0xAB, 0xCD});
    bench.set_reg(REG_PC, 0x3FFE);
    fetched.clear();
    bench.execute();
    EXPECT_EQ(bench.reg(Y), 0xABCDu);
    // Exactly the three remaining bytes, each read once and in order; fetching ahead would add
    // offset 3.
    EXPECT_THAT(fetched, ElementsAre(0, 1, 2));
}

TEST(HD6309, FinishesABlockMoveAfterAnInterrupt) {
    ProgramBench bench(CPU_HD6309, {0x11, 0x38, 0x12}); // TFM X+,Y+
    // Clearing W would end the move early if RTI did not pull E and F again.
    bench.poke(handler_of(IRQ), {0x10, 0x5F, RTI});     // CLRW, which native mode restores
    bench.poke(0x1000, {1, 2, 3, 4});
    for (const auto [code, value] : {Fact{X, 0x1000}, {Y, 0x2000}, {F, 3}, {MD, 1}, {CC, 0}})
        bench.set_reg(code, value);
    // One pass moves one byte. The instruction can then be interrupted, with its progress held in
    // X, Y and W, which the native frame saves.
    EXPECT_EQ(bench.execute(), 3);
    bench.set_irq_line(M6809_IRQ_LINE, HOLD_LINE);
    // The entry with 14 bytes takes 21 cycles, CLRW 1 and RTI 17.
    EXPECT_EQ(bench.step(2), 21 + 1 + 17);
    EXPECT_EQ(bench.step(3), 3 + 3 + 9);
    EXPECT_EQ(bench.pc(), START + 3u);
    // The fourth byte stays 0 although the source has a 4 there: the interrupt causes no byte to
    // be moved twice or in excess.
    EXPECT_THAT(bench.peek(0x2000, 4), ElementsAre(1, 2, 3, 0));
}

TEST_P(Family6809, StacksAndRestoresInterruptFrames) {
    ProgramBench bench(GetParam(), {NOP});
    bench.poke(handler_of(IRQ), {0x4F, RTI}); // CLRA
    bench.poke(handler_of(FIRQ), {RTI});
    for (const auto [code, value] : {Fact{A, 1}, {B, 2}, {M6809_DP, 3}, {X, 0x0405}, {Y, 0x0607}, {U, 0x0809}, {CC, 0}})
        bench.set_reg(code, value);

    // The request is taken as soon as the line is set, so the frame can be inspected before the
    // handler runs.
    bench.set_irq_line(M6809_IRQ_LINE, HOLD_LINE);
    // From the top of the stack: CC with E set, A, B, DP, X, Y, U and the return address.
    EXPECT_THAT(bench.peek(bench.sp(), 12), ElementsAre(0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, high_byte(START), 0));
    bench.set_irq_line(M6809_FIRQ_LINE, HOLD_LINE);
    EXPECT_THAT(bench.peek(bench.sp(), 3), ElementsAre(0x10, high_byte(handler_of(IRQ)), low_byte(handler_of(IRQ))));
    EXPECT_EQ(bench.reg(CC), 0x50u);

    // The two entries, 19 and 10, are charged with the first step. Then come the short RTI, CLRA
    // and the long RTI, which brings A back.
    EXPECT_EQ(bench.step(3), 19 + 10 + 6 + 2 + 15);
    EXPECT_EQ(bench.pc(), START);
    EXPECT_EQ(bench.sp(), STACK);
    EXPECT_EQ(bench.reg(A), 1u);
}

TEST(HD6309, StacksEAndFInNativeMode) {
    ProgramBench bench(CPU_HD6309, {NOP});
    bench.poke(handler_of(FIRQ), {RTI});
    for (const auto [code, value] : {Fact{A, 1}, {B, 2}, {E, 0x0A}, {F, 0x0B}, {M6809_DP, 3}, {X, 0x0405}})
        bench.set_reg(code, value);
    // MD is set last, after all the other registers have their values.
    for (const auto [code, value] : {Fact{Y, 0x0607}, {U, 0x0809}, {CC, 0}, {MD, 3}}) // MD: native, FIRQ stacks all
        bench.set_reg(code, value);

    bench.set_irq_line(M6809_FIRQ_LINE, HOLD_LINE);
    EXPECT_EQ(bench.pc(), handler_of(FIRQ));
    // E and F lie between B and DP. CC has E set even for FIRQ, so RTI knows that it must pull the
    // whole frame.
    EXPECT_THAT(bench.peek(bench.sp(), 14),
                ElementsAre(0x80, 1, 2, 0x0A, 0x0B, 3, 4, 5, 6, 7, 8, 9, high_byte(START), 0));
    // Spoils the register, so that its old value can only come from the stack.
    bench.set_reg(E, 0);
    EXPECT_EQ(bench.step(2), 21 + 6 + 11 + 1); // the entry, RTI with all it pulls, and a native NOP
    EXPECT_EQ(bench.pc(), START + 1u);
    EXPECT_EQ(bench.sp(), STACK);
    EXPECT_EQ(bench.reg(E), 0x0Au);
}

TEST_P(Family6809, TakesAHeldRequestWhenItsMaskIsCleared) {
    // ANDCC, TFR to CC, EXG with CC, PULS CC and RTI all clear I, the last two by pulling a zero
    // byte from the stack.
    std::vector<std::vector<u8>> programs = {{0x1C, 0xEF}, {0x1F, 0x8A}, {0x1E, 0xA8}, {0x35, 0x01}, {RTI}};
    // ANDR writes CC as a register operand, and LDBT copies a zero bit from memory into I.
    if (GetParam() == CPU_HD6309) programs.insert(programs.end(), {{0x10, 0x34, 0x8A}, {0x11, 0x36, 0x04, 0x00}});
    for (const auto& program : programs) {
        ProgramBench bench(GetParam(), program);
        // The line is asserted just once, while masked. No later change of it can start the
        // interrupt, so the write to CC must look at the line again.
        bench.set_irq_line(M6809_IRQ_LINE, ASSERT_LINE);
        ASSERT_EQ(bench.pc(), START);
        bench.execute();
        EXPECT_EQ(bench.pc(), handler_of(IRQ)) << testing::PrintToString(program);
    }
}

TEST_P(Family6809, TakesNmiOnlyAfterSHasBeenLoaded) {
    // LDS, LEAS, TFR, EXG and PULU, each of which writes S. LEAS 0,S leaves its value as it was,
    // so it is the write that counts and not a new value.
    for (const auto& program :
         std::vector<std::vector<u8>>{{0x10, 0xCE, 0x70, 0}, {0x32, 0x60}, {0x1F, 0x14}, {0x1E, 0x41}, {0x37, 0x40}}) {
        SCOPED_TRACE(testing::PrintToString(program));
        ProgramBench bench(GetParam(), program);
        bench.set_reg(X, 0x7000);
        // PULU reads from U = 0, so S receives $7000 there, as with the other loads.
        bench.poke(0, {0x70});
        bench.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
        EXPECT_EQ(bench.pc(), START);
        bench.execute();
        const u32 stack = bench.sp();
        bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        // NMI answers to the change of the line, not its level: asserting it again pushes no
        // second frame, and S ends just 12 bytes lower.
        bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        EXPECT_EQ(bench.pc(), handler_of(NMI));
        EXPECT_EQ(bench.sp(), stack - 12);
    }
}

TEST_P(Family6809, Waits) {
    ProgramBench bench(GetParam(), {0x13, 0x3C, 0xBF}); // SYNC; CWAI #$BF
    bench.poke(handler_of(FIRQ), {0x20, 0xFE});         // BRA *
    // SYNC's 4 cycles come on top of the slice, and the wait uses up the rest. The next slice
    // passes entirely in the wait.
    EXPECT_EQ(bench.execute(100), 104);
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.pc(), START + 1u);

    bench.set_irq_line(M6809_IRQ_LINE, ASSERT_LINE); // masked: it ends SYNC, but not CWAI
    // SYNC ends and CWAI runs for 20 cycles, then waits in its turn. Its operand $BF clears F but
    // leaves I, so the asserted IRQ remains masked.
    EXPECT_EQ(bench.execute(100), 120);
    EXPECT_EQ(bench.execute(100), 100);

    bench.set_irq_line(M6809_FIRQ_LINE, ASSERT_LINE);
    // CWAI has already pushed the whole frame, so the entry takes only 7 cycles and S stays 12
    // bytes down; the handler's branch adds 3.
    EXPECT_EQ(bench.execute(), 7 + 3);
    EXPECT_EQ(bench.pc(), handler_of(FIRQ));
    EXPECT_EQ(bench.sp(), STACK - 12u);
    EXPECT_EQ(bench.execute(100), 103);

    // A reset forgets IRQ, but not FIRQ, which is taken once F is cleared.
    bench.reset();
    EXPECT_EQ(bench.reg(M6809_IRQ_STATE), 0u);
    EXPECT_EQ(bench.reg(M6809_FIRQ_STATE), 1u);
    EXPECT_EQ(bench.pc(), handler_of(0xFFFE));
    // Clears both masks at once. With IRQ forgotten, FIRQ is the only request left to take.
    bench.set_reg(CC, 0);
    EXPECT_EQ(bench.pc(), handler_of(FIRQ));
}

TEST_P(Family6809, AnswersForItsRegistersByCode) {
    const bool hitachi = GetParam() == CPU_HD6309;
    ProgramBench bench(GetParam(), {});
    bench.set_reg(CC, 0xD4);
    bench.set_reg(M6809_DP, 0x12);
    if (hitachi) bench.set_reg(MD, 0xC3);
    // The string after MD exists only on the HD6309: its letters are capitals for set bits and
    // small for clear ones.
    EXPECT_EQ(cpunum_flags(0), hitachi ? "EF.I.Z.. (MD:EFIZ)" : "EF.I.Z..");
    EXPECT_EQ(cpunum_dump_state(0),
              hitachi
                  ? "CPU #0 [HD6309]\nA:00 B:00 E:00 F:00 MD:C3 CC:D4 DP:12 \nX:0000 Y:0000 S:8000 U:0000 V:0000 \n"
                    "PC:0400 NMI:0 IRQ:0 FIRQ:0 \n0400: $00\n\n"
                  : "CPU #0 [M6809]\nPC:0400 S:8000 CC:D4 A:00 B:00 X:0000 \nY:0000 U:0000 DP:12 NMI:0 IRQ:0 FIRQ:0 \n"
                    "0400: $00\n\n");
    if (hitachi) bench.set_reg(MD, 0);
    EXPECT_EQ(cpunum_flags(0), hitachi ? "EF.I.Z.. (MD:efiz)" : "EF.I.Z..");

    check_stack_words(bench, S);

    // The codes of the line states only store them; a write of CC looks at them.
    bench.set_reg(M6809_IRQ_STATE, 1);
    bench.set_reg(M6809_NMI_STATE, 1);
    EXPECT_EQ(bench.pc(), START);
    bench.set_reg(CC, 0);
    EXPECT_EQ(bench.pc(), handler_of(IRQ));
    // One frame below the $2000 where check_stack_words leaves S: the stored NMI state has pushed
    // nothing.
    EXPECT_EQ(bench.sp(), 0x2000u - 12);
}

TEST_P(Family6809, SavesAllItsRegisters) {
    ProgramBench bench(GetParam(), {});
    // Every code gets a different value, so a register restored into the wrong place changes the
    // dump.
    for (int code = M6809_PC; code <= HD6309_MD; ++code) bench.set_reg(code, 0x50 + code);
    const std::string before = cpunum_dump_state(0);
    const std::vector<u8> state = state_save_capture();
    // Wipes the registers, so that a register missing from the saved state would show as 0
    // afterwards.
    for (int code = HD6309_MD; code >= M6809_PC; --code) bench.set_reg(code, 0);
    ASSERT_TRUE(state_save_restore(state));
    EXPECT_EQ(cpunum_dump_state(0), before);
}

// The generator names each run after its processor, which tells them apart in the results.
INSTANTIATE_TEST_SUITE_P(, Family6809, testing::Values(CPU_M6809, CPU_HD6309),
                         [](const testing::TestParamInfo<CpuType>& row) { return cputype_name(row.param); });

} // namespace
