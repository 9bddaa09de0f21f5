// Konami K051649 (SCC) and K052539: five channels that each play a wave of 32 samples.
#pragma once

#include "sound/sound.h"

struct K051649Interface {
    static constexpr SoundType sound_type = SOUND_K051649;
    int clock = 0;
    MixerLevel mixing_level = 0;
};

bool K051649_sh_start(const SoundSlot& slot);

// Writes beyond the last channel are ignored.

/// 32 bytes for each of four channels; the fifth plays the fourth's wave.
void K051649_waveform_w(Offset offset, u8 data);
/// 32 bytes for each of five channels.
void K052539_waveform_w(Offset offset, u8 data);
/// Two bytes a channel, the low one first.
void K051649_frequency_w(Offset offset, u8 data);
void K051649_volume_w(Offset offset, u8 data);
void K051649_keyonoff_w(Offset, u8 data);
