// Multiplication and division. Their time does not depend on the operands.
#include "cpu/m68000/decoder.h"
#include "cpu/m68000/exceptions.h"

namespace m68000 {
namespace {

// The extension word of the 68020's long forms names the low register in bits 14-12 and the high one in bits 2-0.
constexpr int IS_SIGNED = 11, HAS_64_BITS = 10;

/// `Factor` is u16 or s16.
template <class Factor> struct MultiplyWord {
    template <class T, Access access> static void run(u32 opcode) {
        const Factor source = read_source<T, access>(opcode);
        dx(opcode) = test<u32>(s64{static_cast<Factor>(dx(opcode))} * source);
    }
};

struct MultiplyLong {
    template <class T, Access access> static void run(u32 opcode) {
        const u32 word = fetch_word();
        const u32 source = read_source<T, access>(opcode);
        const auto widen = [word](u32 value) -> u64 { return bit(word, IS_SIGNED) ? s64{s32(value)} : s64{value}; };

        u32& low = data_register(word >> 12);
        const u64 product = widen(low) * widen(source);
        if (bit(word, HAS_64_BITS)) {
            data_register(word) = product >> 32;
            low = test(product);
        } else {
            low = test<u32>(product);
            cpu.overflow = product != widen(low);
        }
    }
};

// Every division clears C, as the family's reference has it: one by zero before its trap, so that the stacked status
// shows C clear, and one that overflows as well. A quotient that does not fit its destination sets V and changes
// nothing else, the quotient of the most negative dividend by -1 among them: +2^31 fits neither a word nor a long, so
// DIVS.W of 0x80000000 and DIVS.L of a 32-bit 0x80000000 by -1 report the overflow and leave the register, rather
// than give 0 with Z or 0x80000000 with N; and a 64-bit dividend's quotient of -2^31 fits a long and is written
// rather than reported. The 68020 divides as the 68000 does here, and the tests hold each of these.

/// `Divisor` is u16 or s16. The dedicated core saves the cycles of the division itself when the divisor is zero.
template <class Divisor, int division_cycles> struct DivideWord {
    template <class T, Access access> static void run(u32 opcode) {
        cpu.carry = false;
        const Divisor divisor = read_source<T, access>(opcode);
        if (divisor == 0) {
            if (!is_generic()) charge(-division_cycles);
            return trap(ZERO_DIVIDE);
        }
        const s64 dividend = std::is_signed_v<Divisor> ? s64{s32(dx(opcode))} : s64{dx(opcode)};
        const s64 quotient = dividend / divisor;
        cpu.overflow = quotient != static_cast<Divisor>(quotient);
        if (!cpu.overflow) dx(opcode) = static_cast<u32>(dividend % divisor) << 16 | set_nz<u16>(quotient);
    }
};

constexpr u64 negated_if(bool negate, u64 value) { return negate ? -value : value; }

/// Divides the magnitudes, since the host cannot divide the most negative number by -1.
void divide_long(u32 word, u32 divisor) {
    const bool is_signed = bit(word, IS_SIGNED);
    u32& low = data_register(word >> 12);
    u32& high = data_register(word);
    const u32 upper_half = bit(word, HAS_64_BITS) ? high : is_signed && sign_of(low) ? ~0u : 0;
    const u64 dividend = u64{upper_half} << 32 | low;

    const bool negative_dividend = is_signed && sign_of(dividend), negative_divisor = is_signed && sign_of(divisor);
    const bool negative_quotient = negative_dividend != negative_divisor;
    const u64 numerator = negated_if(negative_dividend, dividend);
    const u32 denominator = negated_if(negative_divisor, divisor);
    const u64 quotient = numerator / denominator;

    cpu.overflow = quotient > (is_signed ? 0x7FFFFFFFu + negative_quotient : 0xFFFFFFFFu);
    if (cpu.overflow) return;
    high = negated_if(negative_dividend, numerator % denominator);
    low = set_nz<u32>(negated_if(negative_quotient, quotient));
}

struct DivideLong {
    template <class T, Access access> static void run(u32 opcode) {
        cpu.carry = false;
        const u32 word = fetch_word();
        const u32 divisor = read_source<T, access>(opcode);
        divisor == 0 ? trap(ZERO_DIVIDE) : divide_long(word, divisor);
    }
};

constexpr Picker divu = of_size<DivideWord<u16, 95>, u16>, divs = of_size<DivideWord<s16, 112>, u16>;

using namespace ea;

// clang-format off
constexpr Form forms[] = {
    {"1100 ...0 11......", DATA,     of_size<MultiplyWord<u16>, u16>, { 54,  54,  30, 27}},
    {"1100 ...1 11......", DATA,     of_size<MultiplyWord<s16>, u16>, { 54,  54,  32, 27}},
    {"1000 ...0 11......", DATA,     divu,                            {133, 140, 108, 44}},
    {"1000 ...0 11......", INDEX,    divu,                            {135, 140, 108, 44}},
    {"1000 ...0 11......", CONSTANT, divu,                            {137, 140, 108, 44}},
    {"1000 ...1 11......", DATA,     divs,                            {150, 158, 122, 56}},
    {"1000 ...1 11......", INDEX,    divs,                            {152, 158, 122, 56}},
    {"1000 ...1 11......", CONSTANT, divs,                            {154, 158, 122, 56}},
    {"0100 1100 00......", DATA,     of_size<MultiplyLong, u32>,      on_68020(43), &long_times},
    {"0100 1100 01......", DATA,     of_size<DivideLong, u32>,        on_68020(84), &long_times},
};
// clang-format on

} // namespace

constinit const std::span<const Form> multiply_forms = forms;

} // namespace m68000
