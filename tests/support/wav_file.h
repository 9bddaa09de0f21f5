// WAV files for tests.
#pragma once

#include "base/types.h"

#include <span>
#include <vector>

/// Mono PCM of 8 or 16 bits, with the usual header of 44 bytes.
std::vector<u8> wav_file(std::span<const s16> samples, int sample_rate, int resolution = 16);
