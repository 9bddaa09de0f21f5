// The Saturn's operations on fields: runs of nibbles within its 64-bit registers.
#pragma once

#include "cpu/saturn/context.h"

#include <optional>

namespace saturn {

inline void spend(int cycles) { saturn_icount -= cycles; }
inline void spend_on_nibbles(int count) { spend(2 * count); }

struct Field {
    constexpr Field(int first_nibble, int nibbles)
        : mask(~u64{0} >> (64 - 4 * nibbles)), shift(4 * first_nibble), count(nibbles) {}

    u64 of(u64 reg) const { return reg >> shift & mask; }
    void set(u64& reg, u64 value) const { reg = (reg & ~(mask << shift)) | (value & mask) << shift; }

    u64 mask; ///< of the field's value, once that is shifted down
    int shift;
    int count;
};

constexpr Field FIELD_B{0, 2}, FIELD_X{0, 3}, FIELD_A{0, 5}, FIELD_W{0, 16};
constexpr Field LOW_FOUR{0, 4};

constexpr Field nibble_at(int position) { return {position, 1}; }

/// For the codes 0 to 7: P, WP, XS, X, S, M, B and W.
inline Field field(int code) {
    static constexpr Field fixed[] = {{2, 1}, FIELD_X, {15, 1}, {3, 12}, FIELD_B, FIELD_W};
    return code == 0 ? nibble_at(cpu.p) : code == 1 ? Field(0, cpu.p + 1) : fixed[code - 2];
}

/// Where an instruction spends a whole nibble on the field, 15 is A.
inline std::optional<Field> any_field(int code) {
    if (code == 15) return FIELD_A;
    return code < 8 ? std::optional(field(code)) : std::nullopt;
}

inline void assign(u64& reg, Field field, u64 value) {
    field.set(reg, value);
    spend_on_nibbles(field.count);
}

inline void copy(u64& to, u64 from, Field field) { assign(to, field, field.of(from)); }

inline void exchange(u64& one, u64& other, Field field) {
    const u64 value = field.of(one);
    copy(one, other, field);
    field.set(other, value);
}

// Arithmetic

/// SETDEC makes sums, differences and steps decimal, with nines' complements: the HP 48's real numbers are binary-coded
/// decimal and its firmware does their arithmetic in this mode, so hexadecimal alone would miscount every one of them.
inline int radix() { return cpu.decimal ? 10 : 16; }

/// Brings a sum or difference of digits back into their range, and notes the carry or borrow.
template <int sign> u64 carry_over(int digit, int base) {
    cpu.carry = sign > 0 ? digit >= base : digit < 0;
    return (cpu.carry ? digit - sign * base : digit) & 15;
}

template <int sign> [[gnu::noinline]] u64 decimal_sum(u64 left, u64 right, int count) {
    u64 result = 0;
    cpu.carry = false;
    for (int shift = 0; shift < 4 * count; shift += 4) {
        const int digit = (left >> shift & 15) + sign * static_cast<int>((right >> shift & 15) + cpu.carry);
        result |= carry_over<sign>(digit, 10) << shift;
    }
    return result;
}

/// Adds the fields of two registers, or with a `sign` of -1 subtracts them.
template <int sign> void sum(u64& to, u64 left_register, u64 right_register, Field field) {
    const u64 left = field.of(left_register), right = field.of(right_register);
    if (cpu.decimal) return assign(to, field, decimal_sum<sign>(left, right, field.count));
    const u64 result = (sign > 0 ? left + right : left - right) & field.mask;
    cpu.carry = sign > 0 ? result < left : left < right;
    assign(to, field, result);
}

/// Adds or subtracts up to 16, and takes only as long as the carry runs.
template <int sign> void count_by(u64& reg, Field field, int amount, int base) {
    const int end = field.shift + 4 * field.count;
    int shift = field.shift;
    do {
        const u64 digit = reg >> shift & 15;
        reg ^= (digit ^ carry_over<sign>(static_cast<int>(digit) + sign * amount, base)) << shift;
        spend_on_nibbles(1);
        amount = 1;
        shift += 4;
    } while (cpu.carry && shift < end);
}

/// The ones' complement, or in decimal mode the nines'. It is all ones (or nines) less the field, which never borrows,
/// so the carry is cleared, where the documented r=-r-1 sets it when the field was 0; no program or trace at hand
/// tells the two apart.
inline void invert(u64& reg, Field field) {
    sum<-1>(reg, cpu.decimal ? 0x9999'9999'9999'9999 : ~u64{0}, reg, field);
    cpu.carry = false;
}

// Shifts

inline void lose(u64 bits_shifted_out) {
    if (bits_shifted_out) cpu.hst |= STICKY;
}

inline void shift_nibble_right(u64& reg, Field field) {
    lose(field.of(reg) & 15);
    assign(reg, field, field.of(reg) >> 4);
}

inline void shift_bit_right(u64& reg, Field field) {
    lose(field.of(reg) & 1);
    field.set(reg, field.of(reg) >> 1);
    spend(4);
}

inline void rotate_nibble(u64& reg, bool right) {
    if (right) lose(reg & 15);
    assign(reg, FIELD_W, std::rotr(reg, right ? 4 : -4));
}

// Comparisons, which end at the first nibble that decides them

inline bool equal(u64 left, u64 right, Field field) {
    const u64 difference = field.of(left ^ right);
    spend_on_nibbles(difference ? std::countr_zero(difference) / 4 : field.count);
    return difference == 0;
}

inline bool less(u64 left, u64 right, Field field) {
    spend_on_nibbles(field.count - (static_cast<int>(std::bit_width(field.of(left ^ right))) + 3) / 4);
    return field.of(left) < field.of(right);
}

} // namespace saturn
