// The PC speaker: silence, a constant level, or a square wave at the frequency of the timer's counter 2.
#include "base/log.h"
#include "core/machine.h"
#include "sound/streams.h"
#include "systems/pc/machine.h"

#include <algorithm>

namespace pc {
namespace {

enum class SpeakerMode { SILENT, CONSTANT, SQUARE_WAVE };

constexpr s16 FULL_LEVEL = 0x7FFF;

struct {
    int channel = NO_STREAM;
    SpeakerMode mode = SpeakerMode::SILENT;
    s16 amplitude = FULL_LEVEL;
    double phase = 0;
    double frequency = 0; ///< of counter 2, as the timer last reported it
} speaker;

void pc_sh_update(int, std::span<s16> samples) {
    switch (speaker.mode) {
    case SpeakerMode::SILENT: std::ranges::fill(samples, 0); return;
    case SpeakerMode::CONSTANT: std::ranges::fill(samples, FULL_LEVEL); return;
    case SpeakerMode::SQUARE_WAVE: break;
    }
    // The timer's own report of the frequency is exact, where the whole hertz that it answers when asked are not.
    const double frequency = speaker.frequency;
    const int half_rate = Machine->sample_rate / 2;
    if (half_rate == 0) {
        std::ranges::fill(samples, 0);
        return;
    }
    for (s16& sample : samples) {
        sample = speaker.amplitude;
        for (speaker.phase -= frequency; speaker.phase < 0; speaker.phase += half_rate)
            speaker.amplitude = static_cast<s16>(-speaker.amplitude);
    }
}

bool pc_sh_custom_start(const SoundSlot&) {
    logerror("pc_sh_start\n");
    speaker = {.channel = stream_init("PC speaker", 50, Machine->sample_rate, 0, pc_sh_update)};
    return true;
}

} // namespace

constinit const CustomSoundInterface pc_sound_interface = {.start = pc_sh_custom_start};

void pc_sh_speaker(int bits) {
    const SpeakerMode mode = bits == 3                ? SpeakerMode::SQUARE_WAVE
                             : bits == 1 || bits == 2 ? SpeakerMode::CONSTANT
                                                      : SpeakerMode::SILENT;
    if (mode == speaker.mode) return;
    stream_update(speaker.channel);
    speaker.mode = mode;
}

void pc_sh_speaker_change_clock(double hz) {
    stream_update(speaker.channel);
    speaker.frequency = hz;
}

} // namespace pc
