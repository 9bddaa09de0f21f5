// Measurements on captured sound.
#include "support/sound_measure.h"

#include "base/spans.h"

#include <cmath>
#include <numbers>
#include <numeric>

// Starts at `side` and steps by `sides`: with two sides and side 1, L0 R0 L1 R1 gives R0 R1. The
// defaults copy every sample.
Track Track::from_interleaved(std::span<const s16> samples, int sample_rate, int sides, int side) {
    Track track = {sample_rate};
    for (std::size_t i = side; i < samples.size(); i += sides) track.samples.push_back(samples[i]);
    return track;
}

Track Track::part(double start, double length) const {
    return from_interleaved(slice(samples, std::llround(start * sample_rate), std::llround(length * sample_rate)),
                            sample_rate);
}

// A crossing counts only after the wave has been well below the mean, so that ripple adds none.
double Track::pitch() const {
    // For a square wave between -1000 and 1000 the level is 1000, so a sample must drop under -250
    // to arm the next crossing. A constant never does, and ends with 0.
    const double middle = mean(), well_below = middle - level() / 4;
    double first = 0, last = 0;
    int crossings = 0;
    bool was_below = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] < well_below) was_below = true;
        if (!was_below || samples[i] < middle) continue;
        was_below = false;
        // The crossing is placed between two samples: with a mean of 0, -100 at 9 and 300 at 10
        // give 10 - 300 / 400 = 9.25. Sample 0 never gets here, since being well below the mean it
        // is also below it, so `i - 1` is valid.
        last = static_cast<double>(i) - (samples[i] - middle) / (samples[i] - samples[i - 1]);
        if (crossings++ == 0) first = last;
    }
    // Eleven crossings span ten periods, hence the `- 1`.
    return crossings < 2 ? 0 : (crossings - 1) * sample_rate / (last - first);
}

double Track::repetition_rate(double lowest, double highest) const {
    const auto longest = static_cast<std::size_t>(sample_rate / lowest);
    double best_rate = 0, least_difference = INFINITY;
    for (auto lag = static_cast<std::size_t>(sample_rate / highest); lag <= longest; ++lag) {
        double difference = 0;
        // Starting at `longest` for every lag keeps `i - lag` from going below 0 and sums equally
        // many differences each time. The track must be longer than that.
        for (std::size_t i = longest; i < samples.size(); ++i) difference += std::abs(samples[i] - samples[i - lag]);
        // A tie keeps the shorter lag, and so the higher rate.
        if (difference >= least_difference) continue;
        least_difference = difference;
        best_rate = sample_rate / static_cast<double>(lag);
    }
    return best_rate;
}

double Track::mean() const {
    return samples.empty() ? 0 : std::accumulate(samples.begin(), samples.end(), 0.0) / std::ssize(samples);
}

double Track::level() const {
    const double middle = mean();
    double squares = 0;
    for (const s16 sample : samples) squares += (sample - middle) * (sample - middle);
    return samples.empty() ? 0 : std::sqrt(squares / std::ssize(samples));
}

int Track::lowest() const { return samples.empty() ? 0 : std::ranges::min(samples); }

int Track::highest() const { return samples.empty() ? 0 : std::ranges::max(samples); }

// Trims only the end, so silence between sounds counts: 0 5 0 3 0 0 has a length of 4 samples, or
// 2 with a threshold of 3.
double Track::sounding_time(int threshold) const {
    std::size_t length = samples.size();
    while (length > 0 && std::abs(samples[length - 1]) <= threshold) --length;
    return static_cast<double>(length) / sample_rate;
}

double decibels(double level, double reference) { return 20 * std::log10(level / reference); }

// `period` is in samples: 4 with an amplitude of 100 gives 0, 100, 0, -100. The amplitude must fit
// an s16.
std::vector<s16> sine_wave(double period, int amplitude, int length) {
    std::vector<s16> wave(length);
    for (int i = 0; i < length; ++i)
        wave[i] = static_cast<s16>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / period)));
    return wave;
}
