// Recorded sounds, loaded from WAV files.
#pragma once

#include "base/types.h"

#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

struct Sample {
    int frequency = 0;
    std::variant<std::vector<s8>, std::vector<s16>> data;

    int resolution() const { return data.index() == 0 ? 8 : 16; }
};

/// In the order of the names; nothing where a file was missing or refused.
using SampleSet = std::vector<std::optional<Sample>>;

/// File names. A first name that begins with '*' is that of a shared set, which is searched after the system's own.
using SampleNames = std::span<const char* const>;

/// Empty when samples are switched off.
SampleSet readsamples(SampleNames names, std::string_view system);

/// Whether the set has a file of that name that is read as a sample, whatever it holds.
bool sample_file_found(std::string_view set, std::string_view name);

/// Accepts mono PCM of 8 or 16 bits.
std::optional<Sample> read_wav_sample(std::span<const u8> file);

/// Plays a sample of either resolution on a mixer channel.
void play_sample(int channel, const Sample& sample, int frequency, bool loop);
