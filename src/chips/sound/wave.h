// Makes the tapes in a machine's cassette decks audible while they play.
#pragma once

#include "sound/sound.h"

struct WaveInterface {
    static constexpr SoundType sound_type = SOUND_WAVE;
    ChipList<MixerLevel, 5> mixing_levels; ///< by deck; one that is not listed gets 25
};

/// For the many machines that leave the levels alone.
inline constexpr WaveInterface default_wave_interface;

bool wave_sh_start(const SoundSlot& slot);
