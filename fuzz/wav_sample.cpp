// The WAV files of a sample set, read and then played in a loop.
#include "fuzz.h"

#include "sound/mixer.h"
#include "sound/sample_set.h"
#include "support/sound_bench.h"
#include "support/wav_file.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    const auto wave = sine_wave(8, 20000, 8);
    return {wav_file(wave, 8000, 8), wav_file(wave, 44100, 16)};
}

void fuzz_one(std::span<const u8> input) {
    const auto sample = read_wav_sample(input);
    if (!sample) return;
    SoundBench bench(8000, {});
    play_sample(mixer_allocate_channel(100), *sample, sample->frequency, true);
    bench.run_for(0.02);
}
