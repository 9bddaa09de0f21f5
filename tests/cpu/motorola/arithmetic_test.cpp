// Motorola's 8-bit processors against plain integer arithmetic: every byte operand, every branch, and a CRC.
#include "core/cpu.h"
#include "cpu/hd6309/hd6309.h"
#include "cpu/m6800/m6800.h"
#include "cpu/m6805/m6805.h"
#include "program_bench.h"
#include "support/crc_programs.h"

namespace {

// H, N, Z, V and C as separate booleans, so the expected values can be worked out without knowing
// where a given processor keeps each bit.
struct Flags {
    bool h, n, z, v, c;
};

struct Processor {
    const char* name;
    CpuType type;
    int a, cc;        ///< register codes
    u8 immediate_row; ///< of the instructions on A

    // Builds the condition code register for one type. The 6805 layout has no place for V, so
    // whatever the model computes for it is dropped there. With all five set the result is 0x17 on
    // the 6805 and 0x2F on the others. Bits that are not named here stay zero, and left() compares
    // the whole register, so they must read back as zero too.
    u32 pack(Flags flags) const {
        if (type == CPU_M6805) return flags.h << 4 | flags.n << 2 | flags.z << 1 | flags.c;
        return flags.h << 5 | flags.n << 3 | flags.z << 2 | flags.v << 1 | flags.c;
    }
};

constexpr Processor processors[] = {
    {"m6800", CPU_M6800, M6800_A, M6800_CC, 0x80},
    {"m6805", CPU_M6805, M6805_A, M6805_CC, 0xA0},
    {"m6809", CPU_M6809, M6809_A, M6809_CC, 0x80},
};

struct Outcome {
    int a;
    Flags flags;

    // Wraps the value to a byte and takes N and Z from it. The 512 keeps the left side of %
    // positive, as C++ would otherwise give a negative remainder: 0 - 255 - 1 = -256 becomes 256
    // and then 0.
    int result(int value) {
        const int byte = (value + 512) % 256;
        flags.n = byte >= 128;
        flags.z = byte == 0;
        return byte;
    }
    // Clears V but leaves C as it came in, which the callers rely on.
    int logic(int value) {
        flags.v = false;
        return result(value);
    }
    // Takes V from the signed reading and the byte from the unsigned one, without touching C.
    // Incrementing 127 gives 128 in both readings, which sets V and N.
    int count(int unsigned_value, int signed_value) {
        flags.v = signed_value < -128 || signed_value > 127;
        return result(unsigned_value);
    }
    // Sets C for a carry or a borrow alike, since both leave the range 0 to 255. For 128 - 1 the
    // unsigned value is 127 and the signed one is -129, so C is clear and V is set.
    int arithmetic(int unsigned_value, int signed_value) {
        flags.c = unsigned_value < 0 || unsigned_value > 255;
        return count(unsigned_value, signed_value);
    }
};

int as_signed(int byte) { return byte < 128 ? byte : byte - 256; }

// Models one instruction on A and a byte, chosen by the low digit of its opcode. Cases that do not
// assign out.a only change flags, and H keeps its incoming value except after an addition.
Outcome expected_of_two(int column, int a, int m, Flags flags) {
    Outcome out{a, flags};
    // Only columns 2 and 9 take the carry in, so the plain forms can share their formulas with c
    // as zero.
    const int c = column == 0x2 || column == 0x9 ? flags.c : 0;
    switch (column) {
    case 0x0:
    case 0x2: out.a = out.arithmetic(a - m - c, as_signed(a) - as_signed(m) - c); break;
    case 0x1: out.arithmetic(a - m, as_signed(a) - as_signed(m)); break;
    case 0x4: out.a = out.logic(a & m); break;
    case 0x5: out.logic(a & m); break;
    case 0x6: out.a = out.logic(m); break;
    case 0x8: out.a = out.logic(a ^ m); break;
    case 0xA: out.a = out.logic(a | m); break;
    // Columns 9 and B. H is the carry out of the low digit: 0x0F + 0x01 gives 16, which is above
    // 15.
    default: out.a = out.arithmetic(a + m + c, as_signed(a) + as_signed(m) + c); out.flags.h = a % 16 + m % 16 + c > 15;
    }
    return out;
}

Outcome expected_of_one(CpuType type, int column, int a, Flags flags) {
    Outcome out{a, flags};
    // Shifts right with top as the value of the incoming bit 7, and the bit that falls out becomes
    // C. V must come last, because on the 6800 it is N differing from C. The other types keep the
    // old V.
    const auto halve = [&](int top) {
        out.a = out.result(a / 2 + top);
        out.flags.c = a % 2;
        if (type == CPU_M6800) out.flags.v = out.flags.n != out.flags.c;
    };
    switch (column) {
    case 0x0: out.a = out.arithmetic(-a, -as_signed(a)); break;
    case 0x3: out.a = out.logic(255 - a); break;
    case 0x4: halve(0); break;
    // flags is the untouched parameter, so this is the carry from before the instruction, not the
    // one that halve() stores in out.flags.
    case 0x6: halve(128 * flags.c); break;
    case 0x7: halve(a < 128 ? 0 : 128); break;
    case 0x8: out.a = out.arithmetic(2 * a, 2 * as_signed(a)); break;
    case 0x9: out.a = out.arithmetic(2 * a + flags.c, 2 * as_signed(a) + flags.c); break;
    case 0xA: out.a = out.count(a - 1, as_signed(a) - 1); break;
    case 0xC: out.a = out.count(a + 1, as_signed(a) + 1); break;
    case 0xD: out.logic(a); break;
    default: out.a = out.logic(0);
    }
    // These corrections follow the switch because logic() leaves C alone. Complementing sets it on
    // every type. Testing clears it on the 6800 only, and clearing a byte does so on the 6800 and
    // 6809, while the 6805 keeps it.
    if (column == 0x3) out.flags.c = true;
    if ((column == 0xD && type == CPU_M6800) || (column == 0xF && type != CPU_M6805)) out.flags.c = false;
    return out;
}

class Arithmetic : public testing::TestWithParam<Processor> {
protected:
    // Members are initialised in this order, and core and bench both read processor, so it has to
    // stay first.
    const Processor& processor = GetParam();
    const CpuCoreInterface& core = get_cpu_interface(processor.type);
    ProgramBench bench{processor.type, {}};
    const CpuScope scope{0};

