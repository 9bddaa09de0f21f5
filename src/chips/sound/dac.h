// Digital-to-analogue converters: each holds the level last written to it.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_DACS = 4;

struct DacInterface {
    static constexpr SoundType sound_type = SOUND_DAC;
    ChipList<MixerLevel, MAX_DACS> mixing_levels;
};

bool DAC_sh_start(const SoundSlot& slot);

// The plain calls span silence to full scale; the signed ones the whole range, with silence in the middle.
void DAC_data_w(int which, u8 value);
void DAC_signed_data_w(int which, u8 value);
void DAC_data_16_w(int which, u16 value);
void DAC_signed_data_16_w(int which, u16 value);

inline void DAC_0_data_w(Offset, u8 data) { DAC_data_w(0, data); }
inline void DAC_1_data_w(Offset, u8 data) { DAC_data_w(1, data); }
inline void DAC_0_signed_data_w(Offset, u8 data) { DAC_signed_data_w(0, data); }
inline void DAC_1_signed_data_w(Offset, u8 data) { DAC_signed_data_w(1, data); }
