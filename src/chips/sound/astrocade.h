// The sound section of the Bally Astrocade's I/O chip: three tones from one master oscillator, vibrato and noise.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_ASTROCADE = 2;

struct AstrocadeInterface {
    static constexpr SoundType sound_type = SOUND_ASTROCADE;
    int clock = 0;
    ChipList<MixerLevel, MAX_ASTROCADE> mixing_levels;
};

bool astrocade_sh_start(const SoundSlot& slot);

/// Offset 8 is for block output instructions: it writes to the register that the Z80's B names.
void astrocade_sound_w(int which, Offset offset, u8 data);

inline constexpr auto astrocade_sound1_w = bound<astrocade_sound_w, 0>;
inline constexpr auto astrocade_sound2_w = bound<astrocade_sound_w, 1>;
