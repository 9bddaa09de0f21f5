// The mixer's inner loops.
#include "sound/resampler.h"

#include "host/options.h"

#include <algorithm>

namespace {

constexpr int FRACTION_BITS = 16;

// Both widths come out on the 16-bit scale.
s32 scaled(s8 sample, int volume) { return sample * volume; }
s32 scaled(s16 sample, int volume) { return sample * volume >> 8; }

// What enters the filter is rounded towards zero, so that quiet samples of either sign fall silent alike.
s32 filter_input(s8 sample, int volume) { return sample * volume; }
s32 filter_input(s16 sample, int volume) { return sample * volume / 256; }

} // namespace

void Resampler::set_frequencies(int source, int output, int lowpass) {
    source = std::max(source, 0);
    if (source != source_frequency || output != output_frequency || lowpass != lowpass_frequency) {
        source_frequency = source;
        output_frequency = output;
        lowpass_frequency = lowpass;
        step = (u64(source) << FRACTION_BITS) / output;

        filter.reset();
        if (options.use_filter && source != 0 && (source != output || lowpass != 0)) {
            // Below 2 Hz half the lower frequency is none, and a filter of no band would divide by a gain of 0: the
            // cut-off is at least 1 Hz.
            const int half = std::max(std::min(source, output) / 2, 1);
            const double cutoff = lowpass > 0 && lowpass <= half ? lowpass : half;
            filter = filter_lp_fir_alloc(cutoff / std::max(source, output), FILTER_ORDER);
        }
    }
    if (filter && history_is_stale) {
        filter_state_reset(*filter, history);
        history_is_stale = false;
    }
}

template <typename Sample>
Resampler::Progress Resampler::mix(std::span<const Sample> source, int volume, std::span<s32> sums) {
    if (filter) return mix_filtered(source, volume, sums);
    if (source_frequency != output_frequency) return mix_stepping(source, volume, sums);

    const std::size_t count = std::min(source.size(), sums.size());
    for (std::size_t i = 0; i < count; ++i) sums[i] += scaled(source[i], volume);
    return {count, count};
}

template <typename Sample>
Resampler::Progress Resampler::mix_stepping(std::span<const Sample> source, int volume, std::span<s32> sums) {
    const u64 end = u64{source.size()} << FRACTION_BITS;
    u64 position = fraction;
    std::size_t produced = 0;
    for (; position < end && produced < sums.size(); position += step)
        sums[produced++] += scaled(source[position >> FRACTION_BITS], volume);

    // A step past the end stays in the fraction: the next frame, or the next round of a loop, begins that far in.
    const std::size_t consumed = std::min(position, end) >> FRACTION_BITS;
    fraction = position - (u64{consumed} << FRACTION_BITS);
    return {consumed, produced};
}

// The filter runs at the higher of the two frequencies.
template <typename Sample>
Resampler::Progress Resampler::mix_filtered(std::span<const Sample> source, int volume, std::span<s32> sums) {
    Progress done;
    while (done.consumed < source.size() && done.produced < sums.size()) {
        filter_state_push(*filter, history, filter_input(source[done.consumed], volume));
        if (source_frequency < output_frequency) {
            pivot += source_frequency;
            if (pivot > 0) {
                pivot -= output_frequency;
                ++done.consumed;
            }
        } else {
            ++done.consumed;
            pivot -= output_frequency;
            if (pivot >= 0) continue;
            pivot += source_frequency;
        }
        sums[done.produced++] += filter_compute(*filter, history);
    }
    return done;
}

std::size_t Resampler::flush(std::span<s32> sums) {
    static constexpr std::array<s8, FILTER_ORDER> silence{};
    history_is_stale = true;
    return filter ? mix_filtered<s8>(silence, 0, sums).produced : 0;
}

template Resampler::Progress Resampler::mix(std::span<const s8>, int, std::span<s32>);
template Resampler::Progress Resampler::mix(std::span<const s16>, int, std::span<s32>);
