// Records sound as a 16-bit WAV file, under a plain host name.
#pragma once

#include "host/files.h"

/// Samples reach the file at once, so a recording that is never closed lacks only its two size fields.
struct WavFile {
    HostFilePtr file;
    bool failed = false;
};

std::optional<WavFile> wav_open(std::string_view name, int sample_rate, int channels);

void wav_add_data_16(WavFile& wav, std::span<const s16> samples);
void wav_add_data_16lr(WavFile& wav, std::span<const s16> left, std::span<const s16> right);

// Mixing accumulators are shifted right and clamped.
void wav_add_data_32(WavFile& wav, std::span<const s32> samples, int shift);
void wav_add_data_32lr(WavFile& wav, std::span<const s32> left, std::span<const s32> right, int shift);

/// Completes the header. False when any write has failed.
bool wav_close(WavFile wav);
