// OKI's 4-bit ADPCM: the MSM6295, which plays phrases from a ROM on four voices, and plain voices that a machine
// starts and stops itself. Both draw on one pool of sixteen voices.
#pragma once

#include "core/handlers.h"
#include "core/regions.h"
#include "sound/sound.h"

constexpr int MAX_OKIM6295 = 4;
constexpr int MAX_ADPCM_VOICES = 16;

struct Okim6295Interface {
    static constexpr SoundType sound_type = SOUND_OKIM6295;
    struct Chip {
        int clock = 0; ///< the rate of its samples
        RegionCode region = REGION_NONE;
        MixerLevel mixing_level = 0; ///< of each voice
    };
    ChipList<Chip, MAX_OKIM6295> chips;
};

bool OKIM6295_sh_start(const SoundSlot& slot);
void OKIM6295_sh_stop();

/// Where in its region the chip's ROM begins, for the phrases started from now on.
void OKIM6295_set_bank_base(int which, int offset);
void OKIM6295_set_frequency(int which, int frequency);

/// Bits 0-3 are the voices that play.
u8 OKIM6295_status_r(int which, Offset);
void OKIM6295_data_w(int which, Offset, u8 data);

// Chips 0 to 2, and on either half of a 16-bit bus.
inline constexpr auto OKIM6295_status_0_r = bound<OKIM6295_status_r, 0>;
inline constexpr auto OKIM6295_data_0_w = bound<OKIM6295_data_w, 0>;
inline constexpr auto OKIM6295_status_0_lsb_r = lane_r<OKIM6295_status_0_r, 0>;
inline constexpr auto OKIM6295_status_0_msb_r = lane_r<OKIM6295_status_0_r, 8>;
inline constexpr auto OKIM6295_data_0_lsb_w = lane_w<OKIM6295_data_0_w, 0>;
inline constexpr auto OKIM6295_data_0_msb_w = lane_w<OKIM6295_data_0_w, 8>;
inline constexpr auto OKIM6295_status_1_r = bound<OKIM6295_status_r, 1>;
inline constexpr auto OKIM6295_data_1_w = bound<OKIM6295_data_w, 1>;
inline constexpr auto OKIM6295_status_1_lsb_r = lane_r<OKIM6295_status_1_r, 0>;
inline constexpr auto OKIM6295_status_1_msb_r = lane_r<OKIM6295_status_1_r, 8>;
inline constexpr auto OKIM6295_data_1_lsb_w = lane_w<OKIM6295_data_1_w, 0>;
inline constexpr auto OKIM6295_data_1_msb_w = lane_w<OKIM6295_data_1_w, 8>;
inline constexpr auto OKIM6295_status_2_r = bound<OKIM6295_status_r, 2>;
inline constexpr auto OKIM6295_data_2_w = bound<OKIM6295_data_w, 2>;
inline constexpr auto OKIM6295_status_2_lsb_r = lane_r<OKIM6295_status_2_r, 0>;
inline constexpr auto OKIM6295_status_2_msb_r = lane_r<OKIM6295_status_2_r, 8>;
inline constexpr auto OKIM6295_data_2_lsb_w = lane_w<OKIM6295_data_2_w, 0>;
inline constexpr auto OKIM6295_data_2_msb_w = lane_w<OKIM6295_data_2_w, 8>;

struct AdpcmInterface {
    int frequency = 0;
    RegionCode region = REGION_NONE;
    ChipList<MixerLevel, MAX_ADPCM_VOICES> mixing_levels; ///< one for each voice
};

/// For a custom sound slot, after that of any MSM6295. Its stop must call `ADPCM_sh_stop`.
bool ADPCM_sh_start(const SoundSlot& slot, const AdpcmInterface& record);
void ADPCM_sh_stop();

void ADPCM_play(int channel, u32 offset, u32 nibbles);
void ADPCM_stop(int channel);
/// A voice starts at 255; 256 fills the output's range.
void ADPCM_setvol(int channel, int volume);
bool ADPCM_playing(int channel);
