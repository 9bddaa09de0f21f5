// WAV files for tests.
#pragma once

#include "base/types.h"

#include <span>
#include <vector>

/// PCM of 8 or 16 bits, with the usual header of 44 bytes. In stereo left and right samples alternate.
std::vector<u8> wav_file(std::span<const s16> samples, int sample_rate, int resolution = 16, int channels = 1);
