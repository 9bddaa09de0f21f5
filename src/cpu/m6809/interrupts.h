// What the 6809 and the HD6309 put on their stacks: lists of registers, interrupts and traps.
#pragma once

#include "cpu/m6809/registers.h"

namespace m6809 {

constexpr u16 VECTOR_TRAP = 0xFFF0;
constexpr u16 VECTOR_SWI3 = 0xFFF2;
constexpr u16 VECTOR_SWI2 = 0xFFF4;
constexpr u16 VECTOR_FIRQ = 0xFFF6;
constexpr u16 VECTOR_IRQ = 0xFFF8;
constexpr u16 VECTOR_SWI = 0xFFFA;
constexpr u16 VECTOR_NMI = 0xFFFC;
constexpr u16 VECTOR_RESET = 0xFFFE;

/// A list of registers: the postbyte of a push or a pull, and a bit for W.
enum Stacked : u16 {
    STACKED_CC = 0x01,
    STACKED_A = 0x02,
    STACKED_B = 0x04,
    STACKED_DP = 0x08,
    STACKED_X = 0x10,
    STACKED_Y = 0x20,
    STACKED_OTHER_STACK = 0x40,
    STACKED_PC = 0x80,
    STACKED_W = 0x100,
};

// `Stack` is S or U. Both return the number of bytes moved.
template <class Stack> int push_registers(Cpu& cpu, unsigned list);
template <class Stack> int pull_registers(Cpu& cpu, unsigned list);

/// Sets E and stacks every register.
void push_entire_state(Cpu& cpu);

/// Enters FIRQ or IRQ if one is asserted and not masked. The lines are looked at only when they or the masks change,
/// and not when the CPU's registers are swapped in: every change of CC and every assertion looks at them, so none can
/// be waiting unmasked there. Only a line's state written through its register code, which stores it and no more,
/// waits for the next change of CC.
void check_irq_lines(Cpu& cpu);

void return_from_interrupt(Cpu& cpu);

/// The HD6309's trap. `cause` is its bit in MD.
void trap(Cpu& cpu, u8 cause);

void reset(RecordRef parameter);

} // namespace m6809
