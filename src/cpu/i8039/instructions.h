// The operands and instructions of the 8039 and 8048.
//
// An operand is a type whose `place()` gives something to read or to assign to: a register, a value, a port.
#pragma once

#include "base/log.h"
#include "cpu/i8039/context.h"

#include <algorithm>
#include <utility>

namespace i8039 {

constexpr u16 PAGE_BITS = 0x0F00;

/// The program counter never counts into the other bank: as on the chip, only its low eleven bits count, and bit 11
/// changes only with a jump or a call.
inline u16 step_pc() {
    constexpr u16 counted = BANK_BYTES - 1;
    return std::exchange(cpu.pc, (cpu.pc & ~counted) | ((cpu.pc + 1) & counted));
}

inline u8 fetch_byte() { return cpu_fetch_arg(step_pc()); }

// Operands

template <u8 Context::*member> struct Register {
    static u8& place() { return cpu.*member; }
};
using A = Register<&Context::a>;
using Timer = Register<&Context::timer>;
using Status = Register<&Context::psw>;

template <int number> struct R {
    static u8& place() { return working_register(number); }
};
template <int number> struct At {
    static u8& place() { return cpu.ram[working_register(number) % cpu.ram.size()]; }
};
struct Immediate {
    static u8 place() { return fetch_byte(); }
};

struct Port {
    Offset number;

