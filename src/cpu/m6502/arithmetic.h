// The operations of the 6502 family and their flags.
#pragma once

#include "cpu/m6502/registers.h"

namespace m6502 {

u8 set_nz(auto& cpu, u8 value) {
    cpu.nz = value;
    return value;
}

u8 set_nzc(auto& cpu, u8 value, bool carry) {
    cpu.set_flags(FLAG_C, flag_if(carry, FLAG_C));
    cpu.nz = value;
    return value;
}

/// Sets the flags of a comparison and returns the difference.
u8 difference(auto& cpu, u8 left, u8 right) { return set_nzc(cpu, left - right, left >= right); }

/// Z tells whether `value` has none of the bits of `mask`.
void test_bits(auto& cpu, u8 value, u8 mask) { cpu.nz = nz_result(cpu.negative(), !(value & mask)); }

/// The same, with the two top bits of `value` copied into N and V.
void test_and_copy_bits(auto& cpu, u8 value, u8 mask) {
    cpu.nz = nz_result(value & FLAG_N, !(value & mask));
    cpu.set_flags(FLAG_V, value & FLAG_V);
}

// Addition and subtraction

constexpr u8 overflow_flag(u8 left, u8 right, unsigned sum) { return ((left ^ sum) & (right ^ sum) & 0x80) >> 1; }

/// A binary sum as any host makes it.
void add_binary_portably(auto& cpu, u8 value) {
    const unsigned sum = cpu.a + value + cpu.carry();
    cpu.set_flags(FLAG_V | FLAG_C, overflow_flag(cpu.a, value, sum) | sum >> 8);
    cpu.nz = low_byte(sum);
    cpu.a = sum;
}

void add_binary(auto& cpu, u8 value) {
#if defined(__x86_64__) || defined(__i386__)
    // The host's own add with carry gives C and V as the 6502's does: bt copies C into the host's carry, and only the
    // host's flags and `sum` change.
    u8 sum = cpu.a;
    bool carry, overflow;
    asm("bt $0, %k[p]\n\tadcb %[value], %[sum]"
        : [sum] "+q"(sum), "=@ccc"(carry), "=@cco"(overflow)
        : [value] "qm"(value), [p] "r"(cpu.p)
        : "cc");
    cpu.set_flags(FLAG_V | FLAG_C, overflow << 6 | carry);
    cpu.nz = sum;
    cpu.a = sum;
#else
    add_binary_portably(cpu, value);
#endif
}

/// The NMOS chips take Z from the binary sum, and N, like V, from the sum before its high digit is adjusted.
[[gnu::noinline]] inline void add_decimal(Registers& cpu, u8 value, bool cmos) {
    unsigned low = (cpu.a & 0x0F) + (value & 0x0F) + cpu.carry();
    unsigned high = (cpu.a & 0xF0) + (value & 0xF0);
    const bool zero = low_byte(low + high) == 0;
    if (low > 9) {
        low += 6;
        high += 0x10;
    }
    cpu.nz = nz_result(high & FLAG_N, zero);
    cpu.set_flags(FLAG_V, overflow_flag(cpu.a, value, high));
    if (high > 0x90) high += 0x60;
    cpu.set_flags(FLAG_C, flag_if(high > 0xFF, FLAG_C));
    cpu.a = (high & 0xF0) | (low & 0x0F);
    if (cmos) set_nz(cpu, cpu.a);
}

/// The NMOS chips take all flags from the binary difference.
[[gnu::noinline]] inline void subtract_decimal(Registers& cpu, u8 value, bool cmos) {
    int low = (cpu.a & 0x0F) - (value & 0x0F) - !cpu.carry();
    int high = (cpu.a & 0xF0) - (value & 0xF0);
    if (low < 0) {
        low -= 6;
        high -= 0x10;
    }
    if (high < 0) high -= 0x60;
    add_binary(cpu, ~value);
    cpu.a = (high & 0xF0) | (low & 0x0F);
    if (cmos) set_nz(cpu, cpu.a);
}

bool is_decimal(const auto& cpu) { return (cpu.p & FLAG_D) && cpu.traits().has_decimal_mode; }

// Operations that use an operand

inline constexpr auto adc = [](auto& cpu, u8 value) {
    if (is_decimal(cpu)) [[unlikely]]
        on_shared(cpu, [value](auto& shared) { add_decimal(shared, value, shared.traits().cmos); });
    else
        add_binary(cpu, value);
};

inline constexpr auto sbc = [](auto& cpu, u8 value) {
    if (is_decimal(cpu)) [[unlikely]]
        on_shared(cpu, [value](auto& shared) { subtract_decimal(shared, value, shared.traits().cmos); });
    else
        add_binary(cpu, ~value);
};

inline constexpr auto ora = [](auto& cpu, u8 value) { cpu.a = set_nz(cpu, cpu.a | value); };
inline constexpr auto ana = [](auto& cpu, u8 value) { cpu.a = set_nz(cpu, cpu.a & value); }; ///< AND
inline constexpr auto eor = [](auto& cpu, u8 value) { cpu.a = set_nz(cpu, cpu.a ^ value); };
inline constexpr auto cmp = [](auto& cpu, u8 value) { difference(cpu, cpu.a, value); };
inline constexpr auto cpx = [](auto& cpu, u8 value) { difference(cpu, cpu.x, value); };
inline constexpr auto cpy = [](auto& cpu, u8 value) { difference(cpu, cpu.y, value); };
inline constexpr auto bit_test = [](auto& cpu, u8 value) { test_and_copy_bits(cpu, value, cpu.a); };

// Operations that change an operand

inline constexpr auto asl = [](auto& cpu, u8 value) { return set_nzc(cpu, value << 1, bit(value, 7)); };
inline constexpr auto lsr = [](auto& cpu, u8 value) { return set_nzc(cpu, value >> 1, bit(value, 0)); };
inline constexpr auto rol = [](auto& cpu, u8 value) { return set_nzc(cpu, value << 1 | cpu.carry(), bit(value, 7)); };
inline constexpr auto ror = [](auto& cpu, u8 value) {
    return set_nzc(cpu, value >> 1 | cpu.carry() << 7, bit(value, 0));
};
inline constexpr auto inc = [](auto& cpu, u8 value) { return set_nz(cpu, value + 1); };
inline constexpr auto dec = [](auto& cpu, u8 value) { return set_nz(cpu, value - 1); };

inline constexpr auto tsb = [](auto& cpu, u8 value) -> u8 {
    test_bits(cpu, value, cpu.a);
    return value | cpu.a;
};

inline constexpr auto trb = [](auto& cpu, u8 value) -> u8 {
    test_bits(cpu, value, cpu.a);
    return value & ~cpu.a;
};

} // namespace m6502
