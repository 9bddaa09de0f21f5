// Operations on one bit: any of a data register's 32, or of the 8 of a byte in memory.
#include "cpu/m68000/decoder.h"

namespace m68000 {
namespace {

enum class BitAction { test, change, clear, set };

// The size that the table names is ignored: the kind of operand decides it, a long for a register
// and a byte for memory.
template <BitAction action> struct OnBit {
    template <class, Access access> static void run(u32 opcode) {
        using T = std::conditional_t<access == Access::reg, u32, u8>;
        // An extension word with the bit's number comes before those of the operand's address, so
        // it must be fetched before the operand is decoded.
        const u32 number = bit(opcode, 8) ? dx(opcode) : fetch_word();
        // The number wraps at the operand's width: 12 means bit 12 of a register, but bit 4 of a
        // byte in memory.
        const T mask = 1u << number % WIDTH<T>;

        if constexpr (action == BitAction::test) {
            cpu.zero = !(read_source<T, access>(opcode) & mask);
        } else {
            const Destination<T, access> operand(opcode);
            T value = operand.get();
            cpu.zero = !(value & mask);
            // Z already holds the inverse of the old bit, which is just the new bit for a change,
            // so Z must be set first. With the value 0x08 and bit 3, Z is clear and the bit goes
            // to 0.
            set_bits(value, mask, action == BitAction::change ? cpu.zero : action == BitAction::set);
            operand.set(value);
        }
    }
};

struct TestAndSet {
    template <class T, Access access> static void run(u32 opcode) {
        const Destination<T, access> operand(opcode);
        // The flags describe the value before bit 7 is set: a byte of 0 sets Z and is written back
        // as 0x80.
        operand.set(test(operand.get()) | 0x80);
    }
};

constexpr Picker btst = of_size<OnBit<BitAction::test>, u8, Destinations>;
constexpr Picker bclr = of_size<OnBit<BitAction::clear>, u8>;
// Bit 6 is 1 in these forms, and bit 7 chooses: clear for change, set for set.
constexpr Picker bchg_bset = by_field<7, of_size<OnBit<BitAction::change>, u8>, of_size<OnBit<BitAction::set>, u8>>;

using namespace ea;

// clang-format off
constexpr Form forms[] = {
    // The bit's number is in a register.
    {"0000 ...1 00......", DATA,                 btst,                    { 4,  4,  4,  4}},
    {"0000 ...1 00......", DN,                   btst,                    { 6,  6,  6,  4}},
    {"0000 ...1 .1......", DN | MEMORY,          bchg_bset,               { 8,  8,  8,  4}},
    {"0000 ...1 10......", MEMORY,               bclr,                    { 8,  8, 10,  4}},
    {"0000 ...1 10......", DN,                   bclr,                    {10, 10, 10,  4}},
    // It is in an extension word.
    {"0000 1000 00......", MEMORY | PC_RELATIVE, btst,                    { 8,  8,  8,  4}},
    {"0000 1000 00......", DN,                   btst,                    {10, 10, 10,  4}},
    {"0000 1000 .1......", DN | MEMORY,          bchg_bset,               {12, 12, 12,  4}},
    {"0000 1000 10......", MEMORY,               bclr,                    {12, 12, 12,  4}},
    {"0000 1000 10......", DN,                   bclr,                    {14, 14, 14,  4}},

    {"0100 1010 11......", MEMORY,               of_size<TestAndSet, u8>, {14, 14, 14, 12}},
    {"0100 1010 11......", DN,                   of_size<TestAndSet, u8>, { 4,  4,  4,  4}},
};
// clang-format on

} // namespace

constinit const std::span<const Form> single_bit_forms = forms;

} // namespace m68000
