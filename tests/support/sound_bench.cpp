// The bench machine with sound.
#include "support/sound_bench.h"

#include "core/timer.h"

namespace {

// Shared by all benches in the process: the output callbacks fill it and the tracks are cut from
// it.
struct Capture {
    int sides = 1;
    std::vector<s16> samples;
} capture;

// Rounds down: 44100 Hz at 60 frames a second gives 735, while 1000 Hz gives 16.
int samples_per_frame() { return static_cast<int>(Machine->sample_rate / Machine->description->frame_rate); }

constexpr SoundOutput capturing_output = {
    .start =
        [](bool stereo) {
            capture = {.sides = stereo ? 2 : 1};
            return samples_per_frame();
        },
    .update =
        [](std::span<const s16> frame) {
            capture.samples.insert(capture.samples.end(), frame.begin(), frame.end());
            return samples_per_frame();
        },
    .stop = [] {},
};

Track captured_side(int side) {
    return Track::from_interleaved(capture.samples, Machine->sample_rate, capture.sides, side);
}

} // namespace

SoundBench::SoundBench(int sample_rate, const Setup& construct)
    : BenchMachine([&](MachineDescription& machine) {
          // Set before `construct` runs, which can therefore read the rate or replace it.
          Machine->sample_rate = sample_rate;
          if (construct) construct(machine);
      }) {
    started = sound_start(capturing_output);
    if (!started) return;
    sound_reset();

    // Frames end a moment early, so that running for whole frames never just misses the last.
    const double frame = 1.0 / description.frame_rate;
    timer_adjust(timer_alloc([](int) { sound_update(); }, TimerLife::run), frame - 1e-9, 0, frame);
}

SoundBench::~SoundBench() {
    if (started) sound_stop();
}

Track SoundBench::listen(double seconds) {
    return listen_to(1, seconds, [](int) {});
}

// Reads what the last listen or listen_to captured, so call it after one of them, on a stereo
// machine.
Track SoundBench::right_side() const { return captured_side(1); }

Track SoundBench::listen_to(int count, double period, const std::function<void(int)>& action) {
    // Cleared once, before the loop, so the periods join into one track: a count of 3 and a period
    // of 0.5 give 1.5 seconds, with `action` called at 0, 0.5 and 1.
    capture.samples.clear();
    for (int i = 0; i < count; ++i) {
        action(i);
        run_for(period);
    }
    return captured_side(0);
}
