// Texas Instruments TMS5110 speech synthesizer, which fetches its speech data a bit at a time.
#pragma once

#include "sound/sound.h"

struct Tms5110Interface {
    static constexpr SoundType sound_type = SOUND_TMS5110;
    int clock = 0;
    MixerLevel mixing_level = 0;
    bool (*next_bit)() = nullptr; ///< answers a pulse on M0; the chip does not start without it
};

bool tms5110_sh_start(const SoundSlot& slot);

void tms5110_reset();
void tms5110_set_frequency(int clock);

/// The four command pins.
void tms5110_CTL_w(Offset, u8 data);
/// The strobe in bit 0, whose falling edge carries out the command.
void tms5110_PDC_w(Offset, u8 data);
/// 1 while it talks.
u8 tms5110_status_r(Offset);
/// The chip fetches only the bits that it needs, so it always has room.
inline bool tms5110_ready_r() { return true; }
