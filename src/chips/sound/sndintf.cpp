// The table of sound chip families.
#include "chips/sound/astrocade.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/beep.h"
#include "chips/sound/dac.h"
#include "chips/sound/fm/ym2151.h"
#include "chips/sound/fm/ym2203.h"
#include "chips/sound/fm/ym2413.h"
#include "chips/sound/fm/ym2608.h"
#include "chips/sound/fm/ym2612.h"
#include "chips/sound/fm/ym3812.h"
#include "chips/sound/k051649.h"
#include "chips/sound/nes_apu.h"
#include "chips/sound/okim6295.h"
#include "chips/sound/pokey.h"
#include "chips/sound/psx_spu.h"
#include "chips/sound/qsound.h"
#include "chips/sound/saa1099.h"
#include "chips/sound/samples.h"
#include "chips/sound/sid6581.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/speaker.h"
#include "chips/sound/tia_sound.h"
#include "chips/sound/tms5110.h"
#include "chips/sound/tms5220.h"
#include "chips/sound/wave.h"

#include <algorithm>

namespace {

/// A record lists its chips as `chips`, or as `mixing_levels` when that is all there is to say of each.
template <typename Record> int chip_count(const SoundSlot& slot) {
    // The slot holds its record without a type that this code can see, so the template argument
    // must name the record type that belongs to the row. Each row of the table therefore
    // instantiates the function with its own interface, and all the instantiations share one
    // signature.
    const Record* record = slot.interface.as<Record>();
    // A slot without a record counts as no chips, so a count may be asked for before it is known
    // whether there is one. first_clock has no such answer.
    if (!record) return 0;
    // The choice is made by member name when the template is instantiated, and the other branch is
    // dropped, so a record need not have both members. Sn76496Interface has `chips`, so a record
    // that lists two chips gives 2. If a record had both, `chips` would win; with neither, the row
    // that names it would not compile.
    if constexpr (requires { record->chips; })
        return record->chips.size();
    else
        return record->mixing_levels.size();
}

/// A record has one `clock`, or each of its chips has.
template <typename Record> int first_clock(const SoundSlot& slot) {
    // The record is taken as a reference and read at once, with no branch for a missing one, so a
    // caller must ask only about a slot that has its record. Rows of families that report no clock
    // hold nullptr in this column, which a caller has to test before the call.
    const Record& record = sound_record<Record>(slot);
    // A shared `clock` comes first, and otherwise the first chip speaks for all: two SN76496s at
    // 4000000 and 2000000 Hz report 4000000, and the second clock does not show. The list's size
    // is not looked at, so the answer means something only when it has at least one chip. The
    // value is passed on as the record gives it, even a 0, which SN76496_sh_start takes as 1 Hz
    // for its own sums. A record with neither `clock` nor `chips` cannot be used here, even though
    // chip_count accepts one that has `mixing_levels`.
    if constexpr (requires { record.clock; })
        return record.clock;
    else
        return record.chips[0].clock;
}

} // namespace

