// Addition, subtraction, comparison and logic.
#include "cpu/m68000/decoder.h"
#include "cpu/m68000/operations.h"

namespace m68000 {
namespace {

/// <ea>,Dn
template <class Operation> struct ToRegister {
    template <class T, Access access> static void run(u32 opcode) {
        // Bits 11-9 number the data register, and shifting by 9 brings them down to where an
        // operand's register number lies. For ADD.W D1,D2, which is $D441, the shift leaves $6A,
        // whose low three bits are 2.
        modify<Operation, T, Access::reg>(opcode >> 9, read_source<T, access>(opcode));
    }
};

/// Dn,<ea>
template <class Operation> struct FromRegister {
    // The opcode goes to modify unshifted, so its low bits name the operand to change, while the
    // register of bits 11-9 is now the source.
    template <class T, Access access> static void run(u32 opcode) { modify<Operation, T, access>(opcode, dx(opcode)); }
};

/// #data,<ea>
template <class Operation> struct Immediate {
    // The immediate follows the opcode directly, ahead of any extension words of the destination's
    // address. As an argument it is fetched before modify begins, which keeps the program counter
    // in step: ADDI.W #1,8(A0) is the opcode, then $0001, then $0008.
    template <class T, Access access> static void run(u32 opcode) { modify<Operation, T, access>(opcode, fetch<T>()); }
};

// ADDQ and SUBQ hold their data, 1 to 8, in the opcode itself, so unlike Immediate this takes
// nothing from the instruction stream for it.
template <class Operation> struct Quick {
    template <class T, Access access> static void run(u32 opcode) {
        modify<Operation, T, access>(opcode, quick_data(opcode));
    }
};

// An address register always changes as a whole, and leaves the flags alone.

template <int direction> struct ToAddress {
    template <class T, Access access> static void run(u32 opcode) {
        // The read stands in a statement of its own so that its effect on the register comes
        // first: ADDA.W (A0)+,A0 adds to the A0 that has already been stepped. A word is
        // sign-extended, so $FFFE counts as -2.
        const u32 source = extended(read_source<T, access>(opcode));
        // The product is unsigned and wraps, so a direction of -1 subtracts: a source of 2 becomes
        // $FFFFFFFE, and adding that takes 2 away.
        ax(opcode) += direction * source;
    }
};

template <int direction> void quick_to_address(u32 opcode) {
    address_register(opcode) += direction * quick_data(opcode);
}

template <class Subtraction> struct Negate {
    template <class T, Access access> static void run(u32 opcode) {
        // One Destination serves both the read and the write. Building a second one for an operand
        // such as -(A0) would step the register twice.
        const Destination<T, access> operand(opcode);
        // Zero takes the destination's place and the operand the source's, so the flags are those
        // of a subtraction from zero: a byte of $01 becomes $FF with a borrow. SubtractExtended in
        // place of Subtract makes this NEGX.
        operand.set(Subtraction::apply(T{0}, operand.get()));
    }
};

struct Not {
    template <class T, Access access> static void run(u32 opcode) {
        // Exclusive or with all ones inverts each bit, and the flags come from Eor. The cast cuts
        // the mask to the operand's size, $FF for a byte.
        modify<Eor, T, access>(opcode, static_cast<T>(~0u));
    }
};

/// Unlike the chip, does not read the operand first.
struct Clear {
    template <class T, Access access> static void run(u32 opcode) { Destination<T, access>(opcode).set(test(T{0})); }
};

struct Test {
    // The operand is only read, which lets the forms below also give TST operands that cannot be
    // written, such as immediates and those relative to the program counter.
    template <class T, Access access> static void run(u32 opcode) { test(read_source<T, access>(opcode)); }
};

struct Compare {
    template <class T, Access access> static void run(u32 opcode) {
        const T source = read_source<T, access>(opcode);
        // T has to be named because the register is 32 bits wide and the source may be narrower.
        // The conversion drops the upper part, so CMP.B sees just $34 of a register holding
        // $12345634.
        compare<T>(dx(opcode), source);
    }
};

struct CompareAddress {
    template <class T, Access access> static void run(u32 opcode) {
        // The comparison below covers all 32 bits even for a word source, which is therefore
        // sign-extended: $FFFF equals an address register of $FFFFFFFF, not one of $0000FFFF.
        // Reading first also lets a postincrement of that same register take effect before it is
        // compared.
        const u32 source = extended(read_source<T, access>(opcode));
        compare(ax(opcode), source);
    }
};

struct CompareImmediate {
    template <class T, Access access> static void run(u32 opcode) {
        // The immediate comes before the operand's extension words. It needs its own statement
        // because C++ leaves the order of a call's arguments open, and fetching the two the other
        // way round would swap their words.
        const T source = fetch<T>();
        compare(read_source<T, access>(opcode), source);
    }
};

struct CompareMemory {
    template <class T> static void run(u32 opcode) {
        // The source must be read first, which the order of arguments in one call would not
        // guarantee. In CMPM.B (A0)+,(A0)+ the source is the byte at A0 and the destination the
        // one after it, and A0 ends up 2 higher.
        const T source = read_source<T, Access::postincrement>(opcode);
        compare(read_source<T, Access::postincrement>(opcode >> 9), source);
    }
};

template <class From, class To> void extend_sign(u32 opcode) {
    // The flags are set from the extended value at its new size, and only that much of the
    // register is replaced: EXT.W turns $12345680 into $1234FF80 and sets N.
    set_low<To>(data_register(opcode), test<To>(extended<From>(data_register(opcode))));
}

// Bit 14 tells ADD from SUB, and AND from OR.

template <template <class> class Instruction, class Own, class First, class Second>
constexpr Picker either = by_field<14, sized<Instruction<First>, Own>, sized<Instruction<Second>, Own>>;

// The operation named first belongs to a clear bit 14: $9 in the top four bits is SUB and $D is
// ADD. Swapping the two names would swap the instructions.
constexpr Picker add_sub_to_dn = either<ToRegister, Sources, Subtract, Add>;
constexpr Picker add_sub_to_ea = either<FromRegister, Destinations, Subtract, Add>;
constexpr Picker and_or_to_dn = either<ToRegister, Sources, Or, And>;
constexpr Picker and_or_to_ea = either<FromRegister, Destinations, Or, And>;

// The size is a parameter because bits 7-6 are 11 in these opcodes; bit 8 tells word from long,
// and the forms spell that out in separate rows.
template <class T>
constexpr Picker adda_suba = by_field<14, of_size<ToAddress<-1>, T, Sources>, of_size<ToAddress<+1>, T, Sources>>;

template <template <class> class Instruction>
constexpr Picker addx_subx = by_field<14, by_size<Instruction<SubtractExtended>>, by_size<Instruction<AddExtended>>>;

template <class Operation> constexpr Picker immediate = sized<Immediate<Operation>, Destinations>;

// Four pickers make by_field use two bits, 10 and 9, so their order is the encoding: an opcode
// starting with $06 has 11 there and picks Add, one starting with $02 has 01 and picks And.
constexpr Picker ori_andi_subi_addi = by_field<9, immediate<Or>, immediate<And>, immediate<Subtract>, immediate<Add>>;
constexpr Picker addq_subq = by_field<8, sized<Quick<Add>, Destinations>, sized<Quick<Subtract>, Destinations>>;
constexpr Picker addq_an = only<quick_to_address<+1>>, subq_an = only<quick_to_address<-1>>;
constexpr Picker negx_neg = by_field<10, sized<Negate<SubtractExtended>>, sized<Negate<Subtract>>>;
constexpr Picker eor = sized<FromRegister<Eor>, Destinations>;
constexpr Picker clr = sized<Clear, Destinations>, tst = sized<Test, Destinations>;
constexpr Picker cmp = sized<Compare, Sources>, cmpi = sized<CompareImmediate, Destinations>;
template <class T> constexpr Picker cmpa = of_size<CompareAddress, T, Sources>;

using namespace ea;

// clang-format off
constexpr Form forms[] = {
    {"1.01 ...0 ss......", ALL,              add_sub_to_dn,               { 4,  4,  4,  2}, { 6,  6,  6,  2}},
    {"1.01 ...0 ss......", REGISTERS,        add_sub_to_dn,               { 4,  4,  4,  2}, { 8,  6,  6,  2}},
    {"1.01 ...0 ss......", CONSTANT,         add_sub_to_dn,               { 4,  6,  4,  2}, { 6,  8,  6,  2}},
    {"1.01 ...1 ss......", MEMORY,           add_sub_to_ea,               { 8,  8,  8,  4}, {12, 12, 12,  4}},
    {"1.01 ...1 ss000...", NONE,             addx_subx<BetweenRegisters>, { 4,  4,  4,  2}, { 8,  8,  6,  2}},
    {"1.01 ...1 ss001...", NONE,             addx_subx<BetweenStrings>,   {18, 18, 18, 12}, {30, 30, 30, 12}},
    {"1.01 ...0 11......", ALL,              adda_suba<u16>,              { 4,  8,  8,  2}},
    {"1.01 ...0 11......", CONSTANT,         adda_suba<u16>,              { 4, 10,  8,  2}},
    {"1.01 ...1 11......", ALL,              adda_suba<u32>,              { 6,  6,  6,  2}, &long_times},
    {"1.01 ...1 11......", REGISTERS,        adda_suba<u32>,              { 8,  6,  6,  2}, &long_times},
    {"1.01 ...1 11......", CONSTANT,         adda_suba<u32>,              { 6,  8,  6,  2}, &long_times},

    {"0101 .... ss......", DN,               addq_subq,                   { 4,  4,  4,  2}, { 8,  8,  8,  2}},
    {"0101 .... ss......", MEMORY,           addq_subq,                   { 8,  8,  8,  4}, {12, 12, 12,  4}},
    {"0101 ...0 ss......", AN | BYTE_OF_AN,  addq_an,                     { 8,  4,  4,  2}, { 8,  8,  8,  2}},
    {"0101 ...1 ss......", AN | BYTE_OF_AN,  subq_an,                     { 8,  8,  4,  2}, { 8,  8,  8,  2}},

    {"1.00 ...0 ss......", DATA,             and_or_to_dn,                { 4,  4,  4,  2}, { 6,  6,  6,  2}},
    {"1.00 ...0 ss......", DN,               and_or_to_dn,                { 4,  4,  4,  2}, { 8,  6,  6,  2}},
    {"1.00 ...0 ss......", CONSTANT,         and_or_to_dn,                { 4,  6,  4,  2}, { 6,  8,  6,  2}},
    {"1.00 ...1 ss......", MEMORY,           and_or_to_ea,                { 8,  8,  8,  4}, {12, 12, 12,  4}},
    {"1011 ...1 ss......", DN,               eor,                         { 8,  4,  4,  2}, {12,  8,  6,  2}},
    {"1011 ...1 ss......", MEMORY,           eor,                         { 8,  8,  8,  4}, {12, 12, 12,  4}},

    {"0000 0..0 ss......", DN,               ori_andi_subi_addi,          { 8,  8,  8,  2}, {16, 16, 14,  2}},
    {"0000 0..0 ss......", MEMORY,           ori_andi_subi_addi,          {12, 12, 12,  4}, {20, 20, 20,  4}},
    {"0000 0010 ss......", DN,               immediate<And>,              { 8,  8,  8,  2}, {14, 14, 14,  2}},
    {"0000 1010 ss......", DN,               immediate<Eor>,              { 8,  8,  8,  2}, {16, 16, 14,  2}},
    {"0000 1010 ss......", MEMORY,           immediate<Eor>,              {12, 12, 12,  4}, {20, 20, 20,  4}},

    {"0100 0.00 ss......", DN,               negx_neg,                    { 4,  4,  4,  2}, { 6,  6,  6,  2}},
    {"0100 0.00 ss......", MEMORY,           negx_neg,                    { 4,  8,  8,  4}, { 6, 12, 12,  4}},
    {"0100 0110 ss......", DN,               sized<Not>,                  { 4,  4,  4,  2}, { 6,  6,  6,  2}},
    {"0100 0110 ss......", MEMORY,           sized<Not>,                  { 4,  8,  8,  4}, { 6, 12, 12,  4}},
    {"0100 0010 ss......", DN,               clr,                         { 4,  4,  4,  2}, { 6,  6,  6,  2}},
    {"0100 0010 ss......", MEMORY,           clr,                         { 4,  8,  4,  4}, { 6, 12,  4,  4}},
    {"0100 0010 ss......", INDEX,            clr,                         { 4,  8,  4,  4}, { 6, 12,  6,  4}},
    {"0100 0010 ss......", LONG_ADDRESS,     clr,                         { 4,  8,  2,  4}, { 6, 12,  4,  4}},

    {"0100 1000 10000...", NONE,             only<extend_sign<u8, u16>>,  { 4,  4,  4,  4}},
    {"0100 1000 11000...", NONE,             only<extend_sign<u16, u32>>, { 4,  4,  4,  4}},
    {"0100 1001 11000...", NONE,             only<extend_sign<u16, u32>>, { 4, NO, NO, NO}},
    {"0100 1001 11000...", NONE,             only<extend_sign<u8, u32>>,  on_68020(4)},

    {"1011 ...0 ss......", ALL | BYTE_OF_AN, cmp,                         { 4,  4,  4,  2}, { 6,  6,  6,  2}},
    {"1011 ...0 ss......", REGISTERS,        cmp,                         { 4,  4,  4,  2}, { 8,  6,  6,  2}},
    {"1011 ...0 11......", ALL,              cmpa<u16>,                   { 4,  6,  6,  4}},
    {"1011 ...1 11......", ALL,              cmpa<u32>,                   { 6,  6,  6,  4}, &long_times},
    {"1011 ...1 11......", REGISTERS,        cmpa<u32>,                   { 8,  6,  6,  4}, &long_times},
    {"1011 ...1 ss001...", NONE,             by_size<CompareMemory>,      {12, 12, 12,  9}, {20, 20, 20,  9}},
    {"0000 1100 ss......", DN,               cmpi,                        { 8,  8,  8,  2}, {14, 14, 12,  2}},
    {"0000 1100 ss......", MEMORY,           cmpi,                        { 8,  8,  8,  2}, {12, 12, 12,  2}},
    {"0000 1100 ss......", PC_RELATIVE,      cmpi,                        on_68020(2),      on_68020(2)},
    {"0100 1010 ss......", DN | MEMORY,      tst,                         { 4,  4,  4,  2}, { 4,  4,  4,  2}},
    {"0100 1010 ss......", AN,               tst,                         { 4, NO, NO,  2}, { 4, NO, NO,  2}},
    {"0100 1010 ss......", PC_RELATIVE,      tst,                         on_68020(2),      on_68020(2)},
    {"0100 1010 ss......", CONSTANT,         tst,                         on_68020(4),      on_68020(2)},
};
// clang-format on

} // namespace

// Rows are entered from top to bottom, so a narrow row must stay below the wide one it corrects:
// for ADD.L D1,D0 on the dedicated core, the 8 cycles of the REGISTERS row replace the 6 of the
// ALL row.
constinit const std::span<const Form> arithmetic_forms = forms;

} // namespace m68000
