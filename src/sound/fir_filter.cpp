// A windowed-sinc low-pass filter in fixed point.
#include "sound/fir_filter.h"

#include <algorithm>

#include <cmath>
#include <numbers>

namespace {
// Coefficients carry 15 fractional bits, so 1.0 is stored as 32768, and filter_compute shifts its
// sum back by the same count.
constexpr int FRACTION_BITS = 15;
constexpr double UNITY = 1 << FRACTION_BITS;
} // namespace

FirFilter filter_lp_fir_alloc(double cutoff, int order) {
    using std::numbers::pi;
    FirFilter filter;
    int middle = (order - 1) / 2;

    double gain = 2 * cutoff;
    // The centre tap is the limit of the sinc at distance 0, where the loop's formula would divide
    // by zero. The window is 1 there.
    filter.coefficients[0] = static_cast<s32>(gain * UNITY);
    for (int i = 1; i <= middle; ++i) {
        const double hamming = 0.54 - 0.46 * std::cos(2 * pi * (i + middle) / (order - 1));
        const double tap = std::sin(2 * pi * cutoff * i) / (pi * i) * hamming;
        gain += 2 * tap;
        filter.coefficients[i] = static_cast<s32>(tap * UNITY);
    }
    // Dividing by the sum of all taps, the outer ones counted twice, lets a constant input pass at
    // its own level, apart from rounding.
    for (s32& coefficient : filter.coefficients) coefficient = static_cast<s32>(coefficient / gain);

    while (middle > 0 && filter.coefficients[middle] == 0) --middle;
    // Outer taps that came out as zero are dropped, so the order can be lower than the one asked
    // for, but it stays odd.
    filter.order = 2 * middle + 1;
    return filter;
}

void filter_state_reset(const FirFilter& filter, FirFilterState& state) {
    state.newest = 0;
    std::fill_n(state.inputs.begin(), filter.order, 0);
}

void filter_state_push(const FirFilter& filter, FirFilterState& state, s32 value) {
    // The ring wraps at the filter's order, not at the array's end, so a state belongs to filters
    // of one order.
    if (++state.newest >= filter.order) state.newest = 0;
    state.inputs[state.newest] = value;
}

// The documented sum is in 32 bits, which a loud input times a large coefficient passes; this one is in 64.
s32 filter_compute(const FirFilter& filter, const FirFilterState& state) {
    const int last = filter.order - 1;
    // The slot after the newest holds the oldest input, so the two indices start at the ends and
    // walk inwards. With order 5 and newest 1, the pairs are slots 1 and 2, then 0 and 3, and slot
    // 4 is the centre.
    int newer = state.newest;
    int older = newer;
    s64 sum = 0;
    for (int distance = filter.order / 2; distance > 0; --distance) {
        older = older >= last ? 0 : older + 1;
        sum += filter.coefficients[distance] * (s64{state.inputs[newer]} + state.inputs[older]);
        newer = newer == 0 ? last : newer - 1;
    }
    sum += s64{filter.coefficients[0]} * state.inputs[newer];
    return static_cast<s32>(sum >> FRACTION_BITS);
}
