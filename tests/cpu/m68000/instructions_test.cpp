// What the vectors of the 68000 cannot show of the instructions: decoding, timing, and all that later models added.
#include "cpu/m68000/bench.h"

#include "base/text.h"
#include "core/interrupts.h"
#include "core/memory.h"

namespace {

constexpr u32 X = 0x10, N = 8, Z = 4, V = 2, C = 1;

// Runs each of the 65536 opcodes once, with zeros for its extension words, and calls illegal those
// that end at the handler of vector 4. Privilege violations and the traps of lines A and F go
// through other vectors and do not count.
std::vector<bool> illegal_opcodes(Model model) {
    M68kBench bench(model, {});
    std::vector<bool> illegal;
    for (u32 opcode = 0; opcode <= 0xFFFF; ++opcode) {
        // An opcode can write over low memory, so the stack, the start and the vectors 3 and 4
        // that the next one relies on are set anew each time.
        bench.put(0, {0, STACK, 0, START, 0, 0, 0, handler_of(3), 0, handler_of(4)});
        bench.put(START, {static_cast<u16>(opcode), 0, 0, 0, 0});
        {
            const CpuScope scope(0);
            // The reset starts each opcode in a running supervisor state, whatever the one before
            // it left behind, such as the stopped state after STOP.
            activecpu_interface().reset({});
        }
        bench.execute();
        illegal.push_back(bench.pc() == handler_of(4));
    }
    return illegal;
}

TEST(M68k, RefusesAsManyOpcodesAsEachModelLacks) {
    // Worked out, the sums are 8812 + 53 = 8865 for the 68000, 2680 more or 11545 where the
    // generic core plays one, and 9933 for the 68020. The 9 in the last are ILLEGAL itself and the
    // eight BKPT opcodes.
    constexpr int CAME_WITH_68010 = 50 + 3, BEYOND_THE_MANUAL = 2680, ILLEGAL_AND_BKPT = 1 + 8;
    const auto count = [](Model model) { return std::ranges::count(illegal_opcodes(model), true); };
    EXPECT_EQ(count(M68010), 8812);
    EXPECT_EQ(count(M68000), 8812 + CAME_WITH_68010);
    EXPECT_EQ(count(GENERIC_68000), 8812 + CAME_WITH_68010 + BEYOND_THE_MANUAL);
    EXPECT_EQ(count(M68020), 9924 + ILLEGAL_AND_BKPT);
}

TEST(M68k, ChargesEachModelsCycles) {
    struct Case {
        const char* instruction;
        Words code;
        std::array<int, 4> cycles;
    };
    const std::array models = {M68000, GENERIC_68000, GENERIC_68010, M68020};
    const Case cases[] = {
        {"move.l #1,(a0)", {0x20BC, 0, 1}, {12, 20, 20, 8}},
        {"move.l d0,-(a0)", {0x2100}, {14, 12, 14, 5}},
        {"add.l d1,d0", {0xD081}, {8, 6, 6, 2}},
        {"add.l #1,d0", {0xD0BC, 0, 1}, {6, 16, 14, 6}},
        {"adda.w #1,a0", {0xD0FC, 1}, {4, 14, 12, 4}},
        {"andi.l #1,d0", {0x0280, 0, 1}, {14, 14, 14, 2}},
        {"clr.w abs.l", {0x4279, 0, DATA}, {16, 20, 14, 8}},
        {"lsl.l d1,d0", {0xE3A8}, {134, 134, 134, 69}},
        {"asr.w #8,d0", {0xE040}, {22, 22, 22, 6}},
        {"movem.l d0-a6,-(sp)", {0x48E7, 0xFFFE}, {128, 128, 128, 64}},
        {"movem.w (a0)+,d0-d3", {0x4C98, 0x000F}, {16, 28, 28, 24}},
        {"movem.l d(pc),d0", {0x4CFA, 1, 0}, {32, 28, 28, 13}},
        {"movem.w (a0)+,nothing", {0x4C98, 0}, {4, 12, 12, 8}},
        {"divu #3,d0", {0x80FC, 3}, {137, 144, 112, 46}},
        {"divu (a0),d0 by zero", {0x80D0}, {42 + 42, 144 + 38, 112 + 44, 48 + 38}},
        {"bne.s", {0x6610}, {10, 8, 8, 6}},
        {"beq.s, untaken", {0x6710}, {8, 6, 4, 4}},
        {"beq.w, untaken", {0x6700, 0x10}, {8, 12, 10, 6}},
        {"dbf d1", {0x51C9, 0x10}, {10, 14, 14, 6}},
        {"dbeq d1", {0x57C9, 0x10}, {10, 10, 12, 6}},
        {"dbeq d0, expired", {0x57C8, 0x10}, {12, 14, 18, 10}},
        {"sne d0", {0x56C0}, {6, 4, 4, 4}},
        {"pea (a0)", {0x4850}, {20, 10, 10, 9}},
        {"jsr (0,a0,d0)", {0x4EB0, 0}, {36, 22, 22, 7}},
        {"jsr (0,pc,d0)", {0x4EBB, 0}, {32, 22, 22, 7}},
        {"lea ([0,a0,d0],0),a1", {0x43F0, 0x0132, 0, 0, 0}, {26, 12, 12, 9 + 13}},
        {"moves.l d0,-(a0)", {0x0EA0, 0x0800}, {38, 34, 28, 12}},
        {"trap #0", {0x4E40}, {38, 38, 42, 24}},
        {"line 1010", {0xA000}, {38, 4, 4, 20}},
        {"reset", {0x4E70}, {132, 132, 130, 518}},
    };
    for (const Case& each : cases) {
        for (std::size_t column = 0; column < models.size(); ++column) {
            M68kBench bench(models[column], each.code);
            // 63 serves as a shift count and as a loop counter: LSL.L D1,D0 takes 8 + 2 * 63 = 134
            // cycles on the first three models and 6 + 63 = 69 on a 68020. D0 is not set, because
            // the expired DBEQ counts on finding 0 in it.
            bench.set_reg(M68K_D1, 63);
            // Memory at DATA is still 0, so DIVU (A0),D0 divides by zero, and its total holds both
            // the division and the trap: 42 + 42 on the first model.
            bench.set_reg(M68K_A0, DATA);
            EXPECT_EQ(bench.execute(), each.cycles[column]) << each.instruction << ", column " << column;
        }
    }
}

/// What an addressing mode costs beyond the base: on the dedicated core, and on the generic one as each model.
struct ModeTime {
    int dedicated;
    std::array<int, 3> as_68000_68010_68020;
};

/// An addressing mode, with A0 (or A1 as a destination) or D1 as its register, and the time of MOVE's operands in it.
struct Mode {
    const char* name;
    // Bits 3 to 5 are the mode and bits 0 to 2 the register. In mode 7 the low bits pick an
    // absolute, PC-relative or immediate operand instead, so $39 is the absolute long address.
    u16 field; ///< mode and register, as a source names them
    Words extension;
    ModeTime time, long_time;                 ///< as a source
    // The whole of a MOVE but its source operand: a long MOVE to (A1) costs 12 on a 68000, and 20
    // with an immediate source, which adds 8.
    std::array<int, 3> move_to, long_move_to; ///< what a MOVE to this destination costs on the generic core
    // Whether LEA, PEA, JMP and JSR take the mode; registers, (An)+, -(An) and immediates are the
    // exceptions.
    bool is_control = true;
};

// clang-format off
const Mode modes[] = {
    {"d1",          0x01, {},         { 0, { 0,  0, 0}}, { 0, { 0,  0, 0}}, { 4,  4, 2}, { 4,  4, 2}, false},
    {"a0",          0x08, {},         { 0, { 0,  0, 0}}, { 0, { 0,  0, 0}}, { 4,  4, 2}, { 4,  4, 2}, false},
    {"(a0)",        0x10, {},         { 4, { 4,  4, 4}}, { 8, { 8,  8, 4}}, { 8,  8, 4}, {12, 12, 4}},
    {"(a0)+",       0x18, {},         { 4, { 4,  4, 4}}, { 8, { 8,  8, 4}}, { 8,  8, 4}, {12, 12, 4}, false},
    {"-(a0)",       0x20, {},         { 6, { 6,  6, 5}}, {10, {10, 10, 5}}, { 8,  8, 5}, {12, 14, 5}, false},
    {"(0,a0)",      0x28, {0},        { 8, { 8,  8, 5}}, {12, {12, 12, 5}}, {12, 12, 5}, {16, 16, 5}},
    {"(0,a0,d0.w)", 0x30, {0},        {10, {10, 10, 7}}, {14, {14, 14, 7}}, {14, 14, 7}, {18, 18, 7}},
    {"(DATA).w",    0x38, {DATA},     { 8, { 8,  8, 4}}, {12, {12, 12, 4}}, {12, 12, 4}, {16, 16, 4}},
    {"(DATA).l",    0x39, {0, DATA},  {12, {12, 12, 4}}, {16, {16, 16, 4}}, {16, 16, 6}, {20, 20, 6}},
    {"(0,pc)",      0x3A, {0},        { 8, { 8,  8, 5}}, {12, {12, 12, 5}}, {},          {}},
    {"(0,pc,d0.w)", 0x3B, {0},        {10, {10, 10, 7}}, {14, {14, 14, 7}}, {},          {}},
    {"#",           0x3C, {},         { 0, { 4,  4, 2}}, { 0, { 8,  8, 4}}, {},          {},          false},
};
// clang-format on

bool is_register(const Mode& mode) { return mode.field < 0x10; }
// Fields from $3A up are the PC-relative modes and the immediate, which a MOVE cannot write to.
bool is_alterable_memory(const Mode& mode) { return !is_register(mode) && mode.field < 0x3A; }

struct Size {
    const char* name;
    // The size as MOVE encodes it, in bits 12 and 13, and as the other operations do, in bits 6
    // and 7. The two number their sizes differently: a word is 3 in the first and 1 in the second,
    // so neither can be shifted into the other.
    u16 move_bits, operation_bits;
    bool is_long;
    Words immediate;
};

const Size sizes[] = {
    {".b", 0x1000, 0x00, false, {1}}, {".w", 0x3000, 0x40, false, {1}}, {".l", 0x2000, 0x80, true, {0, 1}}};

Words extension_of(const Mode& mode, const Size& size) { return mode.field == 0x3C ? size.immediate : mode.extension; }

/// An instruction whose only operand, or whose source, is in `mode`; `more` are the destination's extension words.
Words with_operand(u16 opcode, const Mode& mode, const Size& size, const Words& more = {}) {
    // MOVE.W #1,(0,A1) becomes $337C, 1, 0: the source's extension words come before the
    // destination's, in the order in which the processor reads them.
    Words code = {static_cast<u16>(opcode | mode.field)};
    for (const Words& words : {extension_of(mode, size), more}) code.insert(code.end(), words.begin(), words.end());
    return code;
}

/// The generic core's models, and a time on each of them.
constexpr std::array generic_models = {GENERIC_68000, GENERIC_68010, M68020};
using Times = std::array<int, 3>;

/// Calls `check(name, code, source, destination)` for every MOVE and MOVEA.
void for_each_move(const Size& size, auto check) {
    for (const Mode& source : modes) {
        if (source.field == 0x08 && size.move_bits == 0x1000) continue;
        for (const Mode& destination : modes) {
            if (!is_register(destination) && !is_alterable_memory(destination)) continue;
            if (destination.field == 0x08 && size.move_bits == 0x1000) continue;
            // Field $28, (0,A0), gives mode 5 and register 1, hence (0,A1). Field $39 gives mode 7
            // and register 1, where the number stands for the absolute long address and has to be
            // kept.
            const u16 mode = destination.field >> 3, reg = mode == 7 ? destination.field & 7 : mode != 0; // D0 or A1
            // MOVE holds its destination with the register above the mode, in bits 9 to 11 and 6
            // to 8, the reverse of the source field.
            check(strprintf("move%s %s,%s", size.name, source.name, destination.name),
                  with_operand(size.move_bits | reg << 9 | mode << 6, source, size, destination.extension), source,
                  destination);
        }
    }
}

void check_cycles(Model model, const std::string& instruction, const Words& code, int cycles) {
    SCOPED_TRACE(instruction);
    M68kBench bench(model, code);
    bench.set_reg(M68K_A0, DATA);
    bench.set_reg(M68K_A1, DATA + 0x100);
    EXPECT_EQ(bench.execute(), cycles);
}

TEST(M68k, ChargesTheDedicatedCoreTheTimeOfEachAddressingMode) {
    for (const Size& size : sizes) {
        const auto time = [&](const Mode& mode) {
            return size.is_long ? mode.long_time.dedicated : mode.time.dedicated;
        };
        for_each_move(size,
                      [&](const std::string& name, const Words& code, const Mode& source, const Mode& destination) {
                          // The dedicated core charges the same for a mode as a source and as a
                          // destination: MOVE.L (A0)+,-(A1) takes 4 + 8 + 10 = 22 cycles.
                          check_cycles(M68000, name, code, 4 + time(source) + time(destination));
                      });

        for (const Mode& source : modes) {
            if (source.field == 0x08 && size.move_bits == 0x1000) continue;
            // ADD, SUB, AND, OR and CMP into D0.
            for (const u16 operation : {0xD000, 0x9000, 0xC000, 0x8000, 0xB000}) {
                // AND and OR have no form with an address register as their source.
                if (source.field == 0x08 && (operation == 0xC000 || operation == 0x8000)) continue;
                // Byte and word operations cost 4. A long one costs 6, or 8 from a register; an
                // immediate is no register here, so ADD.L #1,D0 takes 6 + 0.
                const int cost = !size.is_long ? 4 : is_register(source) ? 8 : 6;
                check_cycles(M68000, strprintf("%04x%s %s,d0", operation, size.name, source.name),
                             with_operand(operation | size.operation_bits, source, size), cost + time(source));
            }
            // The same from D0 into memory.
            if (!is_alterable_memory(source)) continue;
            // Bit 8 reverses the direction, and turns CMP's $B000 into EOR's $B100. With a
            // register in the field, some of these opcodes are other instructions, such as ADDX
            // and ABCD, hence the check for memory above.
            for (const u16 operation : {0xD100, 0x9100, 0xC100, 0x8100, 0xB100}) {
                check_cycles(M68000, strprintf("%04x%s d0,%s", operation, size.name, source.name),
                             with_operand(operation | size.operation_bits, source, size),
                             (size.is_long ? 12 : 8) + time(source));
            }
        }
    }

    // LEA, PEA, JMP and JSR have a table of their own.
    const std::array<int, 4> control_times[] = {{12, 20, 16, 24}, {20, 28, 22, 30}, {26, 34, 28, 36}, {20, 28, 22, 30},
                                                {24, 32, 26, 34}, {20, 28, 22, 30}, {22, 30, 24, 32}};
    int row = 0;
    for (const Mode& mode : modes) {
        // `row` advances at the end of the loop, so a mode skipped here uses up none of the seven
        // rows of control_times: (0,a0) is row 1, though it is the sixth of `modes`.
        if (!mode.is_control) continue;
        const u16 opcodes[] = {0x43C0, 0x4840, 0x4EC0, 0x4E80}; // LEA (to A1), PEA, JMP, JSR
        for (int column = 0; column < 4; ++column) {
            check_cycles(M68000, strprintf("%04x %s", opcodes[column], mode.name),
                         with_operand(opcodes[column], mode, sizes[2]), control_times[row][column]);
        }
        ++row;
    }
}

TEST(M68k, ChargesTheGenericCoreTheTimeOfEachMove) {
    for (std::size_t column = 0; column < generic_models.size(); ++column) {
        for (const Size& size : sizes) {
            for_each_move(size, [&](const std::string& name, const Words& code, const Mode& source,
                                    const Mode& destination) {
                const int source_time = (size.is_long ? source.long_time : source.time).as_68000_68010_68020[column];
                // The destination's figure already holds the base time, so nothing else is added:
                // MOVE.L (A0)+,-(A1) costs 12 + 8 = 20 as a 68000, 14 + 8 = 22 as a 68010 and 5 +
                // 4 = 9 as a 68020.
                const int base = (size.is_long ? destination.long_move_to : destination.move_to)[column];
                check_cycles(generic_models[column], name, code, base + source_time);
            });
        }
    }
}

TEST(M68k, ChargesTheGenericCoreTheTimeOfEachArithmeticOrLogicalOperation) {
    // By the rows of `modes` and by size: into D0, and from D0 into memory. AND, OR and CMP take as long as ADD and SUB
    // (CMP less with an immediate), and EOR as long as they do into memory.
    // clang-format off
    const std::array<Times, 3> into_register[] = {
        {{{4, 4, 2},    {4, 4, 2},    {6, 6, 2}}},
        {{{},           {4, 4, 2},    {6, 6, 2}}},
        {{{8, 8, 6},    {8, 8, 6},    {14, 14, 6}}},
        {{{8, 8, 6},    {8, 8, 6},    {14, 14, 6}}},
        {{{10, 10, 7},  {10, 10, 7},  {16, 16, 7}}},
        {{{12, 12, 7},  {12, 12, 7},  {18, 18, 7}}},
        {{{14, 14, 9},  {14, 14, 9},  {20, 20, 9}}},
        {{{12, 12, 6},  {12, 12, 6},  {18, 18, 6}}},
        {{{16, 16, 6},  {16, 16, 6},  {22, 22, 6}}},
        {{{12, 12, 7},  {12, 12, 7},  {18, 18, 7}}},
        {{{14, 14, 9},  {14, 14, 9},  {20, 20, 9}}},
        {{{10, 8, 4},   {10, 8, 4},   {16, 14, 6}}},
    };
    // Nine rows are enough: the last three modes are PC-relative or immediate, which the test for
    // alterable memory turns away before this table is indexed. The two rows for registers stay
    // empty for the same reason.
    const std::array<Times, 3> into_memory[] = {
        {}, {},
        {{{12, 12, 8},  {12, 12, 8},  {20, 20, 8}}},
        {{{12, 12, 8},  {12, 12, 8},  {20, 20, 8}}},
        {{{14, 14, 9},  {14, 14, 9},  {22, 22, 9}}},
        {{{16, 16, 9},  {16, 16, 9},  {24, 24, 9}}},
        {{{18, 18, 11}, {18, 18, 11}, {26, 26, 11}}},
        {{{16, 16, 8},  {16, 16, 8},  {24, 24, 8}}},
        {{{20, 20, 8},  {20, 20, 8},  {28, 28, 8}}},
    };
    // clang-format on
    for (std::size_t column = 0; column < generic_models.size(); ++column) {
        // `row` indexes `modes` and both tables side by side, so a mode added or moved in one
        // needs the same change in the others, and in `times` of the next test.
        for (std::size_t row = 0; row < std::size(modes); ++row) {
            const Mode& mode = modes[row];
            for (int which = 0; which < 3; ++which) {
                const Size& size = sizes[which];
                if (mode.field == 0x08 && which == 0) continue;
                for (const u16 operation : {0xD000, 0x9000, 0xC000, 0x8000, 0xB000}) {
                    if (mode.field == 0x08 && (operation == 0xC000 || operation == 0x8000)) continue;
                    // The difference shows in the 68000's column alone: CMP.L #1,D0 takes 14
                    // cycles where ADD.L takes 16, and CMP.B takes 8 where ADD.B takes 10.
                    const bool compares_immediate = operation == 0xB000 && mode.field == 0x3C;
                    check_cycles(generic_models[column], strprintf("%04x%s %s,d0", operation, size.name, mode.name),
                                 with_operand(operation | size.operation_bits, mode, size),
                                 compares_immediate ? (size.is_long ? Times{14, 14, 6} : Times{8, 8, 4})[column]
                                                    : into_register[row][which][column]);
                }
                if (!is_alterable_memory(mode)) continue;
                for (const u16 operation : {0xD100, 0x9100, 0xC100, 0x8100, 0xB100}) {
                    check_cycles(generic_models[column], strprintf("%04x%s d0,%s", operation, size.name, mode.name),
                                 with_operand(operation | size.operation_bits, mode, size),
                                 into_memory[row][which][column]);
                }
            }
        }
    }
}

TEST(M68k, ChargesTheGenericCoreTheTimeOfEachOperationWithAnImmediate) {
    // By the rows of `modes` and by size. ANDI.L to a register alone is faster.
    // clang-format off
    const std::array<Times, 3> times[] = {
        {{{8, 8, 2},    {8, 8, 2},    {16, 14, 2}}},
        {},
        {{{16, 16, 8},  {16, 16, 8},  {28, 28, 8}}},
        {{{16, 16, 8},  {16, 16, 8},  {28, 28, 8}}},
        {{{18, 18, 9},  {18, 18, 9},  {30, 30, 9}}},
        {{{20, 20, 9},  {20, 20, 9},  {32, 32, 9}}},
        {{{22, 22, 11}, {22, 22, 11}, {34, 34, 11}}},
        {{{20, 20, 8},  {20, 20, 8},  {32, 32, 8}}},
        {{{24, 24, 8},  {24, 24, 8},  {36, 36, 8}}},
    };
    // clang-format on
    for (std::size_t column = 0; column < generic_models.size(); ++column) {
        for (std::size_t row = 0; row < std::size(times); ++row) {
            const Mode& mode = modes[row];
            if (mode.field == 0x08) continue;
            for (int which = 0; which < 3; ++which) {
                const Size& size = sizes[which];
                for (const u16 operation : {0x0600, 0x0400, 0x0200, 0x0000, 0x0A00}) { // ADDI SUBI ANDI ORI EORI
                    // The immediate comes before the words of the address, the other way round
                    // from with_operand(), so the code is put together by hand: ADDI.L #1,(DATA).L
                    // is $06B9, 0, 1, 0, DATA.
                    Words code = {static_cast<u16>(operation | size.operation_bits | mode.field)};
                    code.insert(code.end(), size.immediate.begin(), size.immediate.end());
                    code.insert(code.end(), mode.extension.begin(), mode.extension.end());
                    // ANDI.L to D1 takes 14 cycles as a 68000, against 16 for the other four
                    // operations; in the other two columns the times agree.
                    const bool faster = operation == 0x0200 && row == 0 && size.is_long;
                    check_cycles(generic_models[column], strprintf("%04x%s #,%s", operation, size.name, mode.name),
                                 code, faster ? Times{14, 14, 2}[column] : times[row][which][column]);
                }
            }
        }
    }
}

TEST(M68k, EndsASliceAsEachCoreDoes) {
    constexpr u16 BRA_SELF = 0x60FE, DIVU_CONSTANT = 0x80FC;
    // Two NOPs use up the 8 cycles exactly, and the dedicated core still runs a third. The
    // division in the next line also uses up its slice exactly, but no instruction follows it.
    EXPECT_EQ(M68kBench(M68000, {NOP, NOP, NOP, NOP}).execute(8), 12);
    EXPECT_EQ(M68kBench(M68000, {DIVU_CONSTANT, 1, NOP}).execute(137), 137);
    EXPECT_EQ(M68kBench(M68000, {NOP, BRA_SELF}).execute(1000), 1004);
    EXPECT_EQ(M68kBench(M68020, {NOP, NOP, NOP, NOP}).execute(4), 4);
    EXPECT_EQ(M68kBench(M68020, {NOP, BRA_SELF}).execute(1000), 1010);
    // A branch to itself gives up the time that is left, not the 30 cycles of an interrupt entered between slices.
    M68kBench owing(M68020, {NOP});
    owing.put(handler_of(28), {BRA_SELF});
    // A mask of 0 lets level 4 in before the slice, so its 30 cycles are already owed when
    // execute(5) starts. The result of 40 is those 30 and the branch's own 10.
    owing.set_reg(M68K_SR, 0x2000);
    owing.set_irq_line(4, HOLD_LINE);
    EXPECT_EQ(owing.execute(5), 30 + 10);
}

struct State {
    std::vector<std::pair<int, u32>> registers;
    std::vector<u8> data; ///< at DATA, where A0 points at first
};

struct Example {
    const char* instruction;
    Words code;
    State before, after;
    // The whole low byte of SR after the instruction; an example that says nothing expects all
    // five flags to be clear.
    u32 ccr = 0;
};

void check(Model model, const Example& example) {
    SCOPED_TRACE(example.instruction);
    M68kBench bench(model, example.code);
    // A0 is set first so that an example can replace it, while the data goes to DATA in either
    // case.
    bench.set_reg(M68K_A0, DATA);
    for (const auto& [code, value] : example.before.registers) bench.set_reg(code, value);
    bench.poke(DATA, example.before.data);
    bench.execute();
    // The PC must end right past the code, which shows how many extension words were read.
    // Examples that jump are laid out to land there too: BRA.L with 6 goes to START + 2 + 6 =
    // START + 8, just past its NOP.
    EXPECT_EQ(bench.pc(), START + 2 * example.code.size());
    for (const auto& [code, value] : example.after.registers) EXPECT_EQ(bench.reg(code), value) << "register " << code;
    EXPECT_EQ(bench.peek(DATA, example.after.data.size()), example.after.data);
    EXPECT_EQ(bench.sr() & 0xFF, example.ccr);
}

constexpr int D0 = M68K_D0, D1 = M68K_D1, D2 = M68K_D2, D3 = M68K_D3, A0 = M68K_A0, A1 = M68K_A1, SP = M68K_A7;

// clang-format off
TEST(M68k, TheDedicatedCoreRunsOpcodesBeyondTheManual) {
    // The byte of $1280 in A1 is $80, which sets N. ADDQ.B works on the whole address register,
    // taking $FFFF to $10000, and sets no flag. $49C0 extends the word $807F here, whereas a 68020
    // extends the byte.
    const Example examples[] = {
        {"move.b a1,d0", {0x1009}, {{{A1, 0x1280}}}, {{{D0, 0x80}}}, N},
        {"addq.b #1,a1", {0x5209}, {{{A1, 0xFFFF}}}, {{{A1, 0x10000}}}},
        {"moveq with bit 8", {0x7101}, {}, {{{D0, 1}}}},
        {"extb as ext.l", {0x49C0}, {{{D0, 0x807F}}}, {{{D0, 0xFFFF807F}}}, N},
        {"move.w (1,a0),d0 ignores bit 0", {0x3028, 1}, {{}, {0x12, 0x34, 0x56}}, {{{D0, 0x1234}}}},
    };
    for (const Example& example : examples) check(M68000, example);
}

// An index is cut to its size before it is scaled: the low word of $1FFFE is -2, times 8 is -16,
// and with -1 that makes DATA - 17. A memory-indirect mode reads a pointer first: 2 + 1 * 2 leads
// to DATA + 4, where $01020304 lies, and 16 is added to that.
TEST(M68020, RunsWhatItAddsToThe68000) {
    // Bit fields count from the top bit and wrap round in a register: {28:8} of $A000000B takes $B
    // and then $A. In memory the offset may be negative, and a width of 33 counts as 1, so BFFFO
    // on a zero field at -12 gives -12 + 1 = -11. The flags tell of the field before BFSET, BFCLR
    // or BFCHG changes it, but of the inserted value for BFINS.
    const Example examples[] = {
        {"move.l (1,a0),(6,a0)", {0x2168, 1, 6}, {{}, {0, 1, 2, 3, 4}}, {{}, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0}}},
        {"move.l (a0),(5,a0)", {0x2150, 5}, {{}, {1, 2, 3, 4}}, {{}, {1, 2, 3, 4, 0, 1, 2, 3, 4, 0}}},
        {"lea (-1,a0,d0.w*8),a1", {0x43F0, 0x06FF}, {{{D0, 0x1FFFE}}}, {{{A1, DATA - 17}}}},
        {"lea ([2,a0,d0.l*2],16),a1", {0x43F0, 0x0B22, 2, 16}, {{{D0, 1}}, {0, 0, 0, 0, 1, 2, 3, 4}}, {{{A1, 0x01020314}}}},
        {"lea ([DATA],d0.l*4),a1", {0x43F0, 0x0DA5, DATA}, {{{D0, 3}}, {1, 2, 3, 4}}, {{{A1, 0x01020310}}}},
        {"extb.l d0", {0x49C0}, {{{D0, 0x1280}}}, {{{D0, 0xFFFFFF80}}}, N},
        {"link.l a1,#-$10000", {0x4809, 0xFFFF, 0}, {}, {{{A1, STACK - 4}, {SP, STACK - 0x10004}}}},
        {"bra.l", {0x60FF, 0, 6, NOP}, {}, {}},
        {"trapeq.l", {0x57FB, 0, 0}, {}, {}},
        {"movem.w a1,-(a1)", {0x48A1, 0x0040}, {{{A1, DATA + 2}}}, {{{A1, DATA}}, {0x30, 0x00}}},
        {"moves.w (a0),a1", {0x0E50, 0x9000}, {{}, {0x80, 0}}, {{{A1, 0xFFFF8000}}}},
        {"movec d0,sfc", {0x4E7B, 0x0000}, {{{D0, 0xFF}}}, {{{M68K_SFC, 7}}}},
        {"movec d0,isp", {0x4E7B, 0x0804}, {{{D0, 0x1234}}}, {{{SP, 0x1234}}}},
        {"divs.w #-1,d0", {0x81FC, 0xFFFF}, {{{D0, 0x80000000}, {M68K_SR, 0x2700 | X | C}}}, {{{D0, 0x80000000}}}, X | V},
        {"movec d0,msp with m clear", {0x4E7B, 0x0803}, {{{D0, 0x1234}}}, {{{M68K_MSP, 0x1234}, {SP, STACK}}}},
        {"movec d0,cacr", {0x4E7B, 0x0002}, {{{D0, 0xFFFFFFFF}}}, {{{M68K_CACR, 0xFFFFFFFF}}}},
        {"rtd #-2", {0x4E74, 0xFFFE}, {{{SP, DATA}}, {0, 0, START >> 8, 4}}, {{{SP, DATA + 2}}}},
        {"lea ([a0],zd0,$10000),a1", {0x43F0, 0x0153, 1, 0}, {{{D0, 5}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {{{A1, 0x01030304}}}},

        {"mulu.l d2,d1:d0: Z from all 64 bits", {0x4C02, 0x0401}, {{{D0, 0x10000}, {D2, 0x10000}, {M68K_SR, 0x2700 | Z | V | C}}},
         {{{D1, 1}, {D0, 0}}}},
        {"muls.l d2,d1:d0: N from bit 63", {0x4C02, 0x0C01}, {{{D0, 0x80000000}, {D2, 2}, {M68K_SR, 0x2700 | X}}},
         {{{D1, 0xFFFFFFFF}, {D0, 0}}}, X | N},
        {"divs.l d2,d1:d0", {0x4C42, 0x0801}, {{{D0, -7}, {D2, 2}, {M68K_SR, 0x2700 | Z | V | C}}}, {{{D1, -1}, {D0, -3}}}, N},
        {"divu.l d2,d1:d0 overflows", {0x4C42, 0x0401}, {{{D1, 2}, {D0, 0}, {D2, 2}, {M68K_SR, 0x2700 | N | Z | C}}},
         {{{D1, 2}, {D0, 0}}}, N | Z | V},

        {"pack d0,d1,#0", {0x8340, 0}, {{{D0, 0x0307}, {D1, 0xAAAA}}}, {{{D1, 0xAA37}}}},
        {"pack -(a1),-(a1),#-$3030", {0x8349, 0xCFD0}, {{{A1, DATA + 3}}, {0, '3', '8'}}, {{{A1, DATA}}, {0x38}}},
        {"unpk d0,d1,#$3030", {0x8380, 0x3030}, {{{D0, 0x47}}}, {{{D1, 0x3437}}}},
        {"unpk -(a1),-(a1),#$3030", {0x8389, 0x3030}, {{{A1, DATA + 3}}, {0, 0, 0x47}}, {{{A1, DATA}}, {'4', '7'}}},

        {"tst.l a1", {0x4A89}, {{{A1, 0x80000000}, {M68K_SR, 0x2700 | V | C}}}, {}, N},
        {"cmpi.b #5,(d16,pc)", {0x0C3A, 5, DATA - START - 4}, {{}, {5}}, {}, Z},
        {"chk.l d1,d0", {0x4101}, {{{D0, 0x10000}, {D1, 0x20000}, {M68K_SR, 0x2700 | N | Z | V | C}}}, {}, N},

        {"cmp2.l: -5 in -10..10", {0x04D0, 0x1000}, {{{D1, -5}}, {0xFF, 0xFF, 0xFF, 0xF6, 0, 0, 0, 10}}, {}},
        {"cmp2.b: $80 in $10..$F0", {0x00D0, 0x1000}, {{{D1, 0x1280}}, {0x10, 0xF0}}, {}},
        {"cmp2.b: on the bound", {0x00D0, 0x1000}, {{{D1, 10}}, {0xF6, 10}}, {}, Z},
        {"cmp2.b: beyond it", {0x00D0, 0x1000}, {{{D1, 11}}, {0xF6, 10}}, {}, C},
        {"cmp2.b: all of a1", {0x00D0, 0x9000}, {{{A1, 0xFB}}, {0xF6, 10}}, {}, C},

        {"cas.w d1,d2,(a0), equal", {0x0CD0, 0x0081}, {{{D1, 0x71234}, {D2, 0x5678}}, {0x12, 0x34}}, {{}, {0x56, 0x78}}, Z},
        {"cas.w d1,d2,(a0), not", {0x0CD0, 0x0081}, {{{D1, 0x70000}}, {0x12, 0x34}}, {{{D1, 0x71234}}, {0x12, 0x34}}},
        {"cas2.w d0:d1,d2:d3,(a0):(a1), equal", {0x0CFC, 0x8080, 0x90C1},
         {{{D0, 1}, {D1, 2}, {D2, 3}, {D3, 4}, {A1, DATA + 2}}, {0, 1, 0, 2}}, {{}, {0, 3, 0, 4}}, Z},
        {"cas2.w d0:d0,d2:d3,(a0):(a1), not", {0x0CFC, 0x8080, 0x90C0},
         {{{D0, 0x70000}, {A1, DATA + 2}}, {0x80, 1, 0, 2}}, {{{D0, 0x78001}}, {0x80, 1, 0, 2}}, N},

        {"bfextu d0{28:8},d1", {0xE9C0, 0x1708}, {{{D0, 0xA000000B}}}, {{{D1, 0xBA}}}, N},
        {"bfexts d0{24:8},d1", {0xEBC0, 0x1608}, {{{D0, 0xF0}}}, {{{D1, -16}}}, N},
        {"bfffo d0{4:8},d1", {0xEDC0, 0x1108}, {{{D0, 1 << 22}}}, {{{D1, 9}}}},
        {"bfffo (a0){d2:d3},d1", {0xEDD0, 0x18A3}, {{{D2, -12}, {D3, 33}}}, {{{D1, -11}}}, Z},
        {"bfextu d0{0:d3},d1, width 0", {0xE9C0, 0x1023}, {{{D0, 0x80000001}, {D3, 0}}}, {{{D1, 0x80000001}}}, N},
        {"bfffo d0{d2:4},d1, offset 40", {0xEDC0, 0x1884}, {{{D0, 0x00800000}, {D2, 40}}}, {{{D1, 8}}}, N},
        {"bftst (a0){4:32}", {0xE8D0, 0x0100}, {{}, {0xF0, 0, 0, 0, 0x0F}}, {{}, {0xF0, 0, 0, 0, 0x0F}}, Z},
        {"bfins d1,(a0){4:32}", {0xEFD0, 0x1100}, {{{D1, 0}}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, {{}, {0xF0, 0, 0, 0, 0x0F}}, Z},
        {"bfchg d0{28:8}", {0xEAC0, 0x0708}, {{{D0, 0x30000001}}}, {{{D0, 0xC000000E}}}},
        {"bfclr (a0){6:4}", {0xECD0, 0x0184}, {{}, {0xFF, 0xFF}}, {{}, {0xFC, 0x3F}}, N},
        {"bfset (a0){4:32}", {0xEED0, 0x0100}, {{}, {0, 0, 0, 0, 1}}, {{}, {0x0F, 0xFF, 0xFF, 0xFF, 0xF1}}, Z},
        {"bfextu (a0){4:32},d1", {0xE9D0, 0x1100}, {{}, {0xF1, 0x23, 0x45, 0x67, 0x8F}}, {{{D1, 0x12345678}}}},
        {"bfins d1,(a0){d2:32}", {0xEFD0, 0x1880}, {{{A0, DATA + 1}, {D1, 0x9ABCDEF1}, {D2, -4}}, {0x50, 0, 0, 0, 0xF7}},
         {{}, {0x59, 0xAB, 0xCD, 0xEF, 0x17}}, N},
    };
    // CMP2 serves signed and unsigned bounds alike: $10 to $F0 holds $80 as an unsigned number,
    // and $F6 to 10 spans -10 to 10. DIVS.W of $80000000 by -1 has a quotient of 2^31, too large
    // for a word, so D0 stays as it was, V is set, C is cleared and X is kept.
    for (const Example& example : examples) check(M68020, example);
}
// clang-format on

TEST(M68020, MultipliesAndDividesLongsLikeWideIntegers) {
    constexpr u32 values[] = {0, 1, 2, 7, 0x10000, 0x12345678, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    M68kBench bench(M68020, {});
    // Each instruction takes D2 as its source, and D1:D0 or D0 alone as its destination.
    const auto run = [&](u16 opcode, u16 form, u32 high, u32 low, u32 source) {
        // Each opcode and form has a place of its own: the form gives 0, 4, 8 or 12, and bit 6,
        // set in the division's $4C42, adds 16. An address thus keeps the same instruction
        // throughout, whatever the core still holds of its last fetches. The low 1 of the form
        // names D1 for the high half or the remainder; D0 is the low half or the quotient.
        bench.put(START + 4 * (form >> 10) + 16 * bit(opcode, 6), {opcode, static_cast<u16>(form | 1)});
        bench.set_reg(REG_PC, START + 4 * (form >> 10) + 16 * bit(opcode, 6));
        for (const auto& [code, value] : {std::pair{D0, low}, {D1, high}, {D2, source}}) bench.set_reg(code, value);
        bench.execute();
        return std::tuple{bench.reg(D1), bench.reg(D0), (bench.sr() & V) != 0};
    };

    for (const u16 form : {0x000, 0x400, 0x800, 0xC00}) {
        const bool is_signed = form & 0x800, is_wide = form & 0x400;
        // Extends 32 bits by sign or by zeros. A wider number is first cut to 32 bits, so
        // comparing x with number(x) tells whether x fits.
        const auto number = [&](u32 value) { return is_signed ? __int128{static_cast<s32>(value)} : value; };
        for (const u32 high : values) {
            for (const u32 low : values) {
                for (const u32 source : values) {
                    SCOPED_TRACE(testing::Message() << std::hex << form << ' ' << high << ':' << low << ' ' << source);
                    const __int128 product = number(low) * number(source);
                    // The narrow form leaves D1 as it was and sets V when the product does not
                    // fit; the wide form has room for any product of two longs.
                    ASSERT_EQ(run(0x4C02, form, high, low, source),
                              std::tuple(is_wide ? u32(product >> 32) : high, u32(product),
                                         !is_wide && product != number(product)));
                    if (source == 0) continue;

                    const __int128 dividend = is_wide ? number(high) << 32 | low : number(low);
                    const __int128 quotient = dividend / number(source);
                    // An overflow leaves both registers alone and sets V: signed, $80000000 /
                    // $FFFFFFFF is 2^31, which number() turns into -2^31. Otherwise D1 gets the
                    // remainder, with the sign of the dividend, just as % gives it.
                    ASSERT_EQ(run(0x4C42, form, high, low, source),
                              quotient == number(quotient)
                                  ? std::tuple(u32(dividend % number(source)), u32(quotient), false)
                                  : std::tuple(high, low, true));
                }
            }
        }
    }
}

// The vectors have few cases in which all digits are decimal.
TEST(M68k, AddsSubtractsAndNegatesAllDecimalNumbers) {
    // Adding 100 brings a borrow back into range: -1 becomes 99 and so $99, and -100, the lowest
    // result, becomes 0. The largest sum, 199, gives $99 as well.
    const auto decimal = [](int number) { return (number + 100) % 100 / 10 * 16 + (number + 100) % 10; };
    for (const Model model : {M68000, M68020}) {
        M68kBench bench(model, {0xC101, 0x8101, 0x4800}); // ABCD D1,D0; SBCD D1,D0; NBCD D0
        for (int operands = 0; operands < 100 * 100 * 2; ++operands) {
            const int left = operands / 200, right = operands / 2 % 100, extend = operands % 2;
            const int results[] = {left + right + extend, left - right - extend, -left - extend};
            for (int which = 0; which < 3; ++which) {
                bench.set_reg(REG_PC, START + 2 * which);
                // Z is set beforehand because these instructions clear it for a result other than
                // 0 but never set it, which lets it carry over the bytes of a longer number.
                bench.set_reg(M68K_SR, 0x2700 | Z | (extend ? X : 0));
                bench.set_reg(D0, decimal(left));
                bench.set_reg(D1, decimal(right));
                bench.execute();
                const int result = results[which];
                ASSERT_EQ(bench.reg(D0), decimal(result)) << which << ": " << operands;
                // 99 + 0 + 1 is 100: D0 becomes 0, X and C are set, and Z stays.
                ASSERT_EQ(bench.sr() & (X | Z | C), (result < 0 || result > 99 ? X | C : 0) | (result % 100 ? 0 : Z));
            }
        }
    }
}

TEST(M68k, CallsKeepTheTopByteOfTheLastJump) {
    M68kBench bench(M68000, {0x4EF9, 0xAB00, START + 6, 0x6110}); // JMP, BSR
    bench.execute();
    EXPECT_EQ(bench.pc(), START + 6);
    bench.execute();
    // The machine has 16 address bits, so the jump to $AB002006 arrives at $2006, yet BSR stacks
    // the top byte along with START + 8.
    EXPECT_EQ(bench.stacked(), Words({0xAB00, START + 8}));
}

// Beyond $5000 the program comes word by word from a routine, which notes each address it is asked for.
constexpr u16 routine_code[] = {0x7005, 0x60F6}; // MOVEQ #5,D0 (the low half of an immediate); BRA.S $4FFA
std::vector<Offset> routine_reads;

u16 code16_r(Offset offset, u16) {
    routine_reads.push_back(0x5000 + 2 * offset);
    return offset < 2 ? routine_code[offset] : NOP;
}

u32 code32_r(Offset offset, u32) {
    routine_reads.push_back(0x5000 + 4 * offset);
    return offset == 0 ? routine_code[0] << 16 | routine_code[1] : NOP << 16 | NOP;
}

constexpr ReadRange16 reads16[] = {{0, 0x4FFF, HANDLER_RAM}, {0x5000, 0x50FF, code16_r}, {0x5100, 0xFFFF, HANDLER_RAM}};
constexpr ReadRange32 reads32[] = {{0, 0x4FFF, HANDLER_RAM}, {0x5000, 0x50FF, code32_r}, {0x5100, 0xFFFF, HANDLER_RAM}};

TEST(M68k, FetchesAcrossTheEdgeOfMemoryThroughTheMachinesRoutineAndBack) {
    for (const auto& [model, reads] : {std::pair{M68000, Words{0x5000, 0x5002}}, {M68020, Words{0x5000}}}) {
        SCOPED_TRACE(model.type);
        M68kBench bench(model, {}, with_maps(model.type == CPU_M68000 ? ReadMap(reads16) : reads32));
        bench.put(0x4FFA, {0x7207, 0x243C, 0x1234}); // MOVEQ #7,D1; MOVE.L #$1234xxxx,D2
        // The run starts at the MOVE, whose immediate crosses the edge: $1234 comes from RAM and
        // $7005 from the routine. BRA.S at $5002 then goes to $5004 - 10 = $4FFA, back in RAM,
        // where MOVEQ #7 is the third step.
        bench.set_reg(REG_PC, 0x4FFC);
        routine_reads.clear();
        for (int step = 0; step < 3; ++step) bench.execute();
        EXPECT_EQ(bench.reg(M68K_D2), 0x12347005u);
        EXPECT_EQ(bench.reg(M68K_D1), 7u);
        EXPECT_EQ(bench.pc(), 0x4FFCu);
        EXPECT_EQ(routine_reads, std::vector<Offset>(reads.begin(), reads.end()));
    }
}

TEST(M68k, ReadsOperandsBesideTheProgramAsTheMachineAsks) {
    const Words program = {0x103A, 0x0003, 0x1234}; // MOVE.B (3,PC),D0
    {
        // The operand is at START + 2 + 3 = $2005, and the reader answers with the low byte of
        // $2006, so a 6 in D0 shows that it was asked instead of memory, which holds $34 there.
        static constexpr M68000ProgramReaders readers = {.read_byte = [](Offset address) { return u8(address + 1); }};
        M68kBench bench(M68000, program, [](MachineDescription& machine) { machine.cpus[0].reset_param = &readers; });
        bench.execute();
        EXPECT_EQ(bench.reg(D0), 6);
    }
    M68kBench bench(M68EC020, program);
    // The copy is taken before the next line clears the operand's word in memory. With the copy as
    // opcode base, and START up to START + 6 marked as encrypted, the byte at $2005 has to come
    // from the copy: $34 and not 0.
    std::vector<u8> decrypted(memory_find_base(0, 0).begin(), memory_find_base(0, 0).begin() + 64_KiB);
    bench.put(START + 4, {0});
    memory_set_opcode_base(0, decrypted);
    memory_set_encrypted_opcode_range(0, START, START + 6);
    bench.execute();
    EXPECT_EQ(bench.reg(D0), 0x34);
}

} // namespace
