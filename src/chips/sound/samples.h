// Plays recorded sounds when the machine asks for them. Without the files, every request does nothing.
#pragma once

#include "sound/sample_set.h"
#include "sound/sound.h"

struct SamplesInterface {
    static constexpr SoundType sound_type = SOUND_SAMPLES;
    int channels = 1;
    MixerLevel mixing_level = 0; ///< of each channel
    SampleNames names;
};

bool samples_sh_start(const SoundSlot& slot);

// Channels count from 0 within the player.
void sample_start(int channel, int sample, bool loop);
void sample_set_freq(int channel, int frequency);
/// From 0 to 255.
void sample_set_volume(int channel, int volume);
void sample_stop(int channel);
bool sample_playing(int channel);
