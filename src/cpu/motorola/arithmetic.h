// The arithmetic of Motorola's 8-bit processors, on bytes and on words. The 6800, the 6805 and the 6809 compute
// alike; `cpu.traits` says where each keeps its flags in `cpu.cc`, and names the few rules in which they differ.
//
// A processor whose context has a member `nz` keeps N and Z there rather than in `cc`, as the byte result that set
// them: one store an instruction instead of a table's look-up merged into `cc`. Its `cc` holds the other flags, and
// `flags_of` and `set_flags` take the whole of it.
#pragma once

#include "base/bits.h"
#include "base/tables.h"
#include "cpu/register_helpers.h"

namespace motorola {

constexpr u8 FLAG_C = 0x01;

// The other flags as the 6800 and the 6809 have them.
constexpr u8 FLAG_V = 0x02;
constexpr u8 FLAG_Z = 0x04;
constexpr u8 FLAG_N = 0x08;
constexpr u8 FLAG_I = 0x10;
constexpr u8 FLAG_H = 0x20;

struct Traits {
    u8 overflow = FLAG_V; ///< 0 for a processor without it
    u8 zero = FLAG_Z;
    u8 negative = FLAG_N;
    u8 half_carry = FLAG_H;
    bool right_shift_sets_overflow = false;
    bool test_clears_carry = false;
    bool clear_keeps_carry = false;
    bool clear_reads_memory = false;
    u16 address_mask = 0xFFFF;
};

template <class T> constexpr int WIDTH = 8 * sizeof(T);
template <class T> constexpr T SIGN = T{1} << (WIDTH<T> - 1);

template <class Cpu> constexpr u8 FLAGS_NZ = Cpu::traits.negative | Cpu::traits.zero;
template <class Cpu> constexpr u8 FLAGS_NZV = FLAGS_NZ<Cpu> | Cpu::traits.overflow;
template <class Cpu> constexpr u8 FLAGS_NZVC = FLAGS_NZV<Cpu> | FLAG_C;

void replace_flags(auto& cpu, u8 affected, u8 flags) { cpu.cc = (cpu.cc & ~affected) | flags; }

template <class Cpu> constexpr bool keeps_nz_apart = requires(Cpu& cpu) { cpu.nz; };

/// The `nz` of N and Z: a byte result gives them as it is, and 0x100 stands for both, which no byte gives.
constexpr u16 nz_result(bool negative, bool zero) { return negative ? (zero ? 0x100 : 0x80) : !zero; }

template <class Cpu> bool zero_flag(const Cpu& cpu) {
    if constexpr (keeps_nz_apart<Cpu>)
        return (cpu.nz & 0xFF) == 0;
    else
        return cpu.cc & Cpu::traits.zero;
}

template <class Cpu> bool negative_flag(const Cpu& cpu) {
    if constexpr (keeps_nz_apart<Cpu>)
        return cpu.nz & 0x180;
    else
        return cpu.cc & Cpu::traits.negative;
}

/// The whole of the condition codes, as a push or a look at the registers takes them.
template <class Cpu> u8 flags_of(const Cpu& cpu) {
    if constexpr (!keeps_nz_apart<Cpu>) return cpu.cc;
    return static_cast<u8>((cpu.cc & ~(Cpu::traits.negative | Cpu::traits.zero)) |
                           flag_if(negative_flag(cpu), Cpu::traits.negative) |
                           flag_if(zero_flag(cpu), Cpu::traits.zero));
}

template <class Cpu> void set_flags(Cpu& cpu, u8 value) {
    cpu.cc = value;
    if constexpr (keeps_nz_apart<Cpu>) cpu.nz = nz_result(value & Cpu::traits.negative, value & Cpu::traits.zero);
}

bool carry(const auto& cpu) { return cpu.cc & FLAG_C; }

/// Bit `position` of `value`, moved to where `flag` is.
template <u8 flag, int position> constexpr u8 bit_as_flag(u32 value) {
    constexpr int distance = position - std::countr_zero(flag);
    if constexpr (distance >= 0)
        return value >> distance & flag;
    else
        return value << -distance & flag;
}

template <class Cpu, class T> constexpr u8 compute_nz(T value) {
    return bit_as_flag<Cpu::traits.negative, WIDTH<T> - 1>(value) | flag_if(value == 0, Cpu::traits.zero);
}

/// The flags of a byte come from a table: computed from the result each time, they cost these processors two more
/// host instructions an instruction (47 rather than 45 in the benchmark), beyond what they are allowed.
template <class Cpu> inline constexpr auto byte_nz = tabulate<u8, 256>(compute_nz<Cpu, u8>);

template <class Cpu, class T> u8 nz_of(T value) {
    return sizeof(T) == 1 ? byte_nz<Cpu>[low_byte(value)] : compute_nz<Cpu>(value);
}

/// Replaces the flags of `affected` by `flags`, and N and Z by those of `result`.
template <class Cpu, class T> void replace_flags_and_nz(Cpu& cpu, u8 affected, u8 flags, T result) {
    if constexpr (keeps_nz_apart<Cpu>) {
        static_assert(sizeof(T) == 1, "only a processor of bytes keeps N and Z apart");
        replace_flags(cpu, affected, flags);
        cpu.nz = result;
    } else {
        replace_flags(cpu, affected | FLAGS_NZ<Cpu>, nz_of<Cpu>(result) | flags);
    }
}

/// Sets N and Z, and clears V.
template <class Cpu, class T> T set_logic_flags(Cpu& cpu, T result) {
    replace_flags_and_nz(cpu, Cpu::traits.overflow, 0, result);
    return result;
}

/// V and C of a sum or a difference. `wide` is the result before it is cut down to a `T`.
template <class Cpu, class T> u8 vc_of(u32 left, u32 right, u32 wide) {
    const u8 overflow = bit_as_flag<Cpu::traits.overflow, WIDTH<T> - 1>(left ^ right ^ wide ^ (wide >> 1));
    return overflow | bit_as_flag<FLAG_C, WIDTH<T>>(wide);
}

/// N, Z, V and C of a sum or a difference.
template <class Cpu, class T> u8 nzvc_of(u32 left, u32 right, u32 wide) {
    return nz_of<Cpu>(static_cast<T>(wide)) | vc_of<Cpu, T>(left, right, wide);
}

template <class T, class Cpu> T set_arithmetic_flags(Cpu& cpu, u32 left, u32 right, u32 wide) {
    replace_flags_and_nz(cpu, Cpu::traits.overflow | FLAG_C, vc_of<Cpu, T>(left, right, wide), static_cast<T>(wide));
    return static_cast<T>(wide);
}

/// Only the addition of bytes has a half carry.
template <class T, class Cpu> T set_sum_flags(Cpu& cpu, u32 left, u32 right, u32 wide) {
    constexpr u8 half_carry = flag_if(sizeof(T) == 1, Cpu::traits.half_carry);
    const u8 flags = vc_of<Cpu, T>(left, right, wide) | bit_as_flag<half_carry, 4>(left ^ right ^ wide);
    replace_flags_and_nz(cpu, Cpu::traits.overflow | FLAG_C | half_carry, flags, static_cast<T>(wide));
    return static_cast<T>(wide);
}

// Operations on a register and an operand. Each gives what the register holds afterwards.

inline constexpr auto add = []<class T>(auto& cpu, T left, T right) {
    return set_sum_flags<T>(cpu, left, right, left + right);
};
inline constexpr auto add_with_carry = []<class T>(auto& cpu, T left, T right) {
    return set_sum_flags<T>(cpu, left, right, left + right + carry(cpu));
};
inline constexpr auto subtract = []<class T>(auto& cpu, T left, T right) {
    return set_arithmetic_flags<T>(cpu, left, right, left - right);
};
inline constexpr auto subtract_with_carry = []<class T>(auto& cpu, T left, T right) {
    return set_arithmetic_flags<T>(cpu, left, right, left - right - carry(cpu));
};
inline constexpr auto compare = []<class T>(auto& cpu, T left, T right) {
    subtract(cpu, left, right);
    return left;
};
inline constexpr auto and_bits = []<class T>(auto& cpu, T left, T right) {
    return set_logic_flags(cpu, static_cast<T>(left & right));
};
inline constexpr auto or_bits = []<class T>(auto& cpu, T left, T right) {
    return set_logic_flags(cpu, static_cast<T>(left | right));
};
inline constexpr auto exclusive_or = []<class T>(auto& cpu, T left, T right) {
    return set_logic_flags(cpu, static_cast<T>(left ^ right));
};
inline constexpr auto test_bits = []<class T>(auto& cpu, T left, T right) {
    and_bits(cpu, left, right);
    return left;
};
inline constexpr auto load = []<class T>(auto& cpu, T, T value) { return set_logic_flags(cpu, value); };

// Operations on one value.

template <class Cpu, class T> T shift_right_from(Cpu& cpu, T value, bool top_bit) {
    constexpr u8 overflow = flag_if(Cpu::traits.right_shift_sets_overflow, Cpu::traits.overflow);
    const auto result = static_cast<T>(value >> 1 | top_bit << (WIDTH<T> - 1));
    const u8 flags = (value & FLAG_C) | flag_if(top_bit != bit(value, 0), overflow);
    replace_flags_and_nz(cpu, FLAG_C | overflow, flags, result);
    return result;
}

template <class Cpu, class T> T set_count_flags(Cpu& cpu, T result, bool overflowed) {
    replace_flags_and_nz(cpu, Cpu::traits.overflow, flag_if(overflowed, Cpu::traits.overflow), result);
    return result;
}

inline constexpr auto negate = []<class T>(auto& cpu, T value) { return subtract(cpu, T{0}, value); };
inline constexpr auto complement = []<class T>(auto& cpu, T value) {
    cpu.cc |= FLAG_C;
    return set_logic_flags(cpu, static_cast<T>(~value));
};
inline constexpr auto shift_right = [](auto& cpu, auto value) { return shift_right_from(cpu, value, false); };
inline constexpr auto rotate_right = [](auto& cpu, auto value) { return shift_right_from(cpu, value, carry(cpu)); };
inline constexpr auto shift_right_signed = []<class T>(auto& cpu, T value) {
    return shift_right_from(cpu, value, value >= SIGN<T>);
};
inline constexpr auto shift_left = []<class T>(auto& cpu, T value) {
    return set_arithmetic_flags<T>(cpu, value, value, value << 1);
};
inline constexpr auto rotate_left = []<class T>(auto& cpu, T value) {
    return set_arithmetic_flags<T>(cpu, value, value, value << 1 | carry(cpu));
};
inline constexpr auto decrement = []<class T>(auto& cpu, T value) {
    return set_count_flags(cpu, static_cast<T>(value - 1), value == SIGN<T>);
};
inline constexpr auto increment = []<class T>(auto& cpu, T value) {
    return set_count_flags(cpu, static_cast<T>(value + 1), value == SIGN<T> - 1);
};
inline constexpr auto test = []<class Cpu>(Cpu& cpu, auto value) {
    if (Cpu::traits.test_clears_carry) cpu.cc &= ~FLAG_C;
    return set_logic_flags(cpu, value);
};
inline constexpr auto clear = []<class Cpu, class T>(Cpu& cpu, T) {
    if (!Cpu::traits.clear_keeps_carry) cpu.cc &= ~FLAG_C;
    return set_logic_flags(cpu, T{0});
};

/// Corrects the sum of two decimal bytes. It may set the carry, but never clears it.
inline constexpr auto adjust_decimal = [](auto& cpu, u8 value) {
    unsigned sum = value;
    if ((value & 0x0F) > 9 || cpu.cc & FLAG_H) sum += 0x06;
    if (value > 0x99 || carry(cpu)) sum += 0x60;
    if (sum > 0xFF) cpu.cc |= FLAG_C;
    return set_logic_flags(cpu, low_byte(sum));
};

/// The condition in the low four bits of a branch's opcode. Each odd one is the opposite of the one before it.
template <int condition, class Cpu> bool holds(const Cpu& cpu) {
    const bool zero = zero_flag(cpu);
    const bool negative = negative_flag(cpu);
    const bool overflow = cpu.cc & Cpu::traits.overflow;
    const bool odd_conditions[] = {
        false,                        // BRN
        carry(cpu) || zero,           // BLS
        carry(cpu),                   // BCS
        zero,                         // BEQ
        overflow,                     // BVS
        negative,                     // BMI
        negative != overflow,         // BLT
        negative != overflow || zero, // BLE
    };
    return odd_conditions[condition / 2] == bit(condition, 0);
}

} // namespace motorola
