// The instructions of the 8080 and 8085A. Their operands, and most that only move data, are the Z80's.
#pragma once

#include "cpu/i8085/context.h"
#include "cpu/z80/operands.h"

#include <algorithm>
#include <utility>

namespace i8085 {

using namespace z80::addressing;

inline void charge(int cycles) { i8085_ICount -= cycles; }

// Flags
//
// They are the chip's, which programs test for: P is parity alone and never an overflow; H after a subtraction is the
// carry of adding the complement, and after DCR the lack of a borrow; DAD, the rotates, STC and CMC change only C
// (and N, which no instruction asks for), CMA changes no flag but N, and DAA always adds, since the chip has no flag
// to tell it that a subtraction came before.

inline constexpr auto ZSP = [] {
    std::array<u8, 256> flags{};
    for (unsigned value = 0; value < 256; ++value) {
        flags[value] = (value & FLAG_S) | flag_if(value == 0, FLAG_Z) | flag_if(std::popcount(value) % 2 == 0, FLAG_P);
    }
    return flags;
}();

inline bool carry(Context& cpu) { return cpu.f() & FLAG_C; }

inline void set_carry(Context& cpu, bool on) { cpu.f() = (cpu.f() & ~(FLAG_N | FLAG_C)) | flag_if(on, FLAG_C); }

inline u8 sum(Context& cpu, u8 value, bool carry_in) {
    const unsigned result = cpu.a() + value + carry_in;
    cpu.f() = ZSP[low_byte(result)] | ((cpu.a() ^ value ^ result) & FLAG_H) | result >> 8;
    return result;
}

/// Adds the complement. C is turned into a borrow, but H is not.
inline u8 difference(Context& cpu, u8 value, bool borrow) {
    const u8 result = sum(cpu, ~value, !borrow);
    cpu.f() ^= FLAG_N | FLAG_C;
    return result;
}

// Operations on the accumulator

inline void add(Context& cpu, u8 value) { cpu.a() = sum(cpu, value, false); }
inline void adc(Context& cpu, u8 value) { cpu.a() = sum(cpu, value, carry(cpu)); }
inline void sub(Context& cpu, u8 value) { cpu.a() = difference(cpu, value, false); }
inline void sbb(Context& cpu, u8 value) { cpu.a() = difference(cpu, value, carry(cpu)); }
inline void cmp(Context& cpu, u8 value) { difference(cpu, value, false); }
inline void xra(Context& cpu, u8 value) { cpu.f() = ZSP[cpu.a() ^= value]; }
inline void ora(Context& cpu, u8 value) { cpu.f() = ZSP[cpu.a() |= value]; }

inline void ana(Context& cpu, u8 value) {
    const u8 half_carry = flag_if(cpu.is_8085 || bit(cpu.a() | value, 3), FLAG_H);
    cpu.f() = ZSP[cpu.a() &= value] | half_carry;
}

inline void rotate(Context& cpu, u8 result, bool carry_out) {
    cpu.a() = result;
    set_carry(cpu, carry_out);
}

inline void rlc(Context& cpu) { rotate(cpu, std::rotl(cpu.a(), 1), bit(cpu.a(), 7)); }
inline void rrc(Context& cpu) { rotate(cpu, std::rotr(cpu.a(), 1), bit(cpu.a(), 0)); }
inline void ral(Context& cpu) { rotate(cpu, cpu.a() << 1 | carry(cpu), bit(cpu.a(), 7)); }
inline void rar(Context& cpu) { rotate(cpu, cpu.a() >> 1 | carry(cpu) << 7, bit(cpu.a(), 0)); }
inline void stc(Context& cpu) { set_carry(cpu, true); }
inline void cmc(Context& cpu) { set_carry(cpu, !carry(cpu)); }

inline void cma(Context& cpu) {
    cpu.a() = ~cpu.a();
    cpu.f() |= FLAG_N;
}

inline void daa(Context& cpu) {
    const bool low_digit = (cpu.f() & FLAG_H) || (cpu.a() & 0x0F) > 9;
    const bool high_digit = carry(cpu) || cpu.a() > 0x99;
    const u8 kept = cpu.f() & FLAG_N;
    add(cpu, (high_digit ? 0x60 : 0) | (low_digit ? 0x06 : 0));
    cpu.f() |= kept | flag_if(high_digit, FLAG_C) | (cpu.a() & (FLAG_5 | FLAG_X));
}

// Counting, and 16-bit arithmetic

inline u8 inr(Context& cpu, u8 value) {
    ++value;
    cpu.f() = (cpu.f() & FLAG_C) | ZSP[value] | flag_if((value & 0x0F) == 0, FLAG_H);
    return value;
}

inline u8 dcr(Context& cpu, u8 value) {
    --value;
    cpu.f() = (cpu.f() & FLAG_C) | ZSP[value] | flag_if((value & 0x0F) != 0x0F, FLAG_H) | FLAG_N;
    return value;
}

inline u16 inx(Context& cpu, u16 value) {
    set_bits(cpu.f(), FLAG_X, low_byte(value) == 0xFF);
    return value + 1;
}

inline u16 dcx(Context& cpu, u16 value) {
    set_bits(cpu.f(), FLAG_X, low_byte(value) == 0);
    return value - 1;
}

inline void dad(Context& cpu, u16 value) {
    set_bits(cpu.f(), FLAG_C, cpu.hl + value > 0xFFFF);
    cpu.hl += value;
}

// The stack and the ports

inline void push_high_first(Context& cpu, u16 value) {
    cpu.write(--cpu.sp, high_byte(value));
    cpu.write(--cpu.sp, low_byte(value));
}

template <class Pair> void push_pair(Context& cpu) { push_high_first(cpu, Pair::of(cpu)); }

/// The 8080 stores fixed values in the three bits that hold no flag.
inline void push_psw(Context& cpu) {
    push_high_first(cpu, cpu.is_8085 ? cpu.af : (cpu.af & ~(FLAG_5 | FLAG_X)) | FLAG_N);
}

inline void xthl(Context& cpu) {
    const u16 top = pop_word(cpu);
    push_high_first(cpu, std::exchange(cpu.hl, top));
}

inline void xchg(Context& cpu) { std::swap(cpu.de, cpu.hl); }
inline void in(Context& cpu) { cpu.a() = cpu_readport16(fetch_byte(cpu)); }
inline void out(Context& cpu) { cpu_writeport16(fetch_byte(cpu), cpu.a()); }

// Jumps, calls and returns

inline void continue_at(Context& cpu, u16 address) {
    cpu.pc = address;
    cpu_change_pc(address);
}

inline void call_address(Context& cpu, u16 address) {
    push_high_first(cpu, cpu.pc);
    continue_at(cpu, address);
}

inline void jmp(Context& cpu) { continue_at(cpu, fetch_word(cpu)); }
inline void pchl(Context& cpu) { continue_at(cpu, cpu.hl); }
inline void call(Context& cpu) { call_address(cpu, fetch_word(cpu)); }
inline void ret(Context& cpu) { continue_at(cpu, pop_word(cpu)); }
template <u16 address> void rst(Context& cpu) { call_address(cpu, address); }

template <auto instruction, u8 flag, bool wanted, int taken_cycles, int operand_bytes> void only_if(Context& cpu) {
    if (((cpu.f() & flag) != 0) == wanted) {
        charge(taken_cycles);
        instruction(cpu);
    } else {
        cpu.pc += operand_bytes;
    }
}

template <u8 flag, bool wanted> constexpr auto jump_if = only_if<jmp, flag, wanted, 3, 2>;
template <u8 flag, bool wanted> constexpr auto call_if = only_if<call, flag, wanted, 6, 2>;
template <u8 flag, bool wanted> constexpr auto ret_if = only_if<ret, flag, wanted, 6, 0>;

inline void di(Context& cpu) { cpu.im &= ~IEN; }

/// Runs again in every slice until an interrupt comes. After EI one may be waiting already.
inline void hlt(Context& cpu) {
    --cpu.pc;
    cpu.halt = 1;
    if (!cpu.can_accept_request()) i8085_ICount = std::min(i8085_ICount, 0);
}

// The undocumented instructions of the 8085A

/// HL less BC. H and bit 2 are the half borrow and the overflow of the high byte.
inline void dsub(Context& cpu) {
    const unsigned result = cpu.hl - cpu.bc;
    const bool overflow = bit((cpu.hl ^ cpu.bc) & (cpu.hl ^ result), 15);
    cpu.f() = (high_byte(result) & FLAG_S) | flag_if(result == 0, FLAG_Z) | flag_if(overflow, FLAG_P) |
              (high_byte(cpu.hl ^ cpu.bc ^ result) & FLAG_H) | FLAG_N | flag_if(cpu.hl < cpu.bc, FLAG_C);
    cpu.hl = result;
}

inline void arhl(Context& cpu) {
    set_bits(cpu.f(), FLAG_C, bit(cpu.hl, 0));
    cpu.hl >>= 1;
}

inline void rdel(Context& cpu) {
    set_bits(cpu.f(), FLAG_C, bit(cpu.de, 15));
    cpu.de = std::rotl(cpu.de, 1);
    set_bits(cpu.f(), FLAG_P, bit(cpu.de, 15) != carry(cpu));
}

template <class Pair> void offset_into_de(Context& cpu) { cpu.de = Pair::of(cpu) + fetch_byte(cpu); }

inline constexpr auto rstv = only_if<rst<0x40>, FLAG_P, true, 6, 0>;

/// An opcode that means one thing to the 8080 and another to the 8085A, each at its own cost.
template <void (*of_8080)(Context&), int cycles_8080, void (*of_8085)(Context&), int cycles_8085>
void either(Context& cpu) {
    charge(cpu.is_8085 ? cycles_8085 : cycles_8080);
    (cpu.is_8085 ? of_8085 : of_8080)(cpu);
}

} // namespace i8085
