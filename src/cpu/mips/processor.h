// The registers of the MIPS processor, the ways in which an instruction can end, and the coprocessors' entry points.
#pragma once

#include "cpu/mips/mips.h"

#include <utility>

namespace mips {

enum Cop0Register { INDEX, RANDOM, ENTRY_LO, CONTEXT = 4, BAD_VADDR = 8, ENTRY_HI = 10, SR = 12, CAUSE, EPC, PRID };

enum StatusBits : u32 {
    SR_INTERRUPTS_ON = 1 << 0,
    SR_USER = 1 << 1,
    SR_ISOLATE_CACHE = 1 << 16,
    SR_BOOT_VECTORS = 1 << 22,
    SR_REVERSE_ENDIAN = 1 << 25,
    SR_COP0_USABLE = 1 << 28, ///< those of the other coprocessors follow
};

enum class Exception : u32 {
    interrupt = 0,
    load_address = 4,
    store_address,
    system_call = 8,
    breakpoint,
    reserved_instruction,
    coprocessor_unusable,
    overflow,
};

/// What `delayr` holds while a branch waits for its slot.
constexpr u32 DELAYED_BRANCH = 32;

struct MipsContext {
    u32 op = 0;
    u32 pc = 0;     ///< of the running instruction, until it ends
    u32 delayv = 0; ///< the target of a branch, or a value on its way to a register
    u32 delayr = 0; ///< 0, that register, or `DELAYED_BRANCH`
    u32 hi = 0, lo = 0;
    std::array<u32, 32> r{}, cp0r{}, cp2cr{}, cp2dr{};
    bool line_rose = false; ///< during the running instruction
};

extern MipsContext cpu;

inline bool branch_pending() { return cpu.delayr == DELAYED_BRANCH; }

/// Whether an address is misaligned for `size` bytes, or is the kernel's and the mode the user's.
inline bool is_bad_address(u32 address, u32 size) {
    return (address & (size - 1)) || ((cpu.cp0r[SR] & SR_USER) && bit(address, 31));
}

inline void jump_to(u32 address) {
    cpu.pc = address;
    cpu.delayr = cpu.delayv = 0;
    cpu_change_pc(address);
}

inline void commit_load() {
    if (cpu.delayr == 0) return;
    if (cpu.delayr < DELAYED_BRANCH) cpu.r[cpu.delayr] = cpu.delayv;
    cpu.delayr = cpu.delayv = 0;
}

/// The usual end of an instruction.
inline void pc_step() {
    if (cpu.delayr != 0) {
        if (branch_pending()) return jump_to(cpu.delayv);
        commit_load();
    }
    cpu.pc += 4;
}

[[gnu::cold]] void take_exception(Exception code);
[[gnu::cold]] void take_address_error(Exception code, u32 address);

/// A new status or cause may let an interrupt in, or put PC out of the mode's reach.
void cop0_write(u32 number, u32 value);

u32 gte_read_data(u32 number);
void gte_write_data(u32 number, u32 value);
void gte_command(u32 command);

int execute(int cycles);

} // namespace mips
