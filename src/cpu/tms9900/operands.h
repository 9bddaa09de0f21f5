// The 9900 family's addressing modes and arithmetic. A byte is worked on in the high half of a word.
#pragma once

#include "cpu/tms9900/processor.h"

namespace tms99xx {

// Resolves an instruction's operand field to an address, moves the value between there and a
// 16-bit working form, and computes results along with their flags in `cpu.st`. Resolving can
// fetch a word at `pc` or increment a register, so one `Operand` has to serve both `load` and
// `store`. Bytes are loaded with a zero low half, which lets the same operations and sign tests
// serve both sizes.
enum Size { BYTE = 1, WORD = 2 };
enum AddressMode { DIRECT, INDIRECT, INDEXED, INCREMENTING };

template <Size size, class Cpu> u16 memory_address(Cpu& cpu, u32 mode, u32 number) {
    if (mode == INDEXED) {
        const u16 offset = fetch(cpu);
        spend(cpu, number ? Cost{8, 12, 1} : Cost{8, 4, 3});
        // Register 0 means no index. The sum wraps at 16 bits: 0xFFFE plus 4 gives 0x0002.
        return number ? offset + read_register(cpu, number) : offset;
    }
    const u16 address = read_register(cpu, number);
    if (mode == INCREMENTING) write_register(cpu, number, address + size);
    spend(cpu, mode == INCREMENTING ? Cost{4 + 2 * size, 12, 1} : Cost{4, 4, 0});
    return address;
}

/// Out of line, for the instructions not to grow by all the modes each.
template <Size size, auto& cpu> [[gnu::noinline, gnu::flatten]] u16 memory_address_of(u32 field) {
    return memory_address<size>(cpu, bits(field, 4, 2), bits(field, 0, 4));
}

/// From the six bits of mode and register.
template <Size size, auto& cpu> Operand general(u32 field, Role role = Role::source) {
    // Registers lie in memory: with `wp` 0x8300, register 3 is at 0x8306. The operand gets no
    // role, so map file 2 never applies to it.
    if (bits(field, 4, 2) == DIRECT) return register_address(cpu, bits(field, 0, 4));
    return {memory_address_of<size, cpu>(field), role};
}

template <Size size, class Cpu> u16 load(Cpu& cpu, Operand from) {
    return size == WORD ? cpu.read(from) : cpu.read_byte(from) << 8;
}

template <Size size, class Cpu> void store(Cpu& cpu, Operand to, u16 value) {
    size == WORD ? cpu.write(to, value) : cpu.write_byte(to, high_byte(value));
}

inline u16 against_zero(s32 value) {
    return value > 0 ? LOGICAL_GREATER | ARITHMETIC_GREATER : value < 0 ? LOGICAL_GREATER : EQUAL;
}

/// Compares a result with zero, and replaces the flags of `affected` by `flags`.
inline u16 set_flags(Registers& cpu, u16 result, u16 affected = 0, u16 flags = 0) {
    // `flags` must lie within `affected`, or an old bit would survive a result that should clear
    // it.
    cpu.st = (cpu.st & ~(COMPARISON | affected)) | against_zero(s16(result)) | flags;
    return result;
}

inline u16 add_with_carry(Registers& cpu, u32 a, u32 b, bool carry) {
    const u32 sum = a + b + carry;
    // Bits 16 and 15 of the sum, moved down four places, land on CARRY and OVERFLOWED. 0x7FFF + 1
    // overflows without a carry.
    return set_flags(cpu, sum, CARRY | OVERFLOWED, (sum >> 4 & CARRY) | (((a ^ sum) & (b ^ sum)) >> 4 & OVERFLOWED));
}

// Operations: from the destination and the source to the new destination

using Operation = u16 (*)(Registers& cpu, u16 destination, u16 source);

inline u16 add(Registers& cpu, u16 a, u16 b) { return add_with_carry(cpu, a, b, false); }
// Carry means no borrow: 5 - 3 is 5 + 0xFFFC + 1 = 0x10002. Without the cast, the high ones of the
// promoted `~b` would spoil bit 16.
inline u16 subtract(Registers& cpu, u16 a, u16 b) { return add_with_carry(cpu, a, u16(~b), true); }
inline u16 set_ones(Registers& cpu, u16 a, u16 b) { return set_flags(cpu, a | b); }
inline u16 set_zeros(Registers& cpu, u16 a, u16 b) { return set_flags(cpu, a & ~b); }
inline u16 keep_ones(Registers& cpu, u16 a, u16 b) { return set_flags(cpu, a & b); }
inline u16 toggle(Registers& cpu, u16 a, u16 b) { return set_flags(cpu, a ^ b); }
inline u16 subtract_from(Registers& cpu, u16 a, u16 b) { return subtract(cpu, b, a); }
inline u16 rotate_quietly(Registers&, u16 a, u16 places) { return std::rotr(a, places); }

inline void compare(Registers& cpu, u16 a, u16 b) {
    const u16 outcome = a == b ? EQUAL : (a > b) * LOGICAL_GREATER | (s16(a) > s16(b)) * ARITHMETIC_GREATER;
    cpu.st = (cpu.st & ~COMPARISON) | outcome;
}

// Shifts are by 1 to 16 places.

inline u16 shift_right(Registers& cpu, u32 extended, u16 places) {
    // Carry is the last bit shifted out, which needs at least one place.
    return set_flags(cpu, extended >> places, CARRY, bit(extended, places - 1) * CARRY);
}

inline u16 shift_right_logical(Registers& cpu, u16 a, u16 places) { return shift_right(cpu, a, places); }
inline u16 shift_right_arithmetic(Registers& cpu, u16 a, u16 places) { return shift_right(cpu, s16(a), places); }
// Two copies side by side turn the shift into a rotation: 0x12341234 >> 4 ends in 0x4123.
inline u16 rotate_right(Registers& cpu, u16 a, u16 places) { return shift_right(cpu, a * 0x10001u, places); }

inline u16 shift_left(Registers& cpu, u16 a, u16 places) {
    const s32 shifted = s16(a) << places;
    // Overflow records a sign change at any step, not just at the end: 0x4000 by 2 gives 0 with
    // both flags set.
    return set_flags(cpu, shifted, CARRY | OVERFLOWED,
                     bit(shifted, 16) * CARRY | (shifted != s16(shifted)) * OVERFLOWED);
}

} // namespace tms99xx
