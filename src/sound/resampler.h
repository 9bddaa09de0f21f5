// Brings one side of a mixer channel from its own frequency to the host's.
#pragma once

#include "sound/fir_filter.h"

#include <optional>
#include <span>

/// Steps through the source in fixed point or, with the filter option, runs it through a low-pass filter.
class Resampler {
public:
    static constexpr int FILTER_ORDER = 31;

    struct Progress {
        std::size_t consumed = 0, produced = 0;
    };

    /// A `lowpass` of 0 stands for half the lower frequency.
    void set_frequencies(int source, int output, int lowpass);
    /// For a new sample: forgets the position between two samples.
    void restart() { fraction = pivot = 0; }
    /// Adds the source to `sums` until either ends. A volume of 256 is unity. `Sample` is s8 or s16.
    template <typename Sample> Progress mix(std::span<const Sample> source, int volume, std::span<s32> sums);
    /// After a sample's end: adds what is still in the filter. Returns how many sums that reached.
    std::size_t flush(std::span<s32> sums);

private:
    template <typename Sample> Progress mix_stepping(std::span<const Sample> source, int volume, std::span<s32> sums);
    template <typename Sample> Progress mix_filtered(std::span<const Sample> source, int volume, std::span<s32> sums);

    int source_frequency = 0, output_frequency = 0, lowpass_frequency = 0;
    u64 step = 0, fraction = 0; ///< source samples, with 16 fractional bits
    s64 pivot = 0;              ///< with a filter: how far the source's clock is ahead of the output's
    std::optional<FirFilter> filter;
    FirFilterState history;
    bool history_is_stale = false;
};
