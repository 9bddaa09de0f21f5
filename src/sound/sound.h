// The sound system as the run sees it, and the table through which it reaches the chips.
#pragma once

#include "core/machine_description.h"
#include "host/audio.h"
#include "sound/mixer_level.h"

#include <array>
#include <initializer_list>

enum SoundType : u8 {
    SOUND_NONE,
    SOUND_CUSTOM,
    SOUND_SAMPLES,
    SOUND_DAC,
    SOUND_AY8910,
    SOUND_YM2203,
    SOUND_YM2151,
    SOUND_YM2608,
    SOUND_YM2610,
    SOUND_YM2610B,
    SOUND_YM2612,
    SOUND_YM2413,
    SOUND_YM3812,
    SOUND_SN76496,
    SOUND_POKEY,
    SOUND_NES,
    SOUND_ASTROCADE,
    SOUND_TMS5110,
    SOUND_TMS5220,
    SOUND_OKIM6295,
    SOUND_K051649,
    SOUND_QSOUND,
    SOUND_SAA1099,
    SOUND_TIA,
    SOUND_PSX_SPU,
    SOUND_BEEP,
    SOUND_SPEAKER,
    SOUND_WAVE,
    SOUND_SID6581,
    SOUND_COUNT
};

/// One family of chips. Operations that it has no use for are null.
struct SoundChipInterface {
    SoundType type = SOUND_NONE;
    const char* name = "";
    int (*chip_count)(const SoundSlot&) = nullptr;
    int (*clock)(const SoundSlot&) = nullptr;
    bool (*start)(const SoundSlot&) = nullptr;
    void (*stop)() = nullptr;
    void (*update)() = nullptr; ///< once a frame, before the streams are completed
    void (*reset)() = nullptr;  ///< at every machine reset
};

/// Indexed by type; defined with the chips.
extern const std::array<SoundChipInterface, SOUND_COUNT> sndintf;

/// The chips of an interface record, written as a braced list. A constant record that lists too many does not compile.
template <typename Chip, int capacity> class ChipList {
public:
    constexpr ChipList() = default;
    constexpr ChipList(std::initializer_list<Chip> list) {
        for (const Chip& chip : list) push_back(chip);
    }

    constexpr void push_back(const Chip& chip) { chips.at(count++) = chip; }

    constexpr int size() const { return count; }
    constexpr const Chip& operator[](int which) const { return chips[which]; }
    constexpr const Chip* begin() const { return chips.data(); }
    constexpr const Chip* end() const { return chips.data() + count; }

private:
    std::array<Chip, capacity> chips{};
    int count = 0;
};

/// The interface record that a slot was added with.
template <typename Record> const Record& sound_record(const SoundSlot& slot) { return *slot.interface.as<Record>(); }

/// Sound that a machine generates itself. A machine has one such slot at most.
struct CustomSoundInterface {
    static constexpr SoundType sound_type = SOUND_CUSTOM;
    bool (*start)(const SoundSlot&) = nullptr;
    void (*stop)() = nullptr;
    void (*update)() = nullptr;
};

bool custom_sh_start(const SoundSlot& slot);
void custom_sh_stop();
void custom_sh_update();

/// Opens the output, which settles the machine's sample rate, and starts the chips of every slot.
/// A start that fails closes the output again and needs no `sound_stop`.
bool sound_start(const SoundOutput& output = host_sound_output);
/// Completes the frame's sound and hands it to the host.
void sound_update();
void sound_reset();
void sound_stop();

/// Empty for a number that is no type.
const char* soundtype_name(int type);
const char* sound_name(const SoundSlot& slot);
/// The slot's number of chips and its first chip's clock; 0 where the type has no such thing.
int sound_num(const SoundSlot& slot);
int sound_clock(const SoundSlot& slot);

/// The share of a per-frame count that the time since the last `sound_update` covers; never more than the whole.
int sound_scalebufferpos(int value);
