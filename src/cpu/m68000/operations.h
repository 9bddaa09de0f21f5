// The two-operand operations with their flags, and the instructions that more than one group combines them with.
#pragma once

#include "cpu/m68000/addressing.h"

namespace m68000 {

// V is the signed overflow and C the unsigned borrow: for bytes, 0x80 less 0x01 gives 0x7F with V
// set and C and N clear. X stays untouched, so Subtract has to copy it from C itself.
template <class T> void compare(T destination, T source) {
    Signed<T> difference;
    cpu.overflow = __builtin_sub_overflow(Signed<T>(destination), Signed<T>(source), &difference);
    cpu.carry = destination < source;
    set_nz<T>(difference);
}

/// Z is only ever cleared, so that it ends up telling of all the parts of a longer number.
template <class T> T clear_z_unless_zero(T result) {
    if (result != 0) cpu.zero = false;
    return result;
}

struct Add {
    template <class T> static T apply(T destination, T source) {
        Signed<T> sum;
        cpu.overflow = __builtin_add_overflow(Signed<T>(destination), Signed<T>(source), &sum);
        // A sum that wrapped is smaller than either operand: 0xFF + 0x02 leaves 0x01, below 0x02,
        // so C and X are set.
        cpu.extend = cpu.carry = static_cast<T>(sum) < source;
        return set_nz<T>(sum);
    }
};

struct Subtract {
    template <class T> static T apply(T destination, T source) {
        compare(destination, source);
        cpu.extend = cpu.carry;
        return destination - source;
    }
};

/// ADDX and SUBX.
template <int direction> struct WithExtend {
    template <class T> static T apply(T destination, T source) {
        // In 64 bits nothing wraps, so a carry or borrow shows as a difference from the truncated
        // result: byte 0x00 less 0x00 with X set is -1, not 0xFF. Both sums must be taken before X
        // is overwritten.
        const s64 as_unsigned = destination + direction * (s64{source} + cpu.extend);
        const s64 as_signed = Signed<T>(destination) + direction * (s64{Signed<T>(source)} + cpu.extend);
        const T result = as_unsigned;
        cpu.extend = cpu.carry = as_unsigned != result;
        cpu.overflow = as_signed != Signed<T>(result);
        // N is set by hand because set_nz would also set Z on a zero result.
        cpu.negative = sign_of(result);
        return clear_z_unless_zero(result);
    }
};
using AddExtended = WithExtend<+1>;
using SubtractExtended = WithExtend<-1>;

struct And {
    template <class T> static T apply(T destination, T source) { return test<T>(destination & source); }
};

struct Or {
    template <class T> static T apply(T destination, T source) { return test<T>(destination | source); }
};

struct Eor {
    template <class T> static T apply(T destination, T source) { return test<T>(destination ^ source); }
};

template <class Operation, class T, Access access> void modify(u32 field, T source) {
    // One Destination serves the read and the write, so a predecrement happens once.
    const Destination<T, access> destination(field);
    destination.set(Operation::apply(destination.get(), source));
}

/// Dy,Dx
template <class Operation> struct BetweenRegisters {
    template <class T> static void run(u32 opcode) {
        modify<Operation, T, Access::reg>(opcode >> 9, data_register(opcode));
    }
};

/// -(Ay),-(Ax)
template <class Operation> struct BetweenStrings {
    template <class T> static void run(u32 opcode) {
        // The source is read before modify forms the destination: with bytes and A0 at 0x1000 for
        // both, the source is at 0x0FFF and the destination at 0x0FFE.
        modify<Operation, T, Access::predecrement>(opcode >> 9, read_source<T, Access::predecrement>(opcode));
    }
};

} // namespace m68000
