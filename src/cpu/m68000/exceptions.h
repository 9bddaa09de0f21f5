// Jumps, exceptions and interrupts. There is no tracing and no bus error; only the dedicated core has an address
// error, and only for an odd program counter.
#pragma once

#include "cpu/m68000/processor.h"

namespace m68000 {

enum Vector : u8 {
    ADDRESS_ERROR = 3,
    ILLEGAL_INSTRUCTION = 4,
    ZERO_DIVIDE = 5,
    OUT_OF_BOUNDS = 6,
    CONDITIONAL_TRAP = 7,
    PRIVILEGE_VIOLATION = 8,
    LINE_1010 = 10,
    LINE_1111 = 11,
    FORMAT_ERROR = 14,
    UNINITIALISED_INTERRUPT = 15,
    SPURIOUS_INTERRUPT = 24, ///< the autovectors follow
    TRAP_0 = 32,
};

/// The top four bits of the word above the PC in the generic core's stack frames. Its 68000 has no such word.
enum FrameFormat : u8 { NORMAL_FRAME, THROWAWAY_FRAME, INSTRUCTION_FRAME };

/// Returns to the next instruction, and adds to the cycles of this one.
void trap(int vector);

/// Returns to the instruction itself, and costs the exception's cycles in place of the instruction's.
void refuse(Vector vector);

inline void illegal(u32) { refuse(ILLEGAL_INSTRUCTION); }

/// False in user state, when the privilege violation has been taken.
bool may_run_privileged();

void address_error(u32 target);

/// A jump that leaves it to the next fetch to move the opcode window.
inline void branch(u32 target) {
    if (is_generic()) {
        cpu.pc = target;
    } else if (bit(target, 0)) [[unlikely]] {
        address_error(target);
    } else {
        cpu.full_pc = target;
        cpu.pc = target & active_bus.read.address_mask;
    }
}

inline void jump(u32 target) {
    branch(target);
    cpu_change_pc(cpu.pc & cpu.traits.address_mask);
}

constexpr int NON_MASKABLE_LEVEL = 7;

constexpr u8 level_of_line(int line) { return line & 7; }
static_assert(level_of_line(IRQ_LINE_NMI) == NON_MASKABLE_LEVEL);

/// Takes the requested interrupt if the mask lets it through.
void poll_interrupts();

/// The same from an instruction that has loaded the status register.
void poll_after_sr();

/// The generic core enters an interrupt, whatever the mask.
void take_generic_interrupt(int level);

} // namespace m68000