    operator u8() const { return cpu_readport16(number); }
    void operator=(u8 value) const { cpu_writeport16(number, value); }
};

template <Offset number> struct FixedPort {
    static Port place() { return {number}; }
};
using BusPort = FixedPort<I8039_BUS>;
template <int number> using Expander = FixedPort<I8039_P4 + number - 4>;

template <int number> struct External {
    static Port place() { return {working_register(number)}; }
};

/// Logical instructions work on the latch. Only IN reads the pins, and a low latch pulls them low.
template <Offset number, u8 Context::*latch> struct LatchedPort {
    static LatchedPort place() { return {}; }
    static u8 pins() { return cpu_readport16(number) & cpu.*latch; }

    operator u8() const { return cpu.*latch; }
    void operator=(u8 value) const { cpu_writeport16(number, cpu.*latch = value); }
};
using P1 = LatchedPort<I8039_P1, &Context::p1>;
using P2 = LatchedPort<I8039_P2, &Context::p2>;

// Operations

template <u8 mask> bool flag() { return cpu.psw & mask; }

inline u8 sum(u8 left, u8 right, bool carry) {
    const int result = left + right + carry;
    set_bits(cpu.psw, FLAG_AC, bit(left ^ right ^ result, 4));
    set_bits(cpu.psw, FLAG_C, result > 0xFF);
    return result;
}

inline u8 add(u8 left, u8 right) { return sum(left, right, false); }
inline u8 addc(u8 left, u8 right) { return sum(left, right, flag<FLAG_C>()); }
inline u8 anl(u8 left, u8 right) { return left & right; }
inline u8 orl(u8 left, u8 right) { return left | right; }
inline u8 xrl(u8 left, u8 right) { return left ^ right; }

inline u8 inc(u8 value) { return value + 1; }
inline u8 dec(u8 value) { return value - 1; }
inline u8 clr(u8) { return 0; }
inline u8 cpl(u8 value) { return ~value; }
inline u8 swap(u8 value) { return std::rotl(value, 4); }
inline u8 rl(u8 value) { return std::rotl(value, 1); }
inline u8 rr(u8 value) { return std::rotr(value, 1); }

inline bool exchange_carry(bool carry) {
    const bool old = flag<FLAG_C>();
    set_bits(cpu.psw, FLAG_C, carry);
    return old;
}

inline u8 rlc(u8 value) { return value << 1 | exchange_carry(bit(value, 7)); }
inline u8 rrc(u8 value) { return value >> 1 | exchange_carry(bit(value, 0)) << 7; }

/// The high digit is judged by the whole byte before either correction. Judged after the low one, with the carry out
/// of that first step lost, a sum such as 99 + 61, which is $FA, would come out as 00 with no carry.
inline u8 da(u8 value) {
    const bool low_digit = flag<FLAG_AC>() || (value & 0x0F) > 9;
    const bool high_digit = flag<FLAG_C>() || value > 0x99;
    set_bits(cpu.psw, FLAG_C, high_digit);
    return value + (high_digit ? 0x60 : 0) + (low_digit ? 0x06 : 0);
}

// Data

template <class To, class From> void move() {
    const u8 value = From::place();
    To::place() = value;
}

template <auto operation, class To, class From> void combine() {
    const u8 value = From::place();
    auto&& target = To::place();
    target = operation(target, value);
}

template <auto operation, class Operand> void modify() { Operand::place() = operation(Operand::place()); }

template <class Operand, u8 mask> void exchange() {
    u8& other = Operand::place();
    const u8 differing = (cpu.a ^ other) & mask;
    cpu.a ^= differing;
    other ^= differing;
}

template <class Latched> void input() { cpu.a = Latched::pins(); }
/// An expander port has four lines, so the high digit of A reads 0, as on the chip.
template <int number> void input_nibble() { cpu.a = Expander<number>::place() & 0x0F; }

inline u8 table_entry(u16 page) { return cpu_readmem16((page & PAGE_BITS) | cpu.a); }
inline void movp() { cpu.a = table_entry(cpu.pc); }
inline void movp3() { cpu.a = table_entry(0x300); }

// Flags and control

template <bool Context::*member, bool value> void set() { cpu.*member = value; }
template <u8 mask> void clear_flag() { cpu.psw &= ~mask; }
template <u8 mask> void complement_flag() { cpu.psw ^= mask; }
inline void complement_f1() { cpu.f1 = !cpu.f1; }

inline void load_psw() {
    set_psw(cpu.a);
    cpu.sp = 2 * (cpu.a & PSW_STACK);
}

template <int bank> void select_registers() { set_psw((cpu.psw & ~FLAG_BS) | bank * FLAG_BS); }

template <int bank> void select_memory() {
    cpu.a11_ff = bank * BANK_BYTES;
    cpu.a11 = cpu.in_service == NO_INTERRUPT ? cpu.a11_ff : 0;
}

inline void enable_external() {
    cpu.external_enabled = true;
    if (cpu.irq_state) try_external_interrupt();
}

inline void disable_timer_interrupt() {
    cpu.timer_enabled = false;
    cpu.pending = NO_INTERRUPT;
}

inline void stop_timer() { cpu.timer_on = cpu.counter_on = false; }

inline void start_timer() {
    stop_timer();
    cpu.timer_on = true;
    cpu.prescaler = 0;
}

inline void start_counter() {
    stop_timer();
    cpu.counter_on = true;
    cpu.last_t1 = cpu_readport16(I8039_T1);
}

inline void nop() {}

inline void log_opcode(const char* kind) {
    if (logging()) logerror("I8039:  PC = %04x,  %s opcode = %02x\n", cpu.prev_pc, kind, cpu_readmem16(cpu.prev_pc));
}

inline void illegal() { log_opcode("Illegal"); }
inline void unimplemented() { log_opcode("Unimplemented"); } ///< ENT0 CLK

// Jumps, calls and returns

inline u16 in_selected_bank(int page, u8 offset) { return (cpu.a11 & BANK_BYTES) | make_word(page, offset); }

template <int page> void jmp() { continue_at(in_selected_bank(page, cpu_fetch_op(cpu.pc))); }
template <int page> void call() { call_address(in_selected_bank(page, fetch_byte())); }
inline void jmpp() { continue_at((cpu.pc & PAGE_BITS) | table_entry(cpu.pc)); }

/// Skips the rounds of an idle loop that end before the slice does and before the timer overflows. The timer counts
/// the rounds skipped: ending the slice at once, as a plain shortcut would, would leave it behind by the rest of the
/// slice and make its interrupt late.
inline void skip_idle_rounds(int round_cycles) {
    if (cpu.counter_on || cpu.irq_latched) return;
    const int until_overflow = (0x100 - cpu.timer) * CYCLES_PER_TICK - cpu.prescaler;
    const int limit = cpu.timer_on ? std::min(i8039_ICount, until_overflow) : i8039_ICount;
    const int skipped = std::max(limit / round_cycles - 1, 0) * round_cycles;
    i8039_ICount -= skipped;
    if (!cpu.timer_on) return;
    const int counted = cpu.prescaler + skipped;
    cpu.timer += counted / CYCLES_PER_TICK;
    cpu.prescaler = counted % CYCLES_PER_TICK;
}

/// Programs idle in page 0, in a jump to itself or to a NOP just before it.
inline void jmp_or_idle() {
    jmp<0>();
    if (cpu.pc == cpu.prev_pc) skip_idle_rounds(2);
    if (cpu.pc + 1 == cpu.prev_pc && cpu_fetch_op(cpu.pc) == 0x00) skip_idle_rounds(3);
}

/// A conditional jump stays in the page of its operand.
template <auto condition, bool wanted = true> void jump_if() {
    const u16 page = cpu.pc & PAGE_BITS;
    const u8 offset = fetch_byte();
    if (condition() == wanted) continue_at(page | offset);
}

template <auto condition> constexpr auto jump_unless = jump_if<condition, false>;

template <u8 mask> bool a_has() { return cpu.a & mask; }
template <Offset port> bool pin() { return cpu_readport16(port) != 0; }
template <int number> bool count_down() { return --working_register(number) != 0; }
inline bool f1() { return cpu.f1; }
inline bool int_asserted() { return cpu.irq_state; }
inline bool take_timer_flag() { return std::exchange(cpu.timer_flag, false); }

inline void ret() {
    step_stack(-2);
    continue_at(bits(stack_word(cpu.sp), 0, 12));
}

inline void retr() {
    ret();
    set_psw((cpu.psw & ~STACKED_FLAGS) | (stack_byte(cpu.sp + 1) & STACKED_FLAGS));
    cpu.in_service = NO_INTERRUPT;
    cpu.a11 = cpu.a11_ff;
    if (cpu.irq_state)
        try_external_interrupt();
    else if (cpu.pending == TIMER)
        timer_overflows();
}

} // namespace i8039
