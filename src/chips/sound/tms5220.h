// Texas Instruments TMS5220 speech synthesizer. It speaks from its FIFO, or from a speech ROM.
#pragma once

#include "sound/sound.h"

struct Tms5220Interface {
    static constexpr SoundType sound_type = SOUND_TMS5220;
    int clock = 0;
    MixerLevel mixing_level = 0;
    void (*irq)(bool asserted) = nullptr;

    // The speech ROM.
    int (*read)(int count) = nullptr; ///< its next bits, the first most significant; one bit alone is a dummy read
    void (*load_address)(int nibble) = nullptr;
    void (*read_and_branch)() = nullptr;
};

bool tms5220_sh_start(const SoundSlot& slot);

void tms5220_reset();
void tms5220_set_frequency(int clock);
/// Variant 1 is the early chip that decodes its fourth coefficient like its third. The choice may be made before the
/// sound starts, and lasts until it stops.
void tms5220_set_variant(int variant);
void tms5220_sh_stop();

void tms5220_data_w(Offset, u8 data);
/// Bit 7 is talk status, bit 6 buffer low and bit 5 buffer empty. After Read Byte it is that byte instead.
u8 tms5220_status_r(Offset);
/// True while the FIFO has room.
bool tms5220_ready_r();
bool tms5220_int_r();
/// In seconds.
double tms5220_time_to_ready();
