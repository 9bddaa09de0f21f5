// The instructions of the 65C816: operations joined to addressing modes, and those that stand alone.
#pragma once

#include "cpu/g65816/addressing.h"
#include "cpu/g65816/operations.h"

#include <utility>

namespace g65816 {

using Register = u16 Registers::*;
inline constexpr Register A = &Registers::a, X = &Registers::x, Y = &Registers::y;
inline constexpr Register S = &Registers::s, D = &Registers::d;

using Flag = bool Registers::*;
inline constexpr Flag CARRY = &Registers::carry, OVERFLOWED = &Registers::overflow;
inline constexpr Flag DECIMAL = &Registers::decimal, IRQ_DISABLED = &Registers::irq_disabled;

// Operands

template <auto operation, class T, class Mode> void use() { operation(read_operand<T, Mode>()); }

template <class T, class Mode> void store_value(u16 value) {
    charge(Mode::STORE_CYCLES + EXTRA_BYTES<T>);
    write_at<T, Mode>(Mode::address(), value);
}

template <Register reg, class T, class Mode> void store() { store_value<T, Mode>(cpu.*reg); }
template <class T, class Mode> void stz() { store_value<T, Mode>(0); }

template <auto operation, class T, class Mode> void modify() {
    charge(Mode::STORE_CYCLES + 2 + 2 * EXTRA_BYTES<T>);
    const Offset address = Mode::address();
    write_at<T, Mode>(address, operation(read_at<T, Mode>(address)));
}

template <auto operation, class T, Register reg> void change() {
    charge(2);
    assign(cpu.*reg, operation(static_cast<T>(cpu.*reg)));
}

// Transfers

/// At the width of the destination.
template <Register from, Register to, class T> void transfer() {
    charge(2);
    set_register<T>(cpu.*to, cpu.*from);
}

template <Register from, bool E> void load_s() {
    charge(2);
    cpu.s = cpu.*from;
    settle_stack<E>();
}

template <class T> void xba() {
    charge(2 + EXTRA_BYTES<T>);
    cpu.a = swap_bytes(cpu.a);
    set_nz<u8>(cpu.a);
}

/// MVN and MVP move the whole block as one instruction. They leave DB at the destination's bank, as the chip does.
template <int step, class Index> void move_block() {
    cpu.db = bank_address(fetch<u8>());
    const Offset source = bank_address(fetch<u8>());
    charge(8 * (cpu.a + 1));
    do {
        write(cpu.db | cpu.y, read(source | cpu.x));
        cpu.x = static_cast<Index>(cpu.x + step);
        cpu.y = static_cast<Index>(cpu.y + step);
    } while (cpu.a-- != 0);
}

// Pushes and pulls

template <Register reg, class T, bool E> void push_register() {
    charge(3 + EXTRA_BYTES<T>);
    push<T, E>(cpu.*reg);
}

template <Register reg, class T, bool E> void pull_register() {
    charge(4 + EXTRA_BYTES<T>);
    set_register<T>(cpu.*reg, pull<T, E>());
}

template <bool E> void php() {
    charge(3);
    push<u8, E>(status());
}

template <bool E> void plp() {
    charge(4);
    set_status(pull<u8, E>());
}

template <Offset Registers::*bank, bool E> void push_bank() {
    charge(3);
    push<u8, E>(bank_of(cpu.*bank));
}

template <bool E> void plb() {
    charge(4);
    cpu.db = bank_address(set_nz<u8>(pull<u8, E>()));
}

inline u16 direct_register() { return cpu.d; }
/// PEI's pointer. In emulation mode too it is read on across the end of the direct page, where the pointers of the
/// 6502's own modes wrap within it: PEI is no 6502 instruction, and the chip wraps only those.
inline u16 direct_word() { return read_word_in_bank(0, Direct::address()); }

inline u16 relative_long() {
    const u16 distance = fetch<u16>();
    return cpu.pc + distance;
}

/// PHD, PEA, PEI and PER
template <auto value, int cycles, bool E> void push_word() {
    charge(cycles);
    push<u16>(value());
    settle_stack<E>();
}

template <bool E> void pld() {
    pull_register<D, u16, false>();
    settle_stack<E>();
}

// Branches, jumps, calls and returns

inline bool negative() { return bit(cpu.n_result, 7); }
inline bool zero() { return cpu.z_result == 0; }
inline bool carry() { return cpu.carry; }
inline bool overflow() { return cpu.overflow; }
inline bool always() { return true; }

template <auto condition, bool wanted, bool E> void branch() {
    const auto distance = static_cast<s8>(fetch<u8>());
    if (condition() != wanted) return charge(2);
    const u16 target = cpu.pc + distance;
    charge(E && high_byte(target ^ cpu.pc) != 0 ? 4 : 3);
    cpu.pc = target;
}

template <auto target, int cycles> void jump() {
    charge(cycles);
    cpu.pc = target();
}

inline void continue_at(Offset address) {
    cpu.pb = bank_address(bank_of(address));
    cpu.pc = static_cast<u16>(address);
}

template <auto target, int cycles> void jump_long() {
    charge(cycles);
    continue_at(target());
}

template <bool E> void call(u16 target) {
    push<u16, E>(cpu.pc - 1);
    cpu.pc = target;
}

template <bool E> void jsr() {
    charge(5);
    call<E>(fetch<u16>());
}

template <bool E> void jsr_indexed() {
    charge(7);
    call<false>(target_indexed_indirect());
    settle_stack<E>();
}

template <bool E> void jsl() {
    charge(8);
    const Offset target = fetch_long();
    push<u8>(bank_of(cpu.pb));
    push<u16>(cpu.pc - 1);
    settle_stack<E>();
    continue_at(target);
}

template <bool E> void rts() {
    charge(6);
    cpu.pc = pull<u16, E>() + 1;
}

/// The step past the call's last byte stays within the bank, as the chip's does: an offset of 0xFFFF goes on at 0x0000
/// of the bank pulled, not of the next.
template <bool E> void rtl() {
    rts<false>();
    cpu.pb = bank_address(pull<u8>());
    settle_stack<E>();
}

template <bool E> void rti() {
    charge(E ? 7 : 8);
    set_status(pull<u8, E>());
    cpu.pc = pull<u16, E>();
    if constexpr (!E) cpu.pb = bank_address(pull<u8>());
}

/// BRK and COP step over a signature byte.
template <const Interrupt& interrupt> void trap() {
    ++cpu.pc;
    enter_interrupt(interrupt);
}

// Flags and modes

template <Flag flag, bool value> void set_flag() {
    charge(2);
    cpu.*flag = value;
}

/// REP and SEP
template <bool value> void change_status() {
    charge(3);
    u8 p = status();
    set_bits(p, fetch<u8>(), value);
    set_status(p);
}

inline void xce() {
    charge(2);
    set_emulation(std::exchange(cpu.carry, cpu.emulation));
}

/// WAI and STP
template <Activity activity> void rest() {
    cpu.activity = activity;
    g65816_ICount = 0;
}

inline void nop() { charge(2); }

inline void wdm() {
    charge(2);
    ++cpu.pc;
}

} // namespace g65816
