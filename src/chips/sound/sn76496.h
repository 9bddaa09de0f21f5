// Texas Instruments SN76496: three square waves and noise behind one write-only port.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_SN76496 = 4;

struct Sn76496Interface {
    static constexpr SoundType sound_type = SOUND_SN76496;
    struct Chip {
        int clock = 0;
        u8 mixing_level = 0;
        u8 gain = 0; ///< in steps of 0.2 dB; it lifts the quieter volumes, and none above the loudest
    };
    ChipList<Chip, MAX_SN76496> chips;
};

bool SN76496_sh_start(const SoundSlot& slot);

void SN76496_write_chip(int which, Offset, u8 data);

inline constexpr auto SN76496_0_w = bound<SN76496_write_chip, 0>;
inline constexpr auto SN76496_1_w = bound<SN76496_write_chip, 1>;
inline constexpr auto SN76496_2_w = bound<SN76496_write_chip, 2>;
inline constexpr auto SN76496_3_w = bound<SN76496_write_chip, 3>;