// clang-format off
constexpr std::array<SoundChipInterface, SOUND_COUNT> sndintf = {{
    // type, name, chip count, clock, start, stop, update, reset
    {SOUND_NONE,      ""},
    {SOUND_CUSTOM,    "Custom",    nullptr, nullptr, custom_sh_start, custom_sh_stop, custom_sh_update},
    {SOUND_SAMPLES,   "Samples",   nullptr, nullptr, samples_sh_start},
    {SOUND_DAC,       "DAC",       chip_count<DacInterface>, nullptr, DAC_sh_start},
    {SOUND_AY8910,    "AY-3-8910", chip_count<Ay8910Interface>, first_clock<Ay8910Interface>,
                                   AY8910_sh_start, AY8910_sh_stop, nullptr, AY8910_sh_reset},
    {SOUND_YM2203,    "YM2203",    chip_count<Ym2203Interface>, first_clock<Ym2203Interface>,
                                   YM2203_sh_start, YM2203_sh_stop, nullptr, YM2203_sh_reset},
    {SOUND_YM2151,    "YM2151",    chip_count<Ym2151Interface>, first_clock<Ym2151Interface>,
                                   YM2151_sh_start, YM2151_sh_stop, nullptr, YM2151_sh_reset},
    {SOUND_YM2608,    "YM2608",    chip_count<Ym2608Interface>, first_clock<Ym2608Interface>,
                                   YM2608_sh_start, YM2608_sh_stop, nullptr, YM2608_sh_reset},
    {SOUND_YM2610,    "YM2610",    chip_count<Ym2610Interface>, first_clock<Ym2610Interface>,
                                   YM2610_sh_start, YM2610_sh_stop, nullptr, YM2610_sh_reset},
    {SOUND_YM2610B,   "YM2610B",   chip_count<Ym2610BInterface>, first_clock<Ym2610BInterface>,
                                   YM2610B_sh_start, YM2610_sh_stop, nullptr, YM2610_sh_reset},
    {SOUND_YM2612,    "YM2612",    chip_count<Ym2612Interface>, first_clock<Ym2612Interface>,
                                   YM2612_sh_start, YM2612_sh_stop, nullptr, YM2612_sh_reset},
    {SOUND_YM2413,    "YM2413",    chip_count<Ym2413Interface>, first_clock<Ym2413Interface>,
                                   YM2413_sh_start, YM2413_sh_stop, nullptr, YM2413_sh_reset},
    {SOUND_YM3812,    "YM3812",    chip_count<Ym3812Interface>, first_clock<Ym3812Interface>,
                                   YM3812_sh_start, YM3812_sh_stop},
    {SOUND_SN76496,   "SN76496",   chip_count<Sn76496Interface>, first_clock<Sn76496Interface>, SN76496_sh_start},
    {SOUND_POKEY,     "Pokey",     chip_count<PokeyInterface>, first_clock<PokeyInterface>, pokey_sh_start},
    {SOUND_NES,       "Nintendo",  chip_count<NesInterface>, nullptr, NESPSG_sh_start, NESPSG_sh_stop},
    {SOUND_ASTROCADE, "Astrocade", chip_count<AstrocadeInterface>, first_clock<AstrocadeInterface>, astrocade_sh_start},
    {SOUND_TMS5110,   "TMS5110",   nullptr, first_clock<Tms5110Interface>, tms5110_sh_start},
    {SOUND_TMS5220,   "TMS5220",   nullptr, first_clock<Tms5220Interface>, tms5220_sh_start, tms5220_sh_stop},
    {SOUND_OKIM6295,  "MSM6295",   chip_count<Okim6295Interface>, first_clock<Okim6295Interface>,
                                   OKIM6295_sh_start, OKIM6295_sh_stop},
    {SOUND_K051649,   "051649",    nullptr, first_clock<K051649Interface>, K051649_sh_start},
    {SOUND_QSOUND,    "QSound",    nullptr, first_clock<QSoundInterface>, qsound_sh_start},
    {SOUND_SAA1099,   "SAA1099",   chip_count<Saa1099Interface>, nullptr, saa1099_sh_start},
    {SOUND_TIA,       "TIA",       nullptr, first_clock<TiaInterface>, tia_sh_start},
    {SOUND_PSX_SPU,   "PSX SPU",   nullptr, nullptr, PSX_sh_start, PSX_sh_stop},
    {SOUND_BEEP,      "Beep",      chip_count<BeepInterface>, nullptr, beep_sh_start},
    {SOUND_SPEAKER,   "Speaker",   chip_count<SpeakerInterface>, nullptr, speaker_sh_start},
    {SOUND_WAVE,      "Cassette",  chip_count<WaveInterface>, nullptr, wave_sh_start},
    {SOUND_SID6581,   "SID",       chip_count<Sid6581Interface>, first_clock<Sid6581Interface>, sid6581_sh_start},
}};
// clang-format on

static_assert(std::ranges::all_of(sndintf, [](const auto& row) { return &row == &sndintf[row.type]; }),
              "the rows must be in the order of SoundType");
