// The two sound channels of Atari's TIA.
#pragma once

#include "sound/sound.h"

struct TiaInterface {
    static constexpr SoundType sound_type = SOUND_TIA;
    int clock = 0; ///< the audio clock, two ticks a scanline
    MixerLevel mixing_level = 0;
    int gain = 16; ///< in sixteenths
};

bool tia_sh_start(const SoundSlot& slot);

/// `offset` is the TIA's register number; only 0x15 to 0x1A concern sound.
void tia_sound_w(Offset offset, u8 data);
