// The operations of the 65C816 and their flags. Each works at the width of the value that it is given.
#pragma once

#include "cpu/g65816/registers.h"

namespace g65816 {

template <class T> constexpr int SIGN_BIT = 8 * sizeof(T) - 1;

template <class T> T set_nz(u32 result) {
    const auto value = static_cast<T>(result);
    cpu.z_result = value;
    cpu.n_result = static_cast<u8>(value >> (SIGN_BIT<T> - 7));
    return value;
}

template <class T> void set_register(u16& reg, u32 value) { assign(reg, set_nz<T>(value)); }

// Addition. A subtraction adds the complement.

template <class T> bool overflows(T left, T right, int sum) { return bit((left ^ sum) & (right ^ sum), SIGN_BIT<T>); }

template <class T> void add_binary(T value) {
    const auto a = static_cast<T>(cpu.a);
    const int sum = a + value + cpu.carry;
    cpu.overflow = overflows(a, value, sum);
    cpu.carry = sum >> (SIGN_BIT<T> + 1);
    set_register<T>(cpu.a, sum);
}

/// Digit by digit. V comes from the sum before its top digit is adjusted, at either width and for SBC as for ADC, as on
/// the chip: 0x50 + 0x50 sets it, which V from the corrected sum would not.
/// The documented steps correct the binary sum twice, by its low digit and then by the whole, which agrees with this
/// while every digit is 0 to 9 but not above: ADC 0x0A + 0x0F with carry gives 0x20 by them and 0x10 here, SBC 0xA0 -
/// 0x00 with carry 0x40 by them and 0xA0 here. The processor itself gives these, so they are kept.
template <class T> [[gnu::noinline]] void add_decimal(T value, bool is_complement) {
    const auto a = static_cast<T>(cpu.a);
    int sum = 0;
    for (int position = 0; position < SIGN_BIT<T>; position += 4) {
        int digit = bits(a, position, 4) + bits(value, position, 4) + cpu.carry;
        cpu.overflow = overflows(a, value, digit << position);
        cpu.carry = digit > (is_complement ? 15 : 9);
        if (is_complement && !cpu.carry) digit -= 6;
        if (!is_complement && cpu.carry) digit += 6;
        sum |= (digit & 0x0F) << position;
    }
    set_register<T>(cpu.a, sum);
}

template <class T> void add(T value, bool is_complement) {
    if (cpu.decimal) [[unlikely]]
        add_decimal(value, is_complement);
    else
        add_binary(value);
}

template <class T> void compare(u16 reg, T value) {
    cpu.carry = static_cast<T>(reg) >= value;
    set_nz<T>(reg - value);
}

// Operations that use an operand

inline constexpr auto lda = []<class T>(T value) { set_register<T>(cpu.a, value); };
inline constexpr auto ldx = []<class T>(T value) { cpu.x = set_nz<T>(value); };
inline constexpr auto ldy = []<class T>(T value) { cpu.y = set_nz<T>(value); };
inline constexpr auto ora = []<class T>(T value) { set_register<T>(cpu.a, cpu.a | value); };
inline constexpr auto ana = []<class T>(T value) { set_register<T>(cpu.a, cpu.a & value); }; ///< AND
inline constexpr auto eor = []<class T>(T value) { set_register<T>(cpu.a, cpu.a ^ value); };
inline constexpr auto adc = []<class T>(T value) { add<T>(value, false); };
inline constexpr auto sbc = []<class T>(T value) { add<T>(~value, true); };
inline constexpr auto cmp = [](auto value) { compare(cpu.a, value); };
inline constexpr auto cpx = [](auto value) { compare(cpu.x, value); };
inline constexpr auto cpy = [](auto value) { compare(cpu.y, value); };

/// All that BIT does with an immediate operand.
inline constexpr auto test_z = [](auto value) { cpu.z_result = cpu.a & value; };

inline constexpr auto bit_test = []<class T>(T value) {
    set_nz<T>(value);
    cpu.overflow = bit(value, SIGN_BIT<T> - 1);
    test_z(value);
};

// Operations that change an operand

template <class T> T shifted(u32 result, bool carry) {
    cpu.carry = carry;
    return set_nz<T>(result);
}

inline constexpr auto asl = []<class T>(T value) { return shifted<T>(value << 1, bit(value, SIGN_BIT<T>)); };
inline constexpr auto lsr = []<class T>(T value) { return shifted<T>(value >> 1, bit(value, 0)); };
inline constexpr auto rol = []<class T>(T value) {
    return shifted<T>(value << 1 | cpu.carry, bit(value, SIGN_BIT<T>));
};
inline constexpr auto ror = []<class T>(T value) {
    return shifted<T>(value >> 1 | cpu.carry << SIGN_BIT<T>, bit(value, 0));
};
inline constexpr auto inc = []<class T>(T value) { return set_nz<T>(value + 1); };
inline constexpr auto dec = []<class T>(T value) { return set_nz<T>(value - 1); };

inline constexpr auto tsb = []<class T>(T value) -> T {
    test_z(value);
    return value | cpu.a;
};

inline constexpr auto trb = []<class T>(T value) -> T {
    test_z(value);
    return value & ~cpu.a;
};

} // namespace g65816
