// The beeper.
#include "chips/sound/beep.h"

#include "core/machine.h"
#include "sound/mixer.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

constexpr s16 AMPLITUDE = 32767;

struct Beeper {
    int stream = NO_STREAM;
    bool on = false;
    int frequency = 3250;
    int phase = 0;
    s16 signal = AMPLITUDE;
};

std::array<Beeper, MAX_BEEPERS> beepers;

// A beeper that is off or has no frequency gives zeros and leaves its phase and signal where they
// are.
void generate(int which, std::span<s16> samples) {
    Beeper& beeper = beepers[which];
    if (!beeper.on || beeper.frequency <= 0) {
        std::ranges::fill(samples, s16{0});
        return;
    }
    const int half_wave = Machine->sample_rate / 2;
    // The step stays below two half waves, so the inner loop flips the signal at most twice a
    // sample.
    const int step = beeper.frequency % (2 * half_wave); // whole waves within a sample change nothing
    // At a sample rate of 44100 and 3250 Hz, the first sample takes the phase from 0 to -3250,
    // which wraps to 18800 and flips the signal; the next flip comes six samples later.
    for (s16& sample : samples) {
        sample = beeper.signal;
        for (beeper.phase -= step; beeper.phase < 0; beeper.phase += half_wave) beeper.signal = -beeper.signal;
    }
}

// To be called before the state or the frequency changes, so that samples already due keep the old
// settings.
void restart_wave(Beeper& beeper) {
    stream_update(beeper.stream);
    beeper.phase = 0;
    beeper.signal = AMPLITUDE;
}

} // namespace

bool beep_sh_start(const SoundSlot& slot) {
    const auto& levels = sound_record<BeepInterface>(slot).mixing_levels;
    beepers = {};
    for (int i = 0; i < levels.size(); ++i)
        beepers[i].stream =
            stream_init(stream_name("Beep", i, levels.size()), levels[i], Machine->sample_rate, i, generate);
    return true;
}

void beep_set_state(int which, bool on) {
    // Setting the same state again must not restart the wave.
    if (on == beepers[which].on) return;
    restart_wave(beepers[which]);
    beepers[which].on = on;
}

void beep_set_frequency(int which, int frequency) {
    if (frequency == beepers[which].frequency) return;
    restart_wave(beepers[which]);
    beepers[which].frequency = frequency;
}

void beep_set_volume(int which, int volume) {
    stream_update(beepers[which].stream);
    // 7 gives 100 and 3 gives 42.
    mixer_set_volume(beepers[which].stream, volume * 100 / 7);
}