    // Sets every input afresh, so the same poked bytes can be run again and again. The tests count
    // on the default budget of one cycle to run exactly one instruction.
    void run(int a, Flags flags, int cycles = 1) const {
        core.set_reg(REG_PC, START);
        core.set_reg(processor.a, a);
        core.set_reg(processor.cc, processor.pack(flags));
        core.execute(cycles);
    }

    bool left(Outcome outcome) const {
        return core.get_reg(processor.a) == static_cast<u32>(outcome.a) &&
               core.get_reg(processor.cc) == processor.pack(outcome.flags);
    }
};

// Both extremes are needed to tell a flag that is kept from one that is set or cleared, and they
// also supply both values of the carry in.
constexpr Flags all_clear_and_all_set[] = {{}, {true, true, true, true, true}};

TEST_P(Arithmetic, OnTwoBytes) {
    // A column added here needs its own case in expected_of_two(), whose default treats anything
    // else as an addition.
    for (const int column : {0x0, 0x1, 0x2, 0x4, 0x5, 0x6, 0x8, 0x9, 0xA, 0xB}) {
        for (int m = 0; m < 256; ++m) {
            bench.poke(START, {low_byte(processor.immediate_row + column), low_byte(m)});
            for (int a = 0; a < 256; ++a) {
                for (const Flags flags : all_clear_and_all_set) {
                    run(a, flags);
                    ASSERT_TRUE(left(expected_of_two(column, a, m, flags))) << column << ": " << a << ", " << m;
                }
            }
        }
    }
}

TEST_P(Arithmetic, OnOneByte) {
    for (const int column : {0x0, 0x3, 0x4, 0x6, 0x7, 0x8, 0x9, 0xA, 0xC, 0xD, 0xF}) {
        // Row 4 holds the one-byte operations on A for all three types, so immediate_row plays no
        // part.
        bench.poke(START, {low_byte(0x40 + column)});
        for (int a = 0; a < 256; ++a) {
            for (const Flags flags : all_clear_and_all_set) {
                run(a, flags);
                ASSERT_TRUE(left(expected_of_one(processor.type, column, a, flags))) << column << ": " << a;
            }
        }
    }
}

std::vector<std::pair<char, u8>> bus_log;
// Stands for the memory cell behind the handlers. It and the log are shared by all cases, so each
// case resets both before it runs.
u8 held_byte = 0;

u8 logged_r(Offset) {
    bus_log.emplace_back('r', held_byte);
    return held_byte;
}

void logged_w(Offset, u8 data) {
    bus_log.emplace_back('w', data);
    held_byte = data;
}

// Lies below 256, so the 6805 can reach it with a single address byte. The others get two bytes,
// high byte first.
constexpr u16 OPERAND = 0x30;
constexpr ReadRange8 logged_read_map[] = {
    {0, OPERAND - 1, HANDLER_RAM}, {OPERAND, OPERAND, logged_r}, {OPERAND + 1, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 logged_write_map[] = {
    {0, OPERAND - 1, HANDLER_RAM}, {OPERAND, OPERAND, logged_w}, {OPERAND + 1, 0xFFFF, HANDLER_RAM}};

/// The same operations on a byte in memory, in RAM and behind a handler, which sees each access. Only TST writes
/// nothing, and only the 6809 reads the byte that it clears.
TEST(ArithmeticInMemory, OnOneByte) {
    for (const Processor& processor : processors) {
        const bool m6805 = processor.type == CPU_M6805;
        const std::vector<u8> address = m6805 ? std::vector<u8>{OPERAND} : std::vector<u8>{0, OPERAND};
        for (const bool through_handler : {false, true}) {
            ProgramBench bench(processor.type, {},
                               through_handler ? with_maps(logged_read_map, logged_write_map) : BenchMachine::Setup{});
            for (const int column : {0x0, 0x3, 0x4, 0x6, 0x7, 0x8, 0x9, 0xA, 0xC, 0xD, 0xF}) {
                bench.poke(START, {low_byte((m6805 ? 0x30 : 0x70) + column)});
                bench.poke(START + 1, address);
                for (int a = 0; a < 256; ++a) {
                    for (const Flags flags : all_clear_and_all_set) {
                        SCOPED_TRACE(testing::Message() << processor.name << (through_handler ? " by handler " : " ")
                                                        << column << ": " << a << ", " << flags.c);
                        if (!through_handler) bench.poke(OPERAND, {low_byte(a)});
                        held_byte = low_byte(a);
                        bench.set_reg(REG_PC, START);
                        bench.set_reg(processor.cc, processor.pack(flags));
                        // Cleared just before execution, so that nothing done during setup can
                        // appear among the accesses compared below.
                        bus_log.clear();
                        bench.execute();

                        const Outcome expected = expected_of_one(processor.type, column, a, flags);
                        ASSERT_EQ(bench.reg(processor.cc), processor.pack(expected.flags));
                        ASSERT_EQ(through_handler ? held_byte : bench.peek(OPERAND), expected.a);
                        if (!through_handler) continue;
                        // The order counts as well as the values: one read of the old byte, then
                        // one write of the result.
                        std::vector<std::pair<char, u8>> accesses;
                        if (column != 0xF || processor.type == CPU_M6809) accesses.emplace_back('r', a);
                        if (column != 0xD) accesses.emplace_back('w', expected.a);
                        ASSERT_EQ(bus_log, accesses);
                    }
                }
            }
        }
    }
}

/// The 6805 has neither DAA nor V.
class ArithmeticWithOverflow : public Arithmetic {};

TEST_P(ArithmeticWithOverflow, AddsDecimals) {
    // Puts one decimal digit in each half of the byte: 47 becomes 0x47.
    const auto packed = [](int number) { return low_byte(number / 10 * 16 + number % 10); };
    for (int m = 0; m < 100; ++m) {
        bench.poke(START, {0x89, packed(m), 0x19}); // ADCA #m; DAA
        for (int a = 0; a < 100; ++a) {
            for (const Flags flags : all_clear_and_all_set) {
                // Each of the two instructions takes two cycles, so four cover both. For 58 + 67
                // with carry, the sum of 126 must leave 0x26 in A and C set.
                run(packed(a), flags, 4);
                const int sum = a + m + flags.c;
                ASSERT_EQ(core.get_reg(processor.a), packed(sum % 100)) << a << " + " << m;
                ASSERT_EQ(bit(core.get_reg(processor.cc), 0), sum > 99) << a << " + " << m;
            }
        }
    }
}

TEST_P(ArithmeticWithOverflow, BranchesOnAComparison) {
    for (const int a : {0, 1, 127, 128, 255}) {
        for (const int m : {0, 1, 127, 128, 255}) {
            const int difference = as_signed(a) - as_signed(m);
            // One entry for each pair of branch opcodes, in opcode order, true when the even one
            // is taken. The sign entry uses the wrapped byte but the last two use the true signed
            // difference. For 127 against 128 that is 127 + 128 = 255, so the result looks
            // negative, overflows, and still counts as greater.
            const bool even_conditions[] = {true,
                                            a > m,
                                            a >= m,
                                            a != m,
                                            difference == static_cast<s8>(difference),
                                            low_byte(a - m) < 128,
                                            difference >= 0,
                                            difference > 0};
            for (int condition = 0; condition < 16; ++condition) {
                bench.poke(START, {0x81, low_byte(m), low_byte(0x20 + condition), 0xF0}); // CMPA #m; Bcc *-14
                // The comparison uses two cycles, and the third starts the branch.
                run(a, {}, 3);
                // The odd opcode of a pair is the opposite of the even one. Condition 7 is thus
                // taken when a != m is false. The offset 0xF0 is -16 from START + 4, hence START -
                // 12.
                const bool taken = even_conditions[condition / 2] != bit(condition, 0);
                EXPECT_EQ(bench.pc(), taken ? START - 12u : START + 4u) << condition << ": " << a << ", " << m;
            }
        }
    }
}

std::string name_of(const testing::TestParamInfo<Processor>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(, Arithmetic, testing::ValuesIn(processors), name_of);
// Picks the 6800 and 6809 by index, so reordering the table changes which types run here.
INSTANTIATE_TEST_SUITE_P(, ArithmeticWithOverflow, testing::Values(processors[0], processors[2]), name_of);

constexpr u32 CHECK_VALUE = 0xCBF43926;

TEST(MotorolaCrc, IsRightOnEveryType) {
    for (const CpuType type :
         {CPU_M6809, CPU_HD6309, CPU_M6805, CPU_M6800, CPU_M6803, CPU_M6808, CPU_HD63701, CPU_NSC8105}) {
        BenchMachine bench(type);
        if (!load_crc_program(bench)) GTEST_SKIP() << "crasm is not installed";
        EXPECT_EQ(run_crc_pass(bench).crc, CHECK_VALUE) << cputype_name(type);
    }
}

// Builds a new bench for each pass, so the cycle counts compared below do not depend on an earlier
// run. The mode is set before the pass starts and so covers all of it.
CrcPass crc_pass(CpuType type, u8 mode = 0) {
    BenchMachine bench(type);
    load_crc_program(bench);
    bench.set_reg(HD6309_MD, mode);
    return run_crc_pass(bench);
}

TEST(MotorolaCrc, TakesAnHD6309AsLongAsA6809UnlessItIsNative) {
    EXPECT_EQ(crc_pass(CPU_HD6309).cycles, crc_pass(CPU_M6809).cycles);
    const CrcPass native = crc_pass(CPU_HD6309, HD6309_MD_NATIVE);
    // Checking the CRC as well shows that the lower cycle count does not come from work left
    // undone.
    EXPECT_EQ(native.crc, CHECK_VALUE);
    EXPECT_LT(native.cycles, crc_pass(CPU_M6809).cycles);
}

TEST(MotorolaCrc, TakesAnNsc8105AsLongAsA6800) { EXPECT_EQ(crc_pass(CPU_NSC8105).cycles, crc_pass(CPU_M6800).cycles); }

} // namespace
