// The V series' own instructions: single bits, decimal strings and digit rotations.
#include "cpu/i86/instructions.h"

namespace i86 {
namespace {

// Single bits

enum class BitOperation { test, clear, set, invert };

/// Bit 3 of the second opcode byte chooses an immediate bit number, and bits 2 and 1 the operation.
template <class T> void single_bit(u8 opcode) {
    // Both tables follow the order of BitOperation. Opcode 1Dh has bit 3 set and 2 in bits 2 and
    // 1: SET1 with an immediate bit number.
    constexpr Timing by_cl[] = {TEST1_CL, CLR1_CL, SET1_NOT1_CL, SET1_NOT1_CL};
    constexpr Timing by_immediate[] = {TEST1_IMMEDIATE, CLR1_IMMEDIATE, SET1_NOT1_IMMEDIATE, SET1_NOT1_IMMEDIATE};
    const bool immediate = bit(opcode, 3);
    const int operation = bits(opcode, 1, 2);

    // The operand comes first because its ModRM byte and displacement precede the immediate bit
    // number in the instruction.
    const Operand<T> operand;
    const T value = operand.get();
    // The bit number wraps at the operand's width: 9 on a byte gives 9 % 8 = 1, so the mask is
    // 02h.
    const T mask = 1 << (immediate ? fetch<u8>() : reg<u8>(CL)) % WIDTH<T>;
    charge(immediate ? by_immediate[operation] : by_cl[operation]);
    switch (BitOperation{operation}) {
    case BitOperation::test:
        // ZF is set when the bit is clear. The other three operations leave the flags alone.
        cpu.flags.set_zero(!(value & mask));
        cpu.flags.carry = cpu.flags.overflow = 0;
        break;
    case BitOperation::clear: operand.set(value & ~mask); break;
    case BitOperation::set: operand.set(value | mask); break;
    case BitOperation::invert: operand.set(value ^ mask); break;
    }
}

// Decimal digits

int read_two_digits(u32 base, u16 offset) {
    const u8 byte = read<u8>(base, offset);
    return (byte >> 4) * 10 + (byte & 0x0F);
}

/// Adds or subtracts CL digits, the lowest first. Only the comparison does not store.
void decimal_string(const char* name, bool adds, Timing timing) {
    if (cpu.override_segment != NO_OVERRIDE) remark("%06x: Warning: seg_prefix defined for %s\n", name);
    bool carry = false, all_zero = true;
    // An odd count is rounded up to whole bytes: CL = 5 takes 3. With CL = 0 nothing is read, and
    // the result is ZF set and CF clear.
    for (int i = 0; i < (reg<u8>(CL) + 1) / 2; ++i) {
        const auto source = [i] { return read_two_digits(segment_base(DS) + i, cpu.regs[SI]); };
        const auto destination = [i] { return read_two_digits(cpu.base[ES] + i, cpu.regs[DI]); };
        charge_second(timing);
        int total = adds ? source() : destination();
        total += adds ? destination() + carry : -source() - carry;
        // Adding 58 and 67 gives 125: carry, and 25 remains. Subtracting 30 from 12 gives -18:
        // borrow, and -18 + 100 = 82 remains.
        carry = adds ? total > 99 : total < 0;
        total = adds ? total % 100 : total + 100 * carry;

        const u8 result = total / 10 * 16 + total % 10;
        all_zero &= result == 0;
        // The timing also marks the comparison, so CMP4S must stay distinct from ADD4S_SUB4S.
        if (timing != CMP4S) write<u8>(cpu.base[ES] + i, cpu.regs[DI], result);
    }
    cpu.flags.carry = carry;
    cpu.flags.set_zero(all_zero);
    charge(timing);
}

/// Turns the two digits of a byte through the low digit of AL.
void rotate_digits(bool left) {
    const Operand<u8> operand;
    const u8 value = operand.get(), digit = reg<u8>(AL) & 0x0F;
    // With 5 as AL's low digit and 12h in the operand, a left turn leaves 1 in AL and 25h in the
    // operand, a right turn 2 and 51h. AL's high digit stays.
    reg<u8>(AL) = (reg<u8>(AL) & 0xF0) | (left ? value >> 4 : value & 0x0F);
    operand.set(left ? value << 4 | digit : digit << 4 | value >> 4);
    operand.charge(left ? ROL4 : ROR4);
}

void skip_unimplemented(const char* message) {
    // Steps over one operand byte, which would otherwise run as the next opcode.
    fetch<u8>();
    remark("%06x: %s\n", message);
    charge(UNTIMED);
}

void extension_group(u8) {
    const u8 opcode = fetch<u8>();
    // The lowest bit of the second opcode byte chooses between word and byte.
    if (opcode >= 0x10 && opcode <= 0x1F) return opcode & 1 ? single_bit<u16>(opcode) : single_bit<u8>(opcode);
    switch (opcode) {
    case 0x20: return decimal_string("add4s", true, ADD4S_SUB4S);
    case 0x22: return decimal_string("sub4s", false, ADD4S_SUB4S);
    case 0x26: return decimal_string("cmp4s", false, CMP4S);
    case 0x28: return rotate_digits(true);
    case 0x2A: return rotate_digits(false);
    case 0x31: return skip_unimplemented("Unimplemented bitfield INS");
    case 0x33: return skip_unimplemented("Unimplemented bitfield EXT");
    case 0x92: return charge(FLAG_OPERATION); // ends an interrupt on the chips that have their own controller
    case 0xE0: return skip_unimplemented("V33 unimplemented BRKXA (break to expansion address)");
    case 0xF0: return skip_unimplemented("V33 unimplemented RETXA (return from expansion address)");
    case 0xFF: return skip_unimplemented("unimplemented BRKEM (break to 8080 emulation mode)");
    default: remark("%06x: Unknown V20 instruction\n"); charge(UNTIMED);
    }
}

// Single bytes

void set_al_from_carry(u8) {
    reg<u8>(AL) = cpu.flags.carry ? 0xFF : 0;
    remark("%06x: Undefined opcode (SETALC)\n");
    charge(SETALC);
}

void lock_bus(u8) {
    remark("%06x: Warning - BUSLOCK\n");
    // The prefix runs as an instruction of its own, so the shadow keeps an interrupt from coming
    // between it and the instruction it locks.
    cast_shadow();
    charge(ESCAPE_LOCK);
}

// Idle loops, whose whole passes are skipped

constexpr u8 JMP_SHORT_OPCODE = 0xEB;

// Passes may be skipped only while nothing awaits attention at the instruction boundary and cycles
// are left in the slice.
bool may_idle() { return !cpu.attention && i86_ICount > 0; }

void jump_short(u8) {
    const s8 displacement = fetch<s8>();
    cpu.ip += displacement;
    charge(JMP_SHORT);
    // The displacement counts from the end of this two-byte instruction, so -2 jumps to itself.
    // The remainder keeps the slice's end where single passes would put it: at 12 cycles a pass,
    // 100 left become 4.
    if (displacement == -2 && may_idle()) i86_ICount %= cpu.cycles[JMP_SHORT].first;
}

void no_operation(u8) {
    charge(NOP);
    // Looks ahead without moving IP for a short jump by -3, which leads back to this NOP. A pass
    // then costs both instructions.
    if (may_idle() && cpu_fetch_op(physical(cpu.base[CS], cpu.ip)) == JMP_SHORT_OPCODE &&
        static_cast<s8>(cpu_fetch_arg(physical(cpu.base[CS], cpu.ip + 1))) == -3)
        i86_ICount %= cpu.cycles[NOP].first + cpu.cycles[JMP_SHORT].first;
}

} // namespace

// add_moves also enters 90h, so this must run after it, or the plain NOP would replace the one
// that skips idle loops.
void add_nec_extensions(Opcodes& map) {
    map[0x0F] = extension_group;
    map[0x90] = no_operation;
    map[0xD6] = set_al_from_carry;
    map[JMP_SHORT_OPCODE] = jump_short;
    map[0xF0] = lock_bus;
}

} // namespace i86
