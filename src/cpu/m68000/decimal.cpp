// Binary-coded decimal. The two cores agree on all that Motorola defines, but not on N, V or digits above 9.
#include "cpu/m68000/decoder.h"
#include "cpu/m68000/operations.h"

namespace m68000 {
namespace {

int low_digit(int value) { return value & 0x0F; }
int high_digit(int value) { return value & 0xF0; } ///< in its place

u8 decimal_result(int result, bool carry) {
    cpu.extend = cpu.carry = cpu.negative = carry;
    return clear_z_unless_zero<u8>(result);
}

// The dedicated core works in binary and adjusts afterwards.

struct AddThenAdjust {
    static u8 apply(u8 destination, u8 source) {
        const int sum = destination + source + cpu.extend;
        const bool half_carry = low_digit(destination) + low_digit(source) + cpu.extend > 9;
        const bool carry = sum > 0x99;
        return decimal_result(sum + (half_carry ? 0x06 : 0) + (carry ? 0x60 : 0), carry);
    }
};

struct SubtractThenAdjust {
    static u8 apply(u8 destination, u8 source) {
        const unsigned difference = destination - source - cpu.extend;
        const bool half_borrow = static_cast<unsigned>(low_digit(destination) - low_digit(source) - cpu.extend) > 9;
        const bool borrow = difference > 0x99;
        return decimal_result(difference - (half_borrow ? 0x06 : 0) - (borrow ? 0x60 : 0),
                              borrow || (half_borrow && difference < 6));
    }
};

// The generic core goes digit by digit.

struct AddDigits {
    static u8 apply(u8 destination, u8 source) {
        int sum = low_digit(destination) + low_digit(source) + cpu.extend;
        if (sum > 9) sum += 6;
        sum += high_digit(destination) + high_digit(source);
        const u8 result = decimal_result(sum > 0x99 ? sum - 0xA0 : sum, sum > 0x99);
        cpu.negative = cpu.overflow = sign_of(result);
        return result;
    }
};

struct SubtractDigits {
    static u8 apply(u8 destination, u8 source) {
        unsigned difference = low_digit(destination) - low_digit(source) - cpu.extend;
        if (difference > 9) difference -= 6;
        difference += high_digit(destination) - high_digit(source);
        cpu.overflow = false;
        return decimal_result(difference > 0x99 ? difference + 0xA0 : difference, difference > 0x99);
    }
};

constexpr u8 HUNDRED = 0x9A; // ninety and ten

/// The generic core's NBCD, or `HUNDRED` for the complement of nothing. Sets V, as both cores do.
u8 tens_complement(u8 value) {
    const u8 raw = HUNDRED - cpu.extend - value;
    const u8 adjusted = raw != HUNDRED && low_digit(raw) == 0x0A ? high_digit(raw) + 0x10 : raw;
    cpu.overflow = !sign_of(raw) && sign_of(adjusted);
    return adjusted;
}

struct NegateDecimal {
    template <class T, Access access> static void run(u32 opcode) {
        const Destination<u8, access> operand(opcode);
        const u8 value = operand.get();
        u8 result = tens_complement(value);
        if (!is_generic())
            operand.set(result = SubtractThenAdjust::apply(0, value));
        else if (result != HUNDRED)
            operand.set(decimal_result(result, true));
        else
            cpu.extend = cpu.carry = false;
        cpu.negative = sign_of(result);
    }
};

// PACK and UNPK go between two digits in a byte and one in each byte of a word, which an adjustment is added to.

u8 packed(u32 word) { return high_digit(word >> 4) | low_digit(word); }
u16 unpacked(u8 byte) { return high_digit(byte) << 4 | low_digit(byte); }

void pack_register(u32 opcode) { set_low<u8>(dx(opcode), packed(data_register(opcode) + fetch_word())); }
void unpack_register(u32 opcode) { set_low<u16>(dx(opcode), unpacked(data_register(opcode)) + fetch_word()); }

// In memory the word of digits stands as every word does, its high byte at the lower address: PACK reads "38" as $38,
// and UNPK writes $3437 as "47", as the chip does, rather than with the bytes the other way round.

void pack_memory(u32 opcode) {
    const u8 low = read<u8>(predecrement(opcode, 1));
    const u8 high = read<u8>(predecrement(opcode, 1));
    const u8 result = packed(make_word(high, low) + fetch_word());
    write<u8>(predecrement(opcode >> 9, 1), result);
}

void unpack_memory(u32 opcode) {
    const u8 source = read<u8>(predecrement(opcode, 1));
    const u16 result = unpacked(source) + fetch_word();
    write<u8>(predecrement(opcode >> 9, 1), low_byte(result));
    write<u8>(predecrement(opcode >> 9, 1), high_byte(result));
}

/// Bit 14 tells ABCD from SBCD.
template <template <class> class Instruction, class Subtraction, class Addition>
constexpr Picker abcd_sbcd =
    by_field<14, only<Instruction<Subtraction>::template run<u8>>, only<Instruction<Addition>::template run<u8>>>;

template <template <class> class Instruction>
constexpr Picker dedicated = abcd_sbcd<Instruction, SubtractThenAdjust, AddThenAdjust>;
template <template <class> class Instruction>
constexpr Picker generic = abcd_sbcd<Instruction, SubtractDigits, AddDigits>;

using namespace ea;

// clang-format off
constexpr Form forms[] = {
    {"1.00 ...1 00000...", NONE,   dedicated<BetweenRegisters>, { 6, NO, NO, NO}},
    {"1.00 ...1 00001...", NONE,   dedicated<BetweenStrings>,   {18, NO, NO, NO}},
    {"1.00 ...1 00000...", NONE,   generic<BetweenRegisters>,   {NO,  6,  6,  4}},
    {"1.00 ...1 00001...", NONE,   generic<BetweenStrings>,     {NO, 18, 18, 16}},
    {"0100 1000 00......", DN,     of_size<NegateDecimal, u8>,  { 6,  6,  6,  6}},
    {"0100 1000 00......", MEMORY, of_size<NegateDecimal, u8>,  { 8,  8,  8,  6}},
    {"1000 ...1 01000...", NONE,   only<pack_register>,         on_68020(6)},
    {"1000 ...1 01001...", NONE,   only<pack_memory>,           on_68020(13)},
    {"1000 ...1 10000...", NONE,   only<unpack_register>,       on_68020(8)},
    {"1000 ...1 10001...", NONE,   only<unpack_memory>,         on_68020(13)},
};
// clang-format on

} // namespace

constinit const std::span<const Form> decimal_forms = forms;

} // namespace m68000
