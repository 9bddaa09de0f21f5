// Shifts and rotations.
#include "cpu/m68000/decoder.h"

namespace m68000 {
namespace {

// Each operation takes a count of 1 to 63, and works in 64 bits so that the operand's width is no special case.

template <class T> T shifted(u64 result, bool last_bit_out) {
    // An operation that needs V must set it after this call. Rotate does not come through here,
    // because it has to leave X alone.
    cpu.overflow = false;
    cpu.extend = cpu.carry = last_bit_out;
    return set_nz<T>(result);
}

struct LogicalLeft {
    template <class T> static T apply(T value, u32 count) {
        const u64 result = u64{value} << count;
        // The last bit out lands just above the operand: the byte 0x81 shifted by 1 gives 0x102,
        // so bit 8 sets C and X, and 0x02 remains.
        return shifted<T>(result, bit(result, WIDTH<T>));
    }
};

struct LogicalRight {
    template <class T> static T apply(T value, u32 count) {
        // Stopping one step short leaves the last bit out in bit 0. A count of 0 would wrap around
        // here, so callers must keep it away.
        const u64 almost = u64{value} >> (count - 1);
        return shifted<T>(almost >> 1, bit(almost, 0));
    }
};

/// V tells whether the sign changed at any step, which is when shifting back does not restore the operand.
struct ArithmeticLeft {
    template <class T> static T apply(T value, u32 count) {
        const T result = LogicalLeft::apply(value, count);
        // This has to follow the shift, which clears V. The byte 0x40 shifted by 1 becomes 0x80,
        // and -128 >> 1 is -64 rather than 64, so V is set; 0xC0 comes back as -64, so V stays
        // clear.
        cpu.overflow = s64{Signed<T>(result)} >> count != Signed<T>(value);
        return result;
    }
};

struct ArithmeticRight {
    template <class T> static T apply(T value, u32 count) {
        // The sign fills in however far the count exceeds the width: the byte 0x80 shifted by 9
        // gives 0xFF, with C set.
        const s64 almost = s64{Signed<T>(value)} >> (count - 1);
        return shifted<T>(almost >> 1, bit(almost, 0));
    }
};

template <bool left> struct Rotate {
    template <class T> static T apply(T value, u32 count) {
        const T result = test(left ? std::rotl(value, count) : std::rotr(value, count));
        // The last bit moved has come round to the other end, so C is read from the result.
        cpu.carry = left ? bit(result, 0) : sign_of(result);
        return result;
    }
};

template <bool left> struct RotateWithExtend {
    template <class T> static T apply(T value, u32 count) {
        constexpr u32 RING_WIDTH = WIDTH<T> + 1;
        // A right rotation runs as the left one that completes the ring: for a byte, 1 to the
        // right is 8 to the left out of 9. A count of 0 leaves the ring as it was, and C then
        // takes X.
        const u32 steps_left = left ? count % RING_WIDTH : RING_WIDTH - count % RING_WIDTH;
        const u64 ring = u64{cpu.extend} << WIDTH<T> | value;
        const u64 result = ring << steps_left | ring >> (RING_WIDTH - steps_left);
        return shifted<T>(result, bit(result, WIDTH<T>));
    }
};

template <class Operation> constexpr bool rotates_extend = false;
template <bool left> constexpr bool rotates_extend<RotateWithExtend<left>> = true;

template <class Operation> struct ByConstant {
    template <class T> static void run(u32 opcode) {
        const u32 count = quick_data(opcode);
        u32& reg = data_register(opcode);
        set_low<T>(reg, Operation::template apply<T>(reg, count));
        charge(count * cpu.traits.shift_per_constant_bit);
    }
};

template <class Operation> struct ByRegister {
    template <class T> static void run(u32 opcode) {
        const u32 count = dx(opcode) % 64;
        u32& reg = data_register(opcode);
        // With a count of 0 the register and X stay as they are and only the flags are set; the
        // rotations through X still run, to copy X into C.
        if (count == 0 && !rotates_extend<Operation>)
            test<T>(reg);
        else
            set_low<T>(reg, Operation::template apply<T>(reg, count));
        // The cost follows the count modulo 64, not modulo the width: a byte rotated by 40 pays
        // for 40 bits.
        charge(count * cpu.traits.shift_per_register_bit);
    }
};

template <class Operation> void shift_memory(u32 opcode) {
    const Destination<u16, Access::any> operand(opcode);
    operand.set(Operation::apply(operand.get(), 1));
}

/// Bit 5 tells where the count is.
template <class Operation>
constexpr Picker of_register = by_field<5, by_size<ByConstant<Operation>>, by_size<ByRegister<Operation>>>;
// Bits 7 and 6 are fixed in the memory forms, so there is no size to pick by.
template <class Operation> constexpr Picker of_memory = only<shift_memory<Operation>>;

// Bit 8 is set for left.
constexpr Picker lsd = by_field<8, of_register<LogicalRight>, of_register<LogicalLeft>>;
constexpr Picker roxd = by_field<8, of_register<RotateWithExtend<false>>, of_register<RotateWithExtend<true>>>;
constexpr Picker rod = by_field<8, of_register<Rotate<false>>, of_register<Rotate<true>>>;
constexpr Picker lsd_memory = by_field<8, of_memory<LogicalRight>, of_memory<LogicalLeft>>;
constexpr Picker roxd_memory = by_field<8, of_memory<RotateWithExtend<false>>, of_memory<RotateWithExtend<true>>>;
constexpr Picker rod_memory = by_field<8, of_memory<Rotate<false>>, of_memory<Rotate<true>>>;

using namespace ea;

// clang-format off
constexpr Form forms[] = {
    {"1110 ...0 ss.00...", NONE,   of_register<ArithmeticRight>, {6, 6, 6,  6}, {8, 8, 8,  6}},
    {"1110 ...1 ss.00...", NONE,   of_register<ArithmeticLeft>,  {6, 6, 6,  8}, {8, 8, 8,  8}},
    {"1110 .... ss001...", NONE,   lsd,                          {6, 6, 6,  4}, {8, 8, 8,  4}},
    {"1110 .... ss101...", NONE,   lsd,                          {6, 6, 6,  6}, {8, 8, 8,  6}},
    {"1110 .... ss.10...", NONE,   roxd,                         {6, 6, 6, 12}, {8, 8, 8, 12}},
    {"1110 .... ss.11...", NONE,   rod,                          {6, 6, 6,  8}, {8, 8, 8,  8}},
    {"1110 0000 11......", MEMORY, of_memory<ArithmeticRight>,   {8, 8, 8,  5}},
    {"1110 0001 11......", MEMORY, of_memory<ArithmeticLeft>,    {8, 8, 8,  6}},
    {"1110 001. 11......", MEMORY, lsd_memory,                   {8, 8, 8,  5}},
    {"1110 010. 11......", MEMORY, roxd_memory,                  {8, 8, 8,  5}},
    {"1110 011. 11......", MEMORY, rod_memory,                   {8, 8, 8,  7}},
};
// clang-format on

} // namespace

constinit const std::span<const Form> shift_forms = forms;

} // namespace m68000
