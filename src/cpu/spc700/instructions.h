// The operations and instructions of the SPC700. Where there are two operands, the source's bytes come first.
#pragma once

#include "cpu/spc700/operands.h"

#include <algorithm>

namespace spc700 {

/// The vector of TCALL 0 and of BRK. Those of the other fifteen lie below it.
constexpr u16 FIRST_CALL_VECTOR = 0xFFDE;

// Operations
//
// The flags are the chip's, as its test vectors give them: ADC and SBC between two operands in memory set H as into A
// does; after a subtraction H and C are set when nothing was borrowed, and DAS corrects for the clear ones; ADDW and
// SUBW take H from bit 11; TSET1 and TCLR1 set N and Z as a comparison of A with the byte; MUL sets them from Y alone;
// DIV sets V and H by comparing Y with X.

template <class T = u8> T set_nz(u32 result) {
    const auto value = static_cast<T>(result);
    cpu.nz = static_cast<std::make_signed_t<T>>(value);
    return value;
}

/// H is the carry into the top digit.
template <class T> T add(T left, T right, bool carry_in) {
    constexpr int width = 8 * sizeof(T);
    const int sum = left + right + carry_in;
    cpu.carry = bit(sum, width);
    cpu.half_carry = bit(left ^ right ^ sum, width - 4);
    cpu.overflow = bit((left ^ sum) & (right ^ sum), width - 1);
    return set_nz<T>(sum);
}

template <class T> void compare_values(T left, T right) {
    cpu.carry = left >= right;
    set_nz<T>(left - right);
}

inline u8 adc(u8 left, u8 right) { return add(left, right, cpu.carry); }
inline u8 sbc(u8 left, u8 right) { return adc(left, ~right); }
inline u8 bit_or(u8 left, u8 right) { return set_nz(left | right); }
inline u8 bit_and(u8 left, u8 right) { return set_nz(left & right); }
inline u8 bit_xor(u8 left, u8 right) { return set_nz(left ^ right); }

inline u8 shifted(u32 result, bool carry_out) {
    cpu.carry = carry_out;
    return set_nz(result);
}

inline u8 asl(u8 value) { return shifted(value << 1, bit(value, 7)); }
inline u8 rol(u8 value) { return shifted(value << 1 | cpu.carry, bit(value, 7)); }
inline u8 lsr(u8 value) { return shifted(value >> 1, bit(value, 0)); }
inline u8 ror(u8 value) { return shifted(value >> 1 | cpu.carry << 7, bit(value, 0)); }
inline u8 inc(u8 value) { return set_nz(value + 1); }
inline u8 dec(u8 value) { return set_nz(value - 1); }
inline u8 xcn(u8 value) { return set_nz(std::rotl(value, 4)); }

constexpr u8 decimal_correction(u8 value, bool carried, bool half_carried) {
    return (carried || value > 0x99 ? 0x60 : 0) | (half_carried || (value & 0x0F) > 9 ? 0x06 : 0);
}

inline u8 daa(u8 value) {
    const u8 correction = decimal_correction(value, cpu.carry, cpu.half_carry);
    cpu.carry = correction >= 0x60;
    return set_nz(value + correction);
}

/// After a subtraction C and H are clear for a borrow.
inline u8 das(u8 value) {
    const u8 correction = decimal_correction(value, !cpu.carry, !cpu.half_carry);
    cpu.carry = correction < 0x60;
    return set_nz(value - correction);
}

inline u8 tset1(u8 value) {
    set_nz(cpu.a - value);
    return value | cpu.a;
}

inline u8 tclr1(u8 value) {
    set_nz(cpu.a - value);
    return value & ~cpu.a;
}

// Bytes

template <class To, class From> void load() { To::place() = set_nz(From::place()); }

template <class To, class From> void move() {
    const u8 value = From::place();
    To::place() = value;
}

template <auto operation, class To, class From> void combine() {
    const u8 value = From::place();
    update<operation>(To::place(), value);
}

template <class Left, class Right> void compare() {
    const u8 value = Right::place();
    compare_values<u8>(Left::place(), value);
}

template <auto operation, class Operand> void modify() { update<operation>(Operand::place()); }

template <class Operand> void push_register() { push(Operand::place()); }
template <class Operand> void pop_register() { Operand::place() = pop(); }

// Words

inline u16 ya() { return make_word(cpu.y, cpu.a); }

inline void set_ya(u16 value) {
    cpu.y = high_byte(value);
    cpu.a = low_byte(value);
}

inline auto word_operand() { return direct_word(fetch_byte()); }

inline void load_ya() { set_ya(set_nz<u16>(word_operand())); }
inline void store_ya() { word_operand() = ya(); }
inline void addw() { set_ya(add<u16>(ya(), word_operand(), false)); }
inline void subw() { set_ya(add<u16>(ya(), ~word_operand(), true)); }
inline void cmpw() { compare_values<u16>(ya(), word_operand()); }

template <int amount> void step_word() {
    const auto word = word_operand();
    word = set_nz<u16>(word + amount);
}

inline void multiply() {
    set_ya(cpu.y * cpu.a);
    set_nz(cpu.y);
}

/// V and H come from comparing Y and X before the division, so V is set for a quotient above 255.
inline void divide() {
    cpu.overflow = cpu.y >= cpu.x;
    cpu.half_carry = (cpu.y & 0x0F) >= (cpu.x & 0x0F);
    set_ya(cpu.x == 0 ? 0xFFFF : make_word(ya() % cpu.x, ya() / cpu.x));
    set_nz(cpu.a);
}

// Bits and flags

inline void write_bit(auto byte, u8 mask, bool on) { byte = on ? byte | mask : byte & ~mask; }

template <int position, bool on> void force_bit() { write_bit(Direct::place(), 1 << position, on); }

// These two read memory only if it can change C.
template <bool wanted> void or1() {
    const MemoryBit operand;
    cpu.carry = cpu.carry || operand.is_set() == wanted;
}

template <bool wanted> void and1() {
    const MemoryBit operand;
    cpu.carry = cpu.carry && operand.is_set() == wanted;
}

inline void eor1() { cpu.carry ^= MemoryBit().is_set(); }
inline void load_carry() { cpu.carry = MemoryBit().is_set(); }

inline void store_carry() {
    const MemoryBit operand;
    write_bit(operand.byte(), operand.mask(), cpu.carry);
}

inline void not1() {
    const MemoryBit operand;
    operand.byte() = operand.byte() ^ operand.mask();
}

template <bool on> void set_carry() { cpu.carry = on; }
template <bool on> void enable_interrupts() { cpu.interrupts_enabled = on; }
template <int page> void select_page() {
    cpu.direct_page = page << 8;
    direct_page_moved();
}
inline void notc() { cpu.carry = !cpu.carry; }
inline void clrv() { cpu.overflow = cpu.half_carry = false; }
inline void push_psw() { push(status()); }
inline void pop_psw() { set_status(pop()); }

// Branches, jumps, calls and returns

inline u16 relative_target() {
    const auto distance = static_cast<s8>(fetch_byte());
    return cpu.pc + distance;
}

inline void branch_if(bool taken) {
    if (taken) {
        --spc700_ICount;
        cpu.pc = relative_target();
    } else {
        ++cpu.pc;
    }
}

template <auto condition, bool wanted> void branch_on() { branch_if(condition() == wanted); }
template <int position, bool wanted> void branch_on_bit() { branch_if(bit<u8>(Direct::place(), position) == wanted); }
template <class Operand> void cbne() { branch_if(Operand::place() != cpu.a); }

template <class Operand> void dbnz() {
    auto&& counter = Operand::place();
    const u8 left = counter - 1;
    counter = left;
    branch_if(left != 0);
}

inline void continue_at(u16 address) {
    cpu.pc = address;
    cpu_change_pc(address);
}

inline void end_slice() { spc700_ICount = std::min(spc700_ICount, 0); }

/// Nothing can interrupt a jump to itself.
inline void jump(u16 target) {
    continue_at(target);
    if (target == cpu.prev_pc) end_slice();
}

inline void bra() { jump(relative_target()); }
inline void jmp() { jump(fetch_word()); }
inline void jmp_indexed() { jump(word_at(fetch_word() + cpu.x)); }

inline void push_pc() {
    push(high_byte(cpu.pc));
    push(low_byte(cpu.pc));
}

inline void call(u16 target) {
    push_pc();
    continue_at(target);
}

inline void call_absolute() { call(fetch_word()); }
inline void pcall() { call(make_word(0xFF, fetch_byte())); }
template <int number> void tcall() { call(word_at(FIRST_CALL_VECTOR - 2 * number)); }

/// As on the chip, BRK leaves B set and interrupts disabled, besides stacking P with B set.
inline void brk() {
    tcall<0>();
    push_psw();
    cpu.in_break = true;
    cpu.interrupts_enabled = false;
}

inline void ret() {
    const u8 low = pop();
    continue_at(make_word(pop(), low));
}

inline void reti() {
    pop_psw();
    ret();
}

/// SLEEP and STOP
inline void stop() {
    cpu.stopped = true;
    end_slice();
}

inline void nop() {}

} // namespace spc700
