// Pitch and level of captured sound.
#pragma once

#include "base/types.h"

#include <span>
#include <vector>

/// One side of a piece of sound.
struct Track {
    int sample_rate = 0;
    std::vector<s16> samples;

    /// Side 0 or 1 of interleaved samples.
    static Track from_interleaved(std::span<const s16> samples, int sample_rate, int sides = 1, int side = 0);

    /// In seconds.
    Track part(double start, double length = 1e9) const;

    /// In hertz, for a wave that crosses its mean upwards once a period. 0 when it does so less than twice.
    double pitch() const;
    /// How often a wave of any shape repeats, in hertz. Keep the range under an octave below the answer.
    double repetition_rate(double lowest, double highest) const;

    double mean() const;
    /// The root mean square about the mean: half the swing of a square wave, and 0 for a constant.
    double level() const;
    int lowest() const;
    int highest() const;
    int swing() const { return highest() - lowest(); }
    /// The seconds up to the last sample that is further than `threshold` from zero.
    double sounding_time(int threshold = 0) const;
};

double decibels(double level, double reference);

/// `length` samples of a sine wave.
std::vector<s16> sine_wave(double period, int amplitude, int length);
