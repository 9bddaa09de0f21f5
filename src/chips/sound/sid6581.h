// The MOS 6581 and 8580 sound interface devices: three voices with four waveforms, envelopes, sync and ring
// modulation, behind one multimode filter and a volume register.
#pragma once

#include "core/handlers.h"
#include "sound/mixer_level.h"
#include "sound/sound.h"

constexpr int MAX_SID = 2;

enum SidType : u8 { MOS6581, MOS8580 };

/// The SID is a sound type of its own rather than the machine's custom slot, since the C16 and Plus/4 with their SID
/// card have the TED's sound in that slot already and a machine has one at most; listings name it "SID".
struct Sid6581Interface {
    static constexpr SoundType sound_type = SOUND_SID6581;
    struct Chip {
        MixerLevel mixing_level = 0; ///< a level, and on a stereo machine a side
        SidType type = MOS6581;
    };
    ChipList<Chip, MAX_SID> chips;
    int clock = 0;
    int (*potentiometer)(int which) = nullptr; ///< POT X (0) and POT Y (1) of the first chip
};

bool sid6581_sh_start(const SoundSlot& slot);

/// At machine reset: the voices fall silent, the registers keep their values.
void sid6581_reset(int chip);
/// The type is the chip's own, so that one of two chips may be an 8580: it decides only how all three waveforms
/// together sound, as the other combined waveforms are the same for both.
void sid6581_set_type(int chip, SidType type);
/// Brings the streams up to the present; a machine calls it once a frame.
void sid6581_update();

u8 sid6581_read(int chip, Offset offset);
void sid6581_write(int chip, Offset offset, u8 data);

inline constexpr auto sid6581_0_port_r = bound<sid6581_read, 0>;
inline constexpr auto sid6581_0_port_w = bound<sid6581_write, 0>;
inline constexpr auto sid6581_1_port_r = bound<sid6581_read, 1>;
inline constexpr auto sid6581_1_port_w = bound<sid6581_write, 1>;
