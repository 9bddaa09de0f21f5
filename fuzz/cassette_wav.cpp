// WAV tapes: loads, plays and saves one, and loads the result.
#include "fuzz.h"

#include "media/cassette_image.h"
#include "support/wav_file.h"

#include <cstdlib>

std::vector<std::vector<u8>> fuzz_seeds() {
    // The values take in both 16-bit extremes, and 256, a single step once it is stored in 8 bits.
    constexpr s16 SAMPLES[] = {0, 20000, -20000, 256, -32768, 32767};
    return {wav_file(SAMPLES, 8000, 8), wav_file(SAMPLES, 44100, 16)};
}

void fuzz_one(std::span<const u8> input) {
    const auto tape = cassette_open(input, wavfile_format);
    if (!tape) return;
    std::array<s16, 16> samples{};
    // At 8000 Hz the six seed samples last 0.75 ms, so a read of one millisecond also runs past
    // their end.
    cassette_get_samples<s16>(*tape, CASSETTE_ALL_CHANNELS, 0, 0.001, samples);
    const auto again = cassette_open(wavfile_format.save(*tape), wavfile_format);
    // A saved tape that fails to open again is let pass.
    if (again && again->info().sample_count != tape->info().sample_count) std::abort();
}
