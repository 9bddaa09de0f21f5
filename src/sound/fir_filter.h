// The linear-phase low-pass filter with which the mixer can band-limit a channel while resampling it.
#pragma once

#include "base/types.h"

#include <array>

constexpr int FIR_MAX_ORDER = 51;

struct FirFilter {
    /// In units of 1/32768. The response is symmetric: entry k weighs both taps at distance k from the centre.
    std::array<s32, FIR_MAX_ORDER / 2 + 1> coefficients{};
    int order = 1;
};

/// The last `order` inputs, as a ring.
struct FirFilterState {
    int newest = 0;
    std::array<s32, FIR_MAX_ORDER> inputs{};
};

/// Designs a filter. `cutoff` is relative to the sampling rate, 0.5 at most; `order` is odd.
FirFilter filter_lp_fir_alloc(double cutoff, int order);

/// Forgets the filter's inputs: the first `order` of them, the only ones it reads.
void filter_state_reset(const FirFilter& filter, FirFilterState& state);
void filter_state_push(const FirFilter& filter, FirFilterState& state, s32 value);
s32 filter_compute(const FirFilter& filter, const FirFilterState& state);
