// Whatever a program writes to a sound chip, the frames keep coming and rendering them allocates nothing.
// The sanitizers are the judge of the rest.
#include "base/bits.h"
#include "base/spans.h"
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
#include "chips/sound/sn76496.h"
#include "chips/sound/speaker.h"
#include "chips/sound/tia_sound.h"
#include "chips/sound/tms5110.h"
#include "chips/sound/tms5220.h"
#include "core/random.h"
#include "support/scratch.h"
#include "support/sound_bench.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Counts what goes through the nothrow form below; the throwing form forwards to it, so one plain
// `new` adds exactly one. Direct calls to `malloc` are not seen.
int allocations = 0;
}

// These are kept out of line, or the compiler takes the pairing of `new` and `free` for a mistake.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size);
}
[[gnu::noinline]] void* operator new(std::size_t size) { return operator new(size, std::nothrow); }
// Blocks come from `malloc` in the replaced `new`, so both forms of `delete` have to be replaced
// along with it and end in `free`.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// One row of the table below. `access` is a plain function pointer, so a lambda given for it can't
// capture anything.
struct Chip {
    const char* name;
    SoundSlot slot;
    void (*access)(Offset offset, u8 data); ///< the offset is a random byte too
    // Set where a flat track is expected even with the sound on.
    bool is_mute = false;
};

/// Keeps a copy of the record, one for each type.
template <typename Record> SoundSlot slot(const Record& record) {
    // The static is initialised once for each type, on the first call, so a second row with the
    // same record type would get the first row's record. The slot points to this copy because the
    // argument is a temporary.
    static const Record kept = record;
    return {"chip", Record::sound_type, &kept};
}

template <auto... handlers> void write_one_of(Offset offset, u8 data) {
    // The array's type is deduced from the handlers, so they must all have the same signature;
    // `reading` gives a read handler that of a write.
    const std::array table = {handlers...};
    table[kalp_rand() % table.size()](offset, data);
}

/// For tables of writes.
template <auto read> void reading(Offset offset, u8) { read(offset); }
// Folds a random byte into a chip's register range: with the mask 0x1F, offset 0x9A becomes 0x1A.
template <auto write, Offset mask> void masked(Offset offset, u8 data) { write(offset & mask, data); }

/// Half of the writes go to the low registers, where the samples are controlled.
template <auto write, auto read> void write_opna(Offset offset, u8 data) {
    // Either 0 or 2, the first port of a pair. The register number goes to that port and the data
    // to the next one, so the two writes must keep this order.
    const Offset part = kalp_rand() & 2;
    // The modulo folds the number into 0x00 to 0x2F; 0xB5 becomes 0x25.
    write(0, part, kalp_rand() % 2 ? offset % 0x30 : offset);
    write(0, part + 1, data);
    read(0, kalp_rand() % 4);
}

