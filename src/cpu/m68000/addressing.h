// The addressing modes. A `field` has the mode in bits 5-3 and the register in bits 2-0, as most opcodes do.
#pragma once

#include "cpu/m68000/memory.h"

namespace m68000 {

enum Mode : u8 {
    DATA_REGISTER,
    ADDRESS_REGISTER,
    INDIRECT,
    POSTINCREMENT,
    PREDECREMENT,
    DISPLACED,
    INDEXED,
    ABSOLUTE_WORD,
    ABSOLUTE_LONG,
    PC_DISPLACED,
    PC_INDEXED,
    IMMEDIATE,
    MODE_COUNT
};

/// `MODE_COUNT` or more for a field that names no mode.
constexpr Mode mode_of(u32 field) {
    const u32 mode = bits(field, 3, 3);
    return static_cast<Mode>(mode < 7 ? mode : ABSOLUTE_WORD + (field & 7));
}

constexpr bool is_pc_relative(u32 field) { return mode_of(field) == PC_DISPLACED || mode_of(field) == PC_INDEXED; }

/// How a handler reaches its operand. The frequent modes get handlers of their own; `any` stands for all but the
/// registers, and tells them apart as it runs. A program's moves to and from its chips' registers are mostly at
/// absolute long addresses, so MOVE has handlers of its own for those too.
enum class Access { reg, indirect, postincrement, predecrement, displaced, absolute_long, immediate, any };

constexpr Access access_of(u32 field) {
    switch (mode_of(field)) {
    case DATA_REGISTER:
    case ADDRESS_REGISTER: return Access::reg;
    case INDIRECT: return Access::indirect;
    case POSTINCREMENT: return Access::postincrement;
    case PREDECREMENT: return Access::predecrement;
    case DISPLACED: return Access::displaced;
    case ABSOLUTE_LONG: return Access::absolute_long;
    case IMMEDIATE: return Access::immediate;
    default: return Access::any;
    }
}

/// The stack pointer stays even.
constexpr u32 step_of(u32 field, u32 size) { return size == 1 && (field & 7) == 7 ? 2 : size; }

inline u32 postincrement(u32 field, u32 size) {
    const u32 address = address_register(field);
    address_register(field) += step_of(field, size);
    return address;
}

inline u32 predecrement(u32 field, u32 size) { return address_register(field) -= step_of(field, size); }

inline u32 displaced(u32 base) { return base + extended(fetch_word()); }

/// Of a memory operand in any mode. Only the two modes that step their register need the size.
u32 effective_address(u32 field, u32 size = 0);

/// A source in memory or in the instruction, in any mode.
template <class T> T read_any_source(u32 field);

template <class T, Access access> u32 address_of(u32 field) {
    if constexpr (access == Access::indirect) return address_register(field);
    if constexpr (access == Access::postincrement) return postincrement(field, sizeof(T));
    if constexpr (access == Access::predecrement) return predecrement(field, sizeof(T));
    if constexpr (access == Access::displaced) return displaced(address_register(field));
    if constexpr (access == Access::absolute_long) return fetch_long();
    return effective_address(field, sizeof(T));
}

template <class T, Access access> T read_source(u32 field) {
    if constexpr (access == Access::reg) return cpu.regs[field & 15];
    if constexpr (access == Access::immediate) return fetch<T>();
    if constexpr (access == Access::any) return read_any_source<T>(field);
    return read<T>(address_of<T, access>(field));
}

/// An operand that can be written. Making one fetches its extension words and steps its register.
template <class T, Access access> class Destination {
public:
    explicit Destination(u32 field) : address(address_of<T, access>(field)) {}
    T get() const { return read<T>(address); }
    void set(T value) const { write<T>(address, value); }

private:
    u32 address;
};

template <class T> class Destination<T, Access::reg> {
public:
    explicit Destination(u32 field) : reg(data_register(field)) {}
    T get() const { return reg; }
    void set(T value) const { set_low<T>(reg, value); }

private:
    u32& reg;
};

/// The 1 to 8 in bits 11-9 of ADDQ, SUBQ and the shifts.
constexpr u32 quick_data(u32 opcode) { return (((opcode >> 9) - 1) & 7) + 1; }

} // namespace m68000
