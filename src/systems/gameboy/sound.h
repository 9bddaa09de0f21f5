// The Game Boy's sound: two square waves, a wave table and noise, in stereo.
#pragma once

#include "sound/sound.h"

namespace gameboy {

bool gameboy_sh_start(const SoundSlot&);

/// Leaves the registers as the boot program would.
void reset_sound();

/// From NR10 on.
void gb_sound_w(Offset offset, u8 data);

} // namespace gameboy
