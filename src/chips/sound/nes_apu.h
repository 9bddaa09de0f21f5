// The sound unit of the Nintendo 2A03: two square waves, a triangle, noise and delta-modulated samples.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_NES_APUS = 2;

struct NesInterface {
    static constexpr SoundType sound_type = SOUND_NES;
    struct Chip {
        MixerLevel mixing_level = 0;
        int cpu = 0;                        ///< whose memory holds the samples, and who is interrupted at their end
        WriteHandler8 sprite_dma = nullptr; ///< gets the writes to register 0x14
    };
    int clock = 0; ///< 0 for the NTSC console's
    ChipList<Chip, MAX_NES_APUS> chips;
};

bool NESPSG_sh_start(const SoundSlot& slot);

// Offsets count from 0x4000.
u8 NESPSG_read(int which, Offset offset);
void NESPSG_write(int which, Offset offset, u8 data);

inline constexpr auto NESPSG_0_r = bound<NESPSG_read, 0>;
inline constexpr auto NESPSG_1_r = bound<NESPSG_read, 1>;
inline constexpr auto NESPSG_0_w = bound<NESPSG_write, 0>;
inline constexpr auto NESPSG_1_w = bound<NESPSG_write, 1>;
