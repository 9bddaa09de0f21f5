// The registers that the two cores share, and the traits by which cores and models differ.
#pragma once

#include "cpu/m68000/m68000.h"

namespace m68000 {

struct DecodeTable;

/// The columns of the cycle tables. The dedicated core has one for both of its models.
enum Column : u8 { DEDICATED, GENERIC_68000, GENERIC_68010, GENERIC_68020, COLUMN_COUNT };

struct Traits {
    M68kCpuType model = M68kCpuType::m68000;
    Column column = DEDICATED;
    u16 sr_mask = 0xA71F;
    u32 address_mask = 0xFFFFFF;

    // The cycles that an instruction adds to its entry in the table.
    int untaken_byte_branch = 0;
    int untaken_word_branch = 0;
    int dbcc_loops = 0;
    int dbcc_expires = 0;
    int scc_sets_register = 0;
    int movem_per_long = 8;
    int shift_per_constant_bit = 2;
    int shift_per_register_bit = 2;
};

enum StackPointer { USER_STACK, INTERRUPT_STACK, MASTER_STACK };

struct Processor {
    std::array<u32, 16> regs{}; ///< D0 to D7, then A0 to A7
    u32 pc = 0;
    u32 ppc = 0; ///< where the running instruction stands
    u32 opcode = 0;

    bool negative = false, zero = false, overflow = false, carry = false, extend = false;
    u16 system_bits = 0; ///< of SR: trace, supervisor, master and the interrupt mask

    std::array<u32, 3> stack_pointers{}; ///< the one in use is stale: A7 stands for it
    u32 vbr = 0, sfc = 0, dfc = 0, cacr = 0, caar = 0;

    u8 requested_level = 0;
    bool stopped = false; ///< until an interrupt
    bool halted = false;  ///< until a reset

    // The dedicated core only.
    u32 full_pc = 0; ///< the last jump's target, with the address bits that the bus lacks
    M68000ProgramReaders program_readers;

    // The generic core only.
    u32 prefetch_address = 0, prefetch_data = 0;
    u32 interrupt_cycles = 0; ///< not charged yet

    Traits traits;
    const DecodeTable* table = nullptr;
    void (*reset_callback)() = nullptr;
};

extern Processor cpu;

inline bool is_generic() { return cpu.traits.column != DEDICATED; }
inline bool is_68000() { return cpu.traits.model == M68kCpuType::m68000; }
inline bool is_68020() { return cpu.traits.column == GENERIC_68020; } ///< or 68EC020

/// Makes the processor the model that the traits describe.
void become(const Traits& traits);

// Time

inline void charge(int cycles) { m68k_ICount -= cycles; }

/// Lets the slice end with the running instruction, as if its remaining time had passed.
inline void spend_slice() {
    if (m68k_ICount > 0) m68k_ICount = 0;
}

// Registers, by the low three bits of a field

inline u32& data_register(u32 field) { return cpu.regs[field & 7]; }
inline u32& address_register(u32 field) { return cpu.regs[8 + (field & 7)]; }
inline u32& sp() { return cpu.regs[15]; }

/// The register in bits 11-9 of an opcode.
inline u32& dx(u32 opcode) { return data_register(opcode >> 9); }
inline u32& ax(u32 opcode) { return address_register(opcode >> 9); }

/// The register of either kind in bits 15-12 of an extension word.
inline u32& general_register(u32 extension) { return cpu.regs[bits(extension, 12, 4)]; }

// Operands are u8, u16 or u32.

template <class T> constexpr int WIDTH = 8 * sizeof(T);
template <class T> using Signed = std::make_signed_t<T>;

template <class T> constexpr bool sign_of(T value) { return static_cast<Signed<T>>(value) < 0; }
template <class T> constexpr u32 extended(T value) { return static_cast<Signed<T>>(value); }

/// Replaces only as much of a register as the operand is wide.
template <class T> void set_low(u32& reg, std::type_identity_t<T> value) { reg = (reg & ~low_mask(WIDTH<T>)) | value; }

// The status register

constexpr u16 SR_TRACE = 0xC000, SR_SUPERVISOR = M68K_SR_SUPERVISOR, SR_MASTER = 0x1000, SR_MASK = 0x0700;

inline bool is_supervisor() { return cpu.system_bits & SR_SUPERVISOR; }
inline int interrupt_mask() { return (cpu.system_bits & SR_MASK) >> 8; }

template <class T> T set_nz(T result) {
    cpu.negative = sign_of(result);
    cpu.zero = result == 0;
    return result;
}

/// The flags of moves and logic: N and Z by the result, V and C clear.
template <class T> T test(T result) {
    cpu.overflow = cpu.carry = false;
    return set_nz(result);
}

u16 ccr();
u16 sr();
void set_ccr(u32 value);

/// These two switch stacks as the new bits demand, but do not look for interrupts.
void set_system_bits(u32 value);
void set_sr(u32 value);

StackPointer stack_in_use();

/// Wherever it is at present.
inline u32& stack_pointer(StackPointer which) { return which == stack_in_use() ? sp() : cpu.stack_pointers[which]; }

} // namespace m68000
