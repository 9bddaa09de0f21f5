// What the files of instructions share: the basic operations, interrupts, and their parts of the opcode map.
#pragma once

#include "base/log.h"
#include "cpu/i86/addressing.h"

namespace i86 {

// Each enters its instructions, as far as the active chip has them.
void add_arithmetic(Opcodes& map);
void add_decimal(Opcodes& map);
void add_shifts(Opcodes& map);
void add_moves(Opcodes& map);
void add_strings(Opcodes& map);
void add_flow(Opcodes& map);
void add_prefixes(Opcodes& map);
void add_protected_mode(Opcodes& map);
void add_nec_extensions(Opcodes& map);

/// For the eight opcodes that differ only in their register.
inline void add_for_each_register(Opcodes& map, u8 first, Instruction instruction) {
    for (int number = 0; number < 8; ++number) map[first + number] = instruction;
}

/// An opcode whose ModRM byte chooses among eight instructions.
template <Instruction... members> void group(u8) {
    static constexpr Instruction table[8] = {members...};
    const u8 modrm = fetch<u8>();
    table[reg_field(modrm)](modrm);
}

// Members of groups that are put together in another file.
template <class T> void multiply(u8 modrm);
template <class T> void divide(u8 modrm);
template <class T> void multiply_immediate(u8 opcode);
template <class T, int step> void count_operand(u8 modrm);
void push_operand(u8 modrm);

// Operations.

template <class T> constexpr int WIDTH = 8 * sizeof(T);
template <class T> constexpr u32 TOP_BIT = 1 << (WIDTH<T> - 1);
template <class T> using Signed = std::make_signed_t<T>;

template <class T> T set_szp(T result) {
    cpu.flags.sign_source = static_cast<Signed<T>>(result);
    cpu.flags.zero_source = result;
    cpu.flags.parity_source = low_byte(result);
    return result;
}

/// The carry is an operand of its own: OF and AF come from the two operands and the sum, as the 8086 and the V series
/// set them. Taken as part of the source, as the documented V series has it, a source of 7F with the carry
/// would count as 80, and ADC AL,7Fh with AL = 0 and the carry set would clear OF and AF, where 0 + 7Fh + 1 overflows
/// and carries out of the low digit.
template <class T> T add(u32 left, u32 right, bool carry = false) {
    const u32 sum = left + right + carry;
    cpu.flags.carry = sum >> WIDTH<T>;
    cpu.flags.overflow = (sum ^ left) & (sum ^ right) & TOP_BIT<T>;
    cpu.flags.auxiliary = (sum ^ left ^ right) & 0x10;
    return set_szp<T>(sum);
}

/// The borrow of SBB is an operand of its own, as the carry of ADC is.
template <class T> T subtract(u32 left, u32 right, bool borrow = false) {
    const u32 difference = left - right - borrow;
    cpu.flags.carry = difference >> WIDTH<T>;
    cpu.flags.overflow = (left ^ right) & (left ^ difference) & TOP_BIT<T>;
    cpu.flags.auxiliary = (left ^ right ^ difference) & 0x10;
    return set_szp<T>(difference);
}

void push_flags();
void pop_flags();

// Interrupts.

enum Vector : u8 {
    DIVIDE_ERROR = 0,
    SINGLE_STEP = 1,
    NMI = 2,
    BREAKPOINT = 3,
    OVERFLOW_TRAP = 4,
    OUT_OF_BOUNDS = 5,
    INVALID_OPCODE = 6,
    GENERAL_PROTECTION = 13,
};

void take_interrupt(u32 vector);

/// An interrupt whose handler returns to the instruction that caused it.
void raise_exception(Vector vector);

void divide_error();

/// `length` bytes of it have been fetched, prefixes aside.
void undefined_opcode(int length = 1);

/// Keeps interrupts away until the next instruction has run.
inline void cast_shadow() { cpu.shadow = cpu.attention = true; }

/// The V series' line in the log.
template <class... Values> void remark(const char* format, Values... values) {
    logerror(format, linear_pc(), values...);
}

// Segments. A load that protected mode refuses changes nothing and returns false; the caller raises the exception.

bool load_protected_segment(unsigned segment, u16 selector);
bool load_protected_code(u16 selector, u16 offset);
void protected_interrupt(u16 vector);

inline bool load_segment(unsigned segment, u16 selector) {
    if (protected_mode()) return load_protected_segment(segment, selector);
    set_real_segment(segment, selector);
    return true;
}

inline bool load_code_segment(u16 selector, u16 offset) {
    if (protected_mode()) return load_protected_code(selector, offset);
    set_real_segment(CS, selector);
    jump(offset);
    return true;
}

} // namespace i86
