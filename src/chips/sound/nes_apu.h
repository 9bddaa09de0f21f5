// The sound unit of the Nintendo 2A03: two square waves, a triangle, noise and delta-modulated samples.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

#include <span>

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
void NESPSG_sh_stop();

enum ApuChannel { APU_SQUARE_0, APU_SQUARE_1, APU_TRIANGLE, APU_NOISE, APU_DMC, APU_EXTENSION, APU_CHANNELS };

/// How each sample is smoothed with the one before: not at all, one to one (as a chip starts), or three to one.
enum class ApuFilter { none, average, weighted };

/// Sound hardware on a cartridge, which joins the chip's mix. Any of the routines may be null.
struct ApuExtension {
    void (*init)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*reset)() = nullptr;
    int (*process)() = nullptr; ///< its next sample
};

/// Clears the registers. A reset of the machine does not do this.
void apu_reset(int which);
/// Times the chip for other rates, and resets it.
void apu_setparams(int which, int sample_rate, int refresh_rate);
/// A channel that is out of the mix stands still.
void apu_setchan(int which, ApuChannel channel, bool on);
void apu_setfilter(int which, ApuFilter filter);
void apu_setext(int which, const ApuExtension& extension);

/// The chip's next samples. Its stream calls for them.
void apu_process(int which, std::span<s16> samples);
/// Likewise in eight bits, with silence at 0x80.
void apu_process_8(int which, std::span<u8> samples);

// Offsets count from 0x4000.
u8 NESPSG_read(int which, Offset offset);
void NESPSG_write(int which, Offset offset, u8 data);

inline constexpr auto NESPSG_0_r = bound<NESPSG_read, 0>;
inline constexpr auto NESPSG_1_r = bound<NESPSG_read, 1>;
inline constexpr auto NESPSG_0_w = bound<NESPSG_write, 0>;
inline constexpr auto NESPSG_1_w = bound<NESPSG_write, 1>;
