// The arithmetic unit of the Game Boy's processor, which has only four of the Z80's flags, and in other places.
#pragma once

#include "cpu/z80/bit_group.h"
#include "cpu/z80/registers.h"

namespace z80gb {

using z80::MainRegisters;

constexpr u8 FLAG_C = 0x10;
constexpr u8 FLAG_H = 0x20;
constexpr u8 FLAG_N = 0x40;
constexpr u8 FLAG_Z = 0x80;
constexpr u8 ALL_FLAGS = 0xF0;

constexpr u8 zero_flag(u8 result) { return flag_if(result == 0, FLAG_Z); }

/// H and C from `left ^ right ^ result`, in which bit n is the carry into bit n.
constexpr u8 carry_flags(unsigned carries) { return (carries << 1 & FLAG_H) | (carries >> 4 & FLAG_C); }

inline bool carry(MainRegisters& cpu) { return cpu.f() & FLAG_C; }

inline u8 sum(MainRegisters& cpu, u8 left, u8 right, bool carry_in) {
    const unsigned result = left + right + carry_in;
    cpu.f() = zero_flag(result) | carry_flags(left ^ right ^ result);
    return low_byte(result);
}

inline u8 difference(MainRegisters& cpu, u8 left, u8 right, bool borrow_in) {
    const unsigned result = left - right - borrow_in;
    cpu.f() = zero_flag(result) | FLAG_N | carry_flags(left ^ right ^ result);
    return low_byte(result);
}

// The accumulator with an operand

inline void add(MainRegisters& cpu, u8 value) { cpu.a() = sum(cpu, cpu.a(), value, false); }
inline void adc(MainRegisters& cpu, u8 value) { cpu.a() = sum(cpu, cpu.a(), value, carry(cpu)); }
inline void sub(MainRegisters& cpu, u8 value) { cpu.a() = difference(cpu, cpu.a(), value, false); }
inline void sbc(MainRegisters& cpu, u8 value) { cpu.a() = difference(cpu, cpu.a(), value, carry(cpu)); }
inline void bit_and(MainRegisters& cpu, u8 value) { cpu.f() = zero_flag(cpu.a() &= value) | FLAG_H; }
inline void bit_xor(MainRegisters& cpu, u8 value) { cpu.f() = zero_flag(cpu.a() ^= value); }
inline void bit_or(MainRegisters& cpu, u8 value) { cpu.f() = zero_flag(cpu.a() |= value); }
inline void cp(MainRegisters& cpu, u8 value) { difference(cpu, cpu.a(), value, false); }

// One operand

inline u8 inc(MainRegisters& cpu, u8 value) {
    ++value;
    cpu.f() = (cpu.f() & FLAG_C) | zero_flag(value) | flag_if((value & 0x0F) == 0x00, FLAG_H);
    return value;
}

inline u8 dec(MainRegisters& cpu, u8 value) {
    --value;
    cpu.f() = (cpu.f() & FLAG_C) | zero_flag(value) | FLAG_N | flag_if((value & 0x0F) == 0x0F, FLAG_H);
    return value;
}

inline u8 cpl(MainRegisters& cpu, u8 value) {
    cpu.f() |= FLAG_N | FLAG_H;
    return ~value;
}

/// After a subtraction only the flags tell what to correct; after an addition the digits do too.
inline u8 daa(MainRegisters& cpu, u8 value) {
    const bool subtracted = cpu.f() & FLAG_N;
    const bool fix_low = (cpu.f() & FLAG_H) || (!subtracted && (value & 0x0F) > 9);
    const bool fix_high = carry(cpu) || (!subtracted && value > 0x99);
    const u8 correction = (fix_low ? 0x06 : 0) | (fix_high ? 0x60 : 0);
    const u8 result = subtracted ? value - correction : value + correction;
    cpu.f() = zero_flag(result) | (cpu.f() & FLAG_N) | flag_if(fix_high, FLAG_C);
    return result;
}

/// The one-byte rotates of the accumulator clear Z whatever the result.
template <z80::Shift kind> u8 rotate(MainRegisters& cpu, u8 value) {
    const z80::Shifted result = z80::shift(kind, value, carry(cpu));
    cpu.f() = flag_if(result.carry, FLAG_C);
    return result.value;
}

template <z80::Shift kind> u8 shift(MainRegisters& cpu, u8 value) {
    const u8 result = rotate<kind>(cpu, value);
    cpu.f() |= zero_flag(result);
    return result;
}

inline void test_bit(MainRegisters& cpu, u8 mask, u8 value) {
    cpu.f() = (cpu.f() & FLAG_C) | zero_flag(value & mask) | FLAG_H;
}

// Sixteen bits

inline void add_to_hl(MainRegisters& cpu, u16 value) {
    const unsigned result = cpu.hl + value;
    cpu.f() = (cpu.f() & FLAG_Z) | carry_flags((cpu.hl ^ value ^ result) >> 8);
    cpu.hl = static_cast<u16>(result);
}

/// The offset is signed, but the flags are those of adding it, unsigned, to the low byte: the carries into bits 4 and 8
/// of the signed sum are those.
inline u16 offset_sp(MainRegisters& cpu, u8 offset) {
    const u16 added = static_cast<s8>(offset);
    const u16 result = cpu.sp + added;
    cpu.f() = carry_flags(cpu.sp ^ added ^ result);
    return result;
}

} // namespace z80gb
