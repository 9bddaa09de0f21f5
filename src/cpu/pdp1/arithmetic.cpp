// The PDP-1's arithmetic unit: products, quotients and shifts.
#include "cpu/pdp1/context.h"

#include <utility>

namespace pdp1 {
namespace {

u32 magnitude(u32 word) { return is_negative(word) ? complement(word) : word; }

/// The optional units run at their own pace, which is counted in hundredths of a microsecond.
void spend_hundredths(int time) { pdp1_ICount = static_cast<int>((s64{pdp1_ICount} * 100 - time - 50) / 100); }

void complement_pair() {
    cpu.ac = complement(cpu.ac);
    cpu.io = complement(cpu.io);
}

void halve_pair() {
    cpu.io = cpu.io >> 1 | (cpu.ac & 1) << 17;
    cpu.ac >>= 1;
}

/// Doubles the pair. The new bit of the quotient, which is also returned, is 1 if AC was positive.
bool shift_in_quotient_bit() {
    const bool positive = !is_negative(cpu.ac);
    cpu.ac = (cpu.ac << 1 | cpu.io >> 17) & WORD;
    cpu.io = (cpu.io << 1 | positive) & WORD;
    return positive;
}

void multiply_step() {
    if (bit(cpu.io, 0)) cpu.ac = end_around(cpu.ac + load());
    halve_pair();
}

void divide_step() {
    const bool positive = shift_in_quotient_bit();
    cpu.ac = normalised(end_around(cpu.ac + (positive ? complement(cpu.mb) : cpu.mb + 1)));
}

/// Divides the magnitudes without restoring, and returns the time it took.
int divide_magnitudes() {
    int time = 2000;
    for (int step = 0; step < 18; ++step) {
        const bool positive = shift_in_quotient_bit();
        if (!positive) {
            cpu.ac = end_around(cpu.ac + 1);
            time += 60;
        }
        cpu.ac = normalised(end_around(cpu.ac + (positive ? complement(cpu.mb) : cpu.mb)));
    }
    return time;
}

/// Shifts a value of `width` bits, whose highest is the sign. An arithmetic shift fills with copies of that.
u64 shifted(u64 value, int width, int places, bool right, bool arithmetic) {
    const u64 sign = u64{1} << (width - 1), all = 2 * sign - 1;
    const u64 entering = !arithmetic ? value : value & sign ? all : 0;
    if (right) return (value >> places | entering << (width - places)) & all;
    const u64 result = (value << places | entering >> (width - places)) & all;
    return arithmetic ? (result & ~sign) | (value & sign) : result;
}

} // namespace

/// The full product stands one place up in AC and IO.
void multiply() {
    if (!cpu.options.hw_multiply) return multiply_step();

    const bool negative = is_negative(cpu.ac ^ load());
    const u32 multiplier = magnitude(cpu.ac);
    cpu.mb = magnitude(cpu.mb);
    const u64 product = u64{multiplier} * cpu.mb << 1;
    cpu.ac = static_cast<u32>(product >> 18);
    cpu.io = product & WORD;
    if (negative) complement_pair();
    spend_hundredths(400 + 65 * std::popcount(multiplier));
}

/// A full division that succeeds skips, with the quotient in AC and the remainder in IO.
void divide() {
    load();
    if (!cpu.options.hw_divide) return divide_step();

    const bool negative_dividend = is_negative(cpu.ac), negative_quotient = is_negative(cpu.ac ^ cpu.mb);
    if (negative_dividend) complement_pair();
    cpu.mb = magnitude(cpu.mb);
    cpu.ac = normalised(end_around(cpu.ac + complement(cpu.mb)));

    const bool fits = is_negative(cpu.ac);
    spend_hundredths(fits ? divide_magnitudes() : 200);
    cpu.ac = normalised(end_around(cpu.ac + cpu.mb));
    if (fits) cpu.ac >>= 1;
    if (negative_dividend && cpu.ac != 0) cpu.ac = complement(cpu.ac);
    if (fits ? negative_quotient && cpu.io != 0 : negative_dividend) cpu.io = complement(cpu.io);
    if (!fits) return;

    cpu.mb = cpu.ac;
    std::swap(cpu.ac, cpu.io);
    skip();
}

/// Moves by as many places as there are ones in the low nine bits of the instruction.
void shift() {
    enum { NEITHER, IN_AC, IN_IO, IN_BOTH };
    const auto moved = [](u64 value, int width) {
        return shifted(value, width, std::popcount(cpu.mb & 0777), bit(cpu.mb, 12), bit(cpu.mb, 11));
    };
    switch (bits(cpu.mb, 9, 2)) {
    case IN_AC: cpu.ac = static_cast<u32>(moved(cpu.ac, 18)); break;
    case IN_IO: cpu.io = static_cast<u32>(moved(cpu.io, 18)); break;
    case IN_BOTH:
        const u64 pair = moved(u64{cpu.ac} << 18 | cpu.io, 36);
        cpu.ac = static_cast<u32>(pair >> 18);
        cpu.io = pair & WORD;
    }
}

} // namespace pdp1
