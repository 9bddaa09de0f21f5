// The instructions that the 6809 adds to those of its relatives, and that the HD6309 runs in the same way.
#pragma once

#include "cpu/m6809/interrupts.h"

namespace m6809 {

inline constexpr auto load_stack_pointer = [](Cpu& cpu, u16, u16 value) {
    cpu.arm_nmi();
    return set_logic_flags(cpu, value);
};

/// LEAX and LEAY set Z, so that they can count.
template <class R> struct LoadAddress {
    template <class Mode> static void run(Cpu& cpu) {
        with_address<Mode>(cpu, [&](u16 address) {
            R::of(cpu) = address;
            if (std::is_same_v<R, X> || std::is_same_v<R, Y>) replace_flags(cpu, FLAG_Z, flag_if(address == 0, FLAG_Z));
            if (std::is_same_v<R, S>) cpu.arm_nmi();
        });
    }
};

template <int condition> void long_branch(Cpu& cpu) {
    const u16 target = Relative<u16>::address(cpu);
    if (!holds<condition>(cpu)) return;
    cpu.spend({1, 0});
    cpu.jump(target);
}

template <class Stack> void push_list(Cpu& cpu) { m6809_ICount -= push_registers<Stack>(cpu, fetch<u8>(cpu)); }

template <class Stack> void pull_list(Cpu& cpu) {
    const u8 list = fetch<u8>(cpu);
    m6809_ICount -= pull_registers<Stack>(cpu, list);
    if (list & STACKED_CC) check_irq_lines(cpu);
}

inline void or_flags(Cpu& cpu) {
    cpu.cc |= fetch<u8>(cpu);
    check_irq_lines(cpu);
}

inline void and_flags(Cpu& cpu) {
    cpu.cc &= fetch<u8>(cpu);
    check_irq_lines(cpu);
}

template <u8 wait> void wait_for_interrupt(Cpu& cpu) {
    cpu.int_state |= wait;
    check_irq_lines(cpu);
    if (cpu.waiting()) cpu.idle();
}

inline void clear_flags_and_wait(Cpu& cpu) {
    cpu.cc &= fetch<u8>(cpu);
    push_entire_state(cpu);
    wait_for_interrupt<WAIT_CWAI>(cpu);
}

template <u16 vector, u8 masks = 0> void software_interrupt(Cpu& cpu) {
    push_entire_state(cpu);
    cpu.cc |= masks;
    jump_through(cpu, vector);
}

inline void add_b_to_x(Cpu& cpu) { X::of(cpu) += B::of(cpu); }

inline void multiply(Cpu& cpu) {
    multiply_accumulators(cpu);
    set_bits(cpu.cc, FLAG_Z, cpu.d == 0);
}

template <u8 affected> void extend_sign(Cpu& cpu) {
    cpu.d = sign_extend(cpu.d, 8);
    replace_flags(cpu, affected, nz_of<Cpu>(cpu.d));
}

// TFR and EXG. The two processors differ in how they `get` and `set` registers of unequal size.

// A write to CC looks at the interrupt lines, as ANDCC does: the lines are looked at only where something changes, so
// an interrupt that CC unmasked would otherwise wait for its line to change again.
template <class Access> void transfer(Cpu& cpu) {
    const auto pair = RegisterPostbyte::fetch_from(cpu);
    Access::set(cpu, pair, pair.destination, Access::get(cpu, pair, pair.source));
    if (pair.destination.number == RegisterNumber::CC) check_irq_lines(cpu);
}

template <class Access> void exchange(Cpu& cpu) {
    const auto pair = RegisterPostbyte::fetch_from(cpu);
    const u16 first = Access::get(cpu, pair, pair.source);
    Access::set(cpu, pair, pair.source, Access::get(cpu, pair, pair.destination));
    Access::set(cpu, pair, pair.destination, first);
    if (pair.source.number == RegisterNumber::CC || pair.destination.number == RegisterNumber::CC) check_irq_lines(cpu);
}

} // namespace m6809
