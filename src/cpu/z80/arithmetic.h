// The arithmetic unit of the Z80 and the Z180: results and flags, wherever the operands come from.
#pragma once

#include "base/tables.h"
#include "cpu/z80/bit_group.h"
#include "cpu/z80/registers.h"

#include <bit>

namespace z80 {

// The flags of a result.
inline constexpr auto flags_sz =
    tabulate<u8, 256>([](unsigned result) { return (result & (FLAG_S | FLAGS_53)) | flag_if(result == 0, FLAG_Z); });
inline constexpr auto flags_sz_bit =
    tabulate<u8, 256>([](unsigned result) { return flags_sz[result] | flag_if(result == 0, FLAG_PV); });
inline constexpr auto flags_szp = tabulate<u8, 256>(
    [](unsigned result) { return flags_sz[result] | flag_if(std::popcount(result) % 2 == 0, FLAG_PV); });
inline constexpr auto flags_inc = tabulate<u8, 256>([](unsigned result) {
    return flags_sz[result] | flag_if(result == 0x80, FLAG_PV) | flag_if((result & 0x0F) == 0x00, FLAG_H);
});
inline constexpr auto flags_dec = tabulate<u8, 256>([](unsigned result) {
    return flags_sz[result] | flag_if(result == 0x7F, FLAG_PV) | flag_if((result & 0x0F) == 0x0F, FLAG_H) | FLAG_N;
});

// The flags of a sum or a difference, by its carries: bit n of `left ^ right ^ result` is the carry into bit n.
inline constexpr auto flags_add = tabulate<u8, 512>([](unsigned carries) {
    const bool into_sign = carries & 0x080;
    const bool out_of_sign = carries & 0x100;
    return (carries & FLAG_H) | flag_if(into_sign != out_of_sign, FLAG_PV) | flag_if(out_of_sign, FLAG_C);
});
inline constexpr auto flags_sub = tabulate<u8, 512>([](unsigned borrows) { return flags_add[borrows] | FLAG_N; });

inline u8 carry(Registers& cpu) { return cpu.f() & FLAG_C; }

/// For the many instructions that set every flag but the carry.
inline void set_flags_but_carry(Registers& cpu, u8 flags) { cpu.f() = carry(cpu) | flags; }

inline u8 sum(Registers& cpu, u8 left, u8 right, u8 carry_in) {
    const unsigned result = left + right + carry_in;
    cpu.f() = flags_sz[result & 0xFF] | flags_add[left ^ right ^ result];
    return static_cast<u8>(result);
}

inline u8 difference(Registers& cpu, u8 left, u8 right, u8 borrow_in) {
    const unsigned result = (left - right - borrow_in) & 0x1FF;
    cpu.f() = flags_sz[result & 0xFF] | flags_sub[left ^ right ^ result];
    return static_cast<u8>(result);
}

// The accumulator with an operand

inline void add(Registers& cpu, u8 value) { cpu.a() = sum(cpu, cpu.a(), value, 0); }

inline void adc(Registers& cpu, u8 value) { cpu.a() = sum(cpu, cpu.a(), value, carry(cpu)); }

inline void sub(Registers& cpu, u8 value) { cpu.a() = difference(cpu, cpu.a(), value, 0); }

inline void sbc(Registers& cpu, u8 value) { cpu.a() = difference(cpu, cpu.a(), value, carry(cpu)); }

inline void bit_and(Registers& cpu, u8 value) { cpu.f() = flags_szp[cpu.a() &= value] | FLAG_H; }

inline void bit_xor(Registers& cpu, u8 value) { cpu.f() = flags_szp[cpu.a() ^= value]; }

inline void bit_or(Registers& cpu, u8 value) { cpu.f() = flags_szp[cpu.a() |= value]; }

// One operand

inline u8 inc(Registers& cpu, u8 value) {
    set_flags_but_carry(cpu, flags_inc[++value]);
    return value;
}

inline u8 dec(Registers& cpu, u8 value) {
    set_flags_but_carry(cpu, flags_dec[--value]);
    return value;
}

inline u8 neg(Registers& cpu, u8 value) { return difference(cpu, 0, value, 0); }

inline u8 cpl(Registers& cpu, u8 value) {
    const u8 result = ~value;
    cpu.f() = (cpu.f() & (FLAGS_SZP | FLAG_C)) | FLAG_H | FLAG_N | (result & FLAGS_53);
    return result;
}

inline u8 daa(Registers& cpu, u8 value) {
    const bool fix_low = (cpu.f() & FLAG_H) || (value & 0x0F) > 9;
    const bool fix_high = carry(cpu) || value > 0x99;
    const u8 correction = (fix_low ? 0x06 : 0) | (fix_high ? 0x60 : 0);
    const u8 result = (cpu.f() & FLAG_N) ? value - correction : value + correction;
    cpu.f() = flags_szp[result] | (cpu.f() & FLAG_N) | ((value ^ result) & FLAG_H) | flag_if(fix_high, FLAG_C);
    return result;
}

inline void test_bit(Registers& cpu, BitOpcode instruction, u8 value) {
    set_flags_but_carry(cpu, flags_sz_bit[value & instruction.mask()] | FLAG_H);
}

/// Every instruction of the CB group but BIT.
inline u8 change_bits(Registers& cpu, BitOpcode instruction, u8 value) {
    if (instruction.kind() != BitOpcode::SHIFT) {
        return instruction.force_bit(value);
    }
    const Shifted result = shift(instruction.shift(), value, carry(cpu));
    cpu.f() = flags_szp[result.value] | flag_if(result.carry, FLAG_C);
    return result.value;
}

// Sixteen bits, as the processor does it: two bytes in turn.

/// Every flag comes from the high byte, but Z, which looks at both.
template <auto operation> u16 chain_bytes(Registers& cpu, u16 left, u16 right) {
    const u8 low = operation(cpu, low_byte(left), low_byte(right), carry(cpu));
    const u8 high = operation(cpu, high_byte(left), high_byte(right), carry(cpu));
    if (low != 0) {
        cpu.f() &= ~FLAG_Z;
    }
    return make_word(high, low);
}

inline u16 add_words(Registers& cpu, u16 left, u16 right) {
    const unsigned result = left + right;
    const unsigned carries = (left ^ right ^ result) >> 8;
    cpu.f() = (cpu.f() & FLAGS_SZP) | (carries & FLAG_H) | (result >> 8 & FLAGS_53) | result >> 16;
    return static_cast<u16>(result);
}

inline u16 adc_words(Registers& cpu, u16 left, u16 right) { return chain_bytes<sum>(cpu, left, right); }

inline u16 sbc_words(Registers& cpu, u16 left, u16 right) { return chain_bytes<difference>(cpu, left, right); }

} // namespace z80
