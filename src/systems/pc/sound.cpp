// The PC speaker: silence, a constant level, or a square wave at the frequency of the timer's counter 2.
#include "base/log.h"
#include "chips/sound/dac.h"
#include "core/machine.h"
#include "sound/streams.h"
#include "systems/pc/machine.h"

#include <algorithm>
#include <utility>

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

// ---- The Sound Blaster's DSP, as far as direct output goes.

enum class DspCommand { NONE, TIME_CONSTANT, DIRECT_SAMPLE };

struct {
    SoundBlasterConfig config;
    bool speaker = false;
    int read_state = 0;
    DspCommand command = DspCommand::NONE;
    int rate = 0; ///< from the last time constant
} blaster;

enum BlasterPort : Offset { DSP_RESET = 0x06, DSP_READ = 0x0A, DSP_COMMAND = 0x0C, DSP_DATA_AVAILABLE = 0x0E };

} // namespace

void soundblaster_config(const SoundBlasterConfig& config) { blaster = {.config = config}; }

u8 soundblaster_r(Offset offset) {
    switch (offset) {
    case DSP_READ:
        switch (std::exchange(blaster.read_state, 0)) {
        case 1: blaster.read_state = 2; return u8(blaster.config.version);
        case 2: return u8(blaster.config.version >> 8);
        case 3: return blaster.speaker ? 0xFF : 0x00;
        default: return 0xAA;
        }
    case DSP_DATA_AVAILABLE: return 0x80;
    default: return 0;
    }
}

void soundblaster_w(Offset offset, u8 data) {
    if (offset != DSP_COMMAND) return;
    switch (std::exchange(blaster.command, DspCommand::NONE)) {
    case DspCommand::TIME_CONSTANT: blaster.rate = 1'000'000 / (256 - data); return;
    case DspCommand::DIRECT_SAMPLE:
        // A model without a DAC drops the sample.
        if (blaster.config.has_dac) DAC_data_w(0, data);
        return;
    case DspCommand::NONE: break;
    }
    switch (data) {
    case 0x10: blaster.command = DspCommand::DIRECT_SAMPLE; break;
    case 0x40: blaster.command = DspCommand::TIME_CONSTANT; break;
    case 0xD1: blaster.speaker = true; break;
    case 0xD3: blaster.speaker = false; break;
    case 0xD8: blaster.read_state = 3; break;
    case 0xE1: blaster.read_state = 1; break;
    default: break;
    }
}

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
