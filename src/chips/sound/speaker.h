// A loudspeaker driven by one output bit, or by a few that select one of several levels.
#pragma once

#include "sound/sound.h"

#include <span>

constexpr int MAX_SPEAKERS = 2;

struct SpeakerInterface {
    static constexpr SoundType sound_type = SOUND_SPEAKER;
    /// Percentages that act twice, on the speaker's output and in the mixer: 50 gives a quarter of full scale.
    ChipList<int, MAX_SPEAKERS> mixing_levels;
};

bool speaker_sh_start(const SoundSlot& slot);

/// Replaces the levels off and on, once the sound has started. The table must last for the run.
void speaker_sh_init(int which, std::span<const s16> levels);
/// An index outside the table selects its nearer end.
void speaker_level_w(int which, int index);
