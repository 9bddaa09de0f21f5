// Addition, subtraction and logic, each in all its forms.
#include "cpu/i86/instructions.h"

namespace i86 {
namespace {

/// Numbered as in the opcodes, except for TEST.
enum class Alu { add, bit_or, adc, sbb, bit_and, sub, bit_xor, cmp, test };

// CMP and TEST only set flags. The forms below ask this before they write a result back, and two
// of them also to choose the cost.
constexpr bool stores(Alu operation) { return operation != Alu::cmp && operation != Alu::test; }

// Callers name T because `left | right` on bytes is an int; the parameter brings it back to the
// operand's width before the flags are set from it.
template <class T> T logic(T result) {
    cpu.flags.carry = cpu.flags.overflow = cpu.flags.auxiliary = 0;
    return set_szp(result);
}

// TEST shares the default with AND, and CMP the subtraction with SUB; the difference lies only in
// whether the caller stores the result.
template <Alu operation, class T> [[gnu::always_inline]] inline T compute(T left, T right) {
    switch (operation) {
    case Alu::add: return add<T>(left, right);
    case Alu::adc: return add<T>(left, right, cpu.flags.carry);
    case Alu::sbb: return subtract<T>(left, right, cpu.flags.carry);
    case Alu::sub:
    case Alu::cmp: return subtract<T>(left, right);
    case Alu::bit_or: return logic<T>(left | right);
    case Alu::bit_xor: return logic<T>(left ^ right);
    default: return logic<T>(left & right);
    }
}

template <Alu operation, class T> void operand_with_register(u8) {
    constexpr Timing timing = stores(operation) ? ALU_WRITE_8 : operation == Alu::cmp ? ALU_READ_8 : TEST_8;
    // Must come before the charge: building it fetches the displacement and sets `ea_offset`,
    // which the charge for a memory operand depends on.
    const Operand<T> operand;
    operand.charge(sized<T>(timing));
    const T result = compute<operation>(operand.get(), operand.partner());
    if (stores(operation)) operand.set(result);
}

template <Alu operation, class T> void register_with_operand(u8) {
    const Operand<T> operand;
    // The result goes to a register, so even the operations that store cost no more than a read of
    // the operand.
    operand.charge(sized<T>(ALU_READ_8));
    const T source = operand.get();
    const T result = compute<operation>(operand.partner(), source);
    if (stores(operation)) operand.partner() = result;
}

template <Alu operation, class T> void accumulator_with_immediate(u8) {
    const T source = fetch<T>();
    const T result = compute<operation>(reg<T>(AX), source);
    if (stores(operation)) reg<T>(AX) = result;
    charge(ALU_ACCUMULATOR);
}

template <Alu operation, class T, class Immediate> void operand_with_immediate(u8 modrm) {
    const Operand<T> operand(modrm);
    operand.charge(sized<T>(stores(operation) ? ALU_IMMEDIATE_8 : CMP_IMMEDIATE_8));
    const T value = operand.get();
    // The immediate follows the displacement in the instruction, so it is fetched only after the
    // operand is built. An s8 immediate widens with its sign: with opcode 83h, F0h is used as
    // FFF0h.
    const T result = compute<operation, T>(value, fetch<Immediate>());
    if (stores(operation)) operand.set(result);
}

template <class T> void test_immediate(u8 modrm) {
    const Operand<T> operand(modrm);
    const T value = operand.get();
    // On the V series this form reads its operand, but fetches no immediate and leaves the flags
    // alone. On the other chips it is the same TEST as field 0.
    if (is_nec() && reg_field(modrm) == 1) {
        remark("%06x: Undefined opcode 0x%x 0x08\n", sizeof(T) == 1 ? 0xF6 : 0xF7);
        return charge(UNTIMED);
    }
    set_szp<T>(value & fetch<T>());
    cpu.flags.carry = cpu.flags.overflow = 0;
    // The V series keeps AF here, whereas `logic`, which serves the other forms of TEST, clears it
    // on every chip.
    if (!is_nec()) cpu.flags.auxiliary = 0;
    operand.charge(TEST_IMMEDIATE);
}

// NOT sets no flags, so it does not go through `logic`.
template <class T> void invert(u8 modrm) {
    const Operand<T> operand(modrm);
    operand.charge(NEG_NOT);
    operand.set(~operand.get());
}

/// NEG sets OF and AF as a subtraction from zero does, on the V series as well, since it is one on the chips. The
/// documented V series leaves OF and AF as they were, and so would not tell of the overflow of NEG of 80h.
template <class T> void negate(u8 modrm) {
    const Operand<T> operand(modrm);
    operand.charge(NEG_NOT);
    operand.set(subtract<T>(0, operand.get()));
}

/// INC and DEC, which keep the carry.
template <class T, int step> T count(T value) {
    const T result = value + step;
    // Going up, only 7Fh to 80h overflows, so the result is tested; going down, only 80h to 7Fh,
    // so the old value is. Words do the same at 8000h.
    cpu.flags.overflow = (step > 0 ? result : value) == TOP_BIT<T>;
    // Bit 4 changes just when the low digit carries or borrows: 0Fh to 10h differs by 1Fh, which
    // has the bit; 10h to 11h differs by 01h, which has not.
    cpu.flags.auxiliary = (value ^ result) & 0x10;
    return set_szp(result);
}

template <int step> void count_register(u8 opcode) {
    u16& target = cpu.regs[opcode & 7];
    target = count<u16, step>(target);
    charge(INC_DEC_16);
}

void count_byte_operand(u8 modrm) {
    if (reg_field(modrm) == 0) return count_operand<u8, +1>(modrm);
    // Apart from the V series, the chips take fields 2 to 7 as DEC too.
    if (reg_field(modrm) == 1 || !is_nec()) return count_operand<u8, -1>(modrm);
    // Building the operand moves IP past the displacement, so that the next instruction is found.
    Operand<u8>(modrm).get();
    remark("%06x: FE Pre with unimplemented mod\n");
    charge(UNTIMED);
}

/// INC or DEC of a byte register, which a loop counts in so often that its register is known before it runs.
template <int step, unsigned number> void count_byte_register(u8) {
    u8& target = reg<u8>(number);
    target = count<u8, step>(target);
    charge(INC_DEC_8);
}

// Only registers with field 0 or 1 get a routine of their own; memory operands and the other
// fields share count_byte_operand, which looks at the field when it runs.
constinit const OpcodeMap<Instruction> count_byte_forms = make_opcode_map([](auto modrm) -> Instruction {
    if constexpr (names_register(modrm) && reg_field(modrm) == 0)
        return count_byte_register<+1, modrm & 7>;
    else if constexpr (names_register(modrm) && reg_field(modrm) == 1)
        return count_byte_register<-1, modrm & 7>;
    else
        return count_byte_operand;
});

void count_byte(u8) {
    const u8 modrm = fetch<u8>();
    count_byte_forms[modrm](modrm);
}

template <Alu operation> void add_forms(Opcodes& map) {
    // The enumerator's value gives the opcodes: sub is 5, so its forms start at 28h. TEST would
    // start at 40h, on top of INC, and is therefore entered by hand in add_arithmetic.
    const int first = 8 * static_cast<int>(operation);
    map[first + 0] = operand_with_register<operation, u8>;
    map[first + 1] = operand_with_register<operation, u16>;
    map[first + 2] = register_with_operand<operation, u8>;
    map[first + 3] = register_with_operand<operation, u16>;
    map[first + 4] = accumulator_with_immediate<operation, u8>;
    map[first + 5] = accumulator_with_immediate<operation, u16>;
}

template <Alu... operations> void add_operations(Opcodes& map) {
    (add_forms<operations>(map), ...);
    // The position in the pack is the ModRM register field, so the operations must be passed in
    // the order of Alu: field 5 has to find sub.
    map[0x80] = map[0x82] = group<operand_with_immediate<operations, u8, u8>...>;
    map[0x81] = group<operand_with_immediate<operations, u16, u16>...>;
    map[0x83] = group<operand_with_immediate<operations, u16, s8>...>;
}

template <class T>
constexpr Instruction one_operand_group = group<test_immediate<T>, test_immediate<T>, invert<T>, negate<T>, multiply<T>,
                                                multiply<Signed<T>>, divide<T>, divide<Signed<T>>>;

} // namespace

template <class T, int step> void count_operand(u8 modrm) {
    const Operand<T> operand(modrm);
    operand.charge(sized<T>(INC_DEC_8));
    operand.set(count<T, step>(operand.get()));
}
// The template's body is in this source file, so others can link only to the word forms
// instantiated here.
template void count_operand<u16, +1>(u8);
template void count_operand<u16, -1>(u8);

void add_arithmetic(Opcodes& map) {
    add_operations<Alu::add, Alu::bit_or, Alu::adc, Alu::sbb, Alu::bit_and, Alu::sub, Alu::bit_xor, Alu::cmp>(map);
    add_for_each_register(map, 0x40, count_register<+1>);
    add_for_each_register(map, 0x48, count_register<-1>);
    map[0x84] = operand_with_register<Alu::test, u8>;
    map[0x85] = operand_with_register<Alu::test, u16>;
    map[0xA8] = accumulator_with_immediate<Alu::test, u8>;
    map[0xA9] = accumulator_with_immediate<Alu::test, u16>;
    map[0xF6] = one_operand_group<u8>;
    map[0xF7] = one_operand_group<u16>;
    map[0xFE] = count_byte;
    // Depends on the chip's traits, which must be set before the map is filled.
    if (!cpu.traits.has_80186_instructions) return;
    map[0x69] = multiply_immediate<s16>;
    map[0x6B] = multiply_immediate<s8>;
}

} // namespace i86
