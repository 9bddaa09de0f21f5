// A square-wave oscillator that a machine switches on and off and tunes.
#pragma once

#include "sound/sound.h"

constexpr int MAX_BEEPERS = 4;

struct BeepInterface {
    static constexpr SoundType sound_type = SOUND_BEEP;
    ChipList<MixerLevel, MAX_BEEPERS> mixing_levels;
};

bool beep_sh_start(const SoundSlot& slot);

/// On or off. The state is to be any number, a change between two that are on restarting the wave, but every machine
/// switches a beeper only on and off, so it is a flag.
void beep_set_state(int which, bool on);
/// In hertz; a beeper starts at 3250, and is silent at 0.
void beep_set_frequency(int which, int frequency);
/// From 0 to 7.
void beep_set_volume(int which, int volume);
