// QSound: sixteen channels that play 8-bit samples from a ROM, in stereo.
#pragma once

#include "core/regions.h"
#include "sound/sound.h"

struct QSoundInterface {
    static constexpr SoundType sound_type = SOUND_QSOUND;
    int clock = 0;
    RegionCode region = REGION_NONE;
    int left_level = 0, right_level = 0;
};

bool qsound_sh_start(const SoundSlot& slot);

// The processor latches a word, a byte at a time, and then names the register that is to take it.
void qsound_data_h_w(Offset, u8 data);
void qsound_data_l_w(Offset, u8 data);
void qsound_cmd_w(Offset, u8 data);
u8 qsound_status_r(Offset);

void qsound_set_command(u8 number, u16 value);