const Chip chips[] = {
    {"dac", slot(DacInterface{{50, 50}}), write_one_of<DAC_0_data_w, DAC_1_signed_data_w>},
    {"speaker", slot(SpeakerInterface{{50}}), [](Offset, u8 data) { speaker_level_w(0, static_cast<s8>(data)); }},
    {"beep", slot(BeepInterface{{50}}),
     [](Offset offset, u8 data) {
         beep_set_state(0, data & 1);
         // The modulo keeps the shift below the width of an int. Shifting by a random amount
         // spreads the frequencies over all magnitudes, where unshifted numbers would nearly all
         // be huge.
         beep_set_frequency(0, static_cast<int>(kalp_rand()) >> offset % 32);
     }},
    {"sn76496", slot(Sn76496Interface{{{3579545, 50, 255}}}), write_one_of<SN76496_0_w, SN76496_3_w>},
    {"ay8910", slot(Ay8910Interface{100000, {{.mixing_level = 30}}}),
     write_one_of<AY8910_control_port_0_w, AY8910_write_port_0_w, reading<AY8910_read_port_0_r>>},
    {"saa1099", slot(Saa1099Interface{{{50, 50}}}), write_one_of<saa1099_control_port_0_w, saa1099_write_port_0_w>},
    {"astrocade", slot(AstrocadeInterface{1789773, {50}}), masked<astrocade_sound1_w, 0x0F>},
    {"k051649", slot(K051649Interface{1789773, 50}),
     write_one_of<K051649_waveform_w, K052539_waveform_w, masked<K051649_frequency_w, 0x0F>, K051649_volume_w,
                  K051649_keyonoff_w>},
    {"pokey",
     slot(PokeyInterface{1789790, {{.mixing_level = 50, .pot_read = {constant_r<9>}, .interrupt = [](u8) {}}}}),
     write_one_of<pokey1_w, reading<pokey1_r>, quad_pokey_w, reading<quad_pokey_r>>},
    {"tia", slot(TiaInterface{31400, 50}), masked<tia_sound_w, 0x1F>},
    {"nes", slot(NesInterface{0, {{.mixing_level = 50}}}), write_one_of<masked<NESPSG_0_w, 0x1F>, reading<NESPSG_0_r>>},
    {"tms5220", slot(Tms5220Interface{680000, 50, nullptr, [](int) { return static_cast<int>(kalp_rand()); }}),
     write_one_of<tms5220_data_w, reading<tms5220_status_r>>},
    {"tms5110", slot(Tms5110Interface{640000, 50, [] { return kalp_rand() % 2 == 0; }}),
     write_one_of<tms5110_CTL_w, tms5110_PDC_w, reading<tms5110_status_r>>},
    {"okim6295", slot(Okim6295Interface{{{7576, REGION_SOUND1, 30}}}),
     [](Offset offset, u8 data) {
         OKIM6295_data_0_w(0, data);
         // Only one random byte in 32 moves the bank. The bases run from 0x8000 below zero,
         // through 0 for offset 1, to 0x30000 for offset 7, which is beyond the region of 0x28000
         // bytes.
         if (offset < 8) OKIM6295_set_bank_base(0, offset * 0x8000 - 0x8000);
     }},
    {"qsound", slot(QSoundInterface{4000000, REGION_SOUND1, 50, 50}),
     write_one_of<qsound_data_h_w, qsound_data_l_w, qsound_cmd_w>},
    {"ym2413", slot(Ym2413Interface{3579545, {{50, 50}}}), bound<YM2413Write, 0>},
    {"ym3812", slot(Ym3812Interface{3579545, {{50}}}), bound<YM3812Write, 0>},
    {"ym2151", slot(Ym2151Interface{3579545, {{50, 50}}}), masked<bound<YM2151_word_w, 0>, 1>},
    {"ym2203", slot(Ym2203Interface{3993600, {{50, {20}}}}),
     write_one_of<bound<YM2203Write, 0>, reading<bound<YM2203Read, 0>>>},
    {"ym2612", slot(Ym2612Interface{7670442, {{50, 50}}}), bound<YM2612Write, 0>},
    {"ym2608", slot(Ym2608Interface{8000000, {{50, 50, {20}, nullptr, REGION_SOUND1}}}),
     write_opna<YM2608Write, YM2608Read>},
    {"ym2610", slot(Ym2610Interface{8000000, {{50, 50, {20}, nullptr, REGION_SOUND1, REGION_SOUND1}}}),
     write_opna<YM2610Write, YM2610Read>},
    {"ym2610b", slot(Ym2610BInterface{8000000, {{50, 50}}}), write_opna<YM2610Write, YM2610Read>},
    {"psx_spu", slot(PsxSpuInterface{}),
     [](Offset offset, u8 data) { psx_spu_w(offset, psx_spu_r(data, 0) + kalp_rand(), 0); }, true},
};

class RandomWrites : public testing::TestWithParam<Chip> {};
// The chip's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(To, RandomWrites, testing::ValuesIn(chips), [](const auto& test) { return test.param.name; });

TEST_P(RandomWrites, DoNoHarm) {
    const Chip& chip = GetParam();
    // Rate 0 runs the chips with the sound off, where they must still accept every access.
    for (const int rate : {0, 8000, 48000}) {
        SoundBench bench(rate, [&](MachineDescription& machine) {
            in_stereo(machine);
            machine_add_sound(machine, chip.slot);
            copy_bytes(new_memory_region(REGION_SOUND1, 0x28000), random_bytes(0x28000, 1));
        });
        ASSERT_TRUE(bench.started);

        // Small values reach the shortest periods.
        kalp_srand(rate);
        // 30000 accesses 100 microseconds apart make three seconds.
        const Track track = bench.listen_to(30000, 100e-6, [&](int) {
            const u32 random = kalp_rand();
            // Bits 16 and 17 are both zero in one case out of four; the data is then shifted down
            // to 0 or 1.
            chip.access(high_byte(random), low_byte(random) >> (random >> 16 & 3 ? 0 : 7));
        });
        // Three seconds of 60 frames, each with a whole number of samples: at 8000 Hz a frame has
        // 133, which makes 23940 and not 24000.
        EXPECT_EQ(std::ssize(track.samples), 3 * 60 * (rate / 60));
        // This works both ways: a chip that should sound fails if its track is flat, and a mute
        // one fails if it isn't.
        EXPECT_EQ(track.swing() == 0, rate == 0 || chip.is_mute) << "at " << rate;

        // The capture has its room by now, so any allocation is the sound's.
        bench.listen(0);
        const int before = allocations;
        // Frames are rendered directly, without the bench, whose own capture could allocate.
        for (int frame = 0; frame < 10; ++frame) sound_update();
        EXPECT_EQ(allocations, before) << "at " << rate;
    }
}

} // namespace
