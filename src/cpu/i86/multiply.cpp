// Multiplication and division. The type of the operand says whether they are signed.
#include "cpu/i86/instructions.h"

#include <limits>

namespace i86 {
namespace {

/// Where the upper half of a product or a dividend stands, and a remainder.
template <class Bits> Bits& upper_half() { return reg<Bits>(sizeof(Bits) == 1 ? int{AH} : int{DX}); }

template <class T> bool fits(s64 value) { return value == static_cast<T>(value); }

} // namespace

template <class T> void multiply(u8 modrm) {
    using Bits = std::make_unsigned_t<T>;
    const Operand<Bits> operand(modrm);
    const Bits factor = reg<Bits>(AX);
    const s64 product = s64{static_cast<T>(factor)} * static_cast<T>(operand.get());
    reg<Bits>(AX) = product;
    upper_half<Bits>() = product >> WIDTH<T>;
    // CF and OF tell that the product does not fit the lower half, on the V series as well: a small negative product
    // sets neither, as on the chips. The documented V series sets them for any upper half but 0, and so reports every
    // negative product of signed MUL as an overflow, though its upper half only repeats the sign.
    cpu.flags.carry = cpu.flags.overflow = !fits<T>(product);
    if (!is_nec()) {
        set_szp(factor);
        cpu.flags.set_zero(product == 0);
    }
    operand.charge(sized<T>(std::is_signed_v<T> ? IMUL_8 : MUL_8));
}

template <class T> void multiply_immediate(u8) {
    const Operand<u16> operand;
    const s16 factor = operand.get();
    const s32 product = factor * fetch<T>();
    operand.partner() = product;
    cpu.flags.carry = cpu.flags.overflow = !fits<s16>(product);
    operand.charge(sized<T>(IMUL_IMMEDIATE_8));
}

template <class T> void divide(u8 modrm) {
    using Bits = std::make_unsigned_t<T>;
    constexpr Timing timing = sized<T>(std::is_signed_v<T> ? IDIV_8 : DIV_8);
    const Operand<Bits> operand(modrm);
    const T divisor = operand.get();
    if (divisor == 0) {
        operand.charge(timing);
        return divide_error();
    }

    const s64 dividend = s64{static_cast<T>(upper_half<Bits>())} << WIDTH<T> | reg<Bits>(AX);
    const s64 quotient = dividend / divisor; // which must fit the destination, negative or not, as on the chips
    const bool is_lowest = std::is_signed_v<T> && quotient == std::numeric_limits<T>::min();
    const bool overflows = !fits<T>(quotient) || (is_lowest && !cpu.traits.lowest_quotient_fits);
    if (!overflows || !is_nec()) operand.charge(timing);
    if (overflows) return divide_error();
    reg<Bits>(AX) = quotient;
    upper_half<Bits>() = dividend % divisor;
}

template void multiply<u8>(u8);
template void multiply<s8>(u8);
template void multiply<u16>(u8);
template void multiply<s16>(u8);
template void multiply_immediate<s8>(u8);
template void multiply_immediate<s16>(u8);
template void divide<u8>(u8);
template void divide<s8>(u8);
template void divide<u16>(u8);
template void divide<s16>(u8);

} // namespace i86
