// The sound system: dispatch, streams, mixer, latches and sample files.
#include "chips/sound/dac.h"
#include "chips/sound/samples.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/tms5110.h"
#include "chips/sound/votrax.h"
#include "core/scripted_cpu.h"
#include "host/files.h"
#include "host/options.h"
#include "sound/fir_filter.h"
#include "sound/latches.h"
#include "sound/mixer.h"
#include "sound/streams.h"
#include "sound/sums.h"
#include "support/scratch.h"
#include "support/sound_bench.h"
#include "support/wav_file.h"

#include <gmock/gmock.h>

#include <cmath>

using testing::Each;
using testing::ElementsAre;

namespace {

// The tests play sound on a SoundBench and measure the samples that come out. A test sets any
// options first, then makes a bench, opens streams or mixer channels on it, and calls run_for or
// listen to let time pass. Streams made by the callbacks below or tones from sine_wave have a
// known pitch and level, so the expected figures follow by arithmetic. Options are shared by the
// whole process, so the fixtures put them back after each test.
constexpr int RATE = 22050;
constexpr double FRAME = 1.0 / 60;
// Integer division gives 367, while a frame really lasts 367.5 samples, so a single frame may take
// 368.
constexpr int FRAME_SAMPLES = RATE / 60;

/// Each test opens its own streams and channels on a machine without chips.
class Sound : public testing::Test {
protected:
    // Without this, use_filter or use_samples set by one test would carry over into the next.
    ~Sound() override { options = {}; }
};

/// A stream of a 500 Hz sine; its parameter is its rate.
void sine_stream(int rate, std::span<s16> samples) {
    // The angle is kept from call to call, so that blocks join without a break. All sine streams
    // share it, so a stream may begin at any phase and no test can count on its first sample.
    static double angle;
    for (s16& sample : samples) sample = static_cast<s16>(10000 * std::sin(angle += 2 * M_PI * 500 / rate));
}

void constant_stream(int level, std::span<s16> samples) { std::ranges::fill(samples, level); }

// Records the length of each block asked for, in order, with empty ones included. It stands
// outside the test because the callback is a plain function.
std::vector<int> lengths_asked;
void counting_stream(int, std::span<s16> samples) { lengths_asked.push_back(static_cast<int>(samples.size())); }

TEST_F(Sound, SlotsDescribeThemselves) {
    static constexpr Sn76496Interface psgs = {.chips = {{.clock = 4000000}, {.clock = 2000000}}};
    static constexpr DacInterface dacs = {.mixing_levels = {1, 2, 3}};
    MachineDescription machine;
    machine_add_sound(machine, "psg", psgs);
    machine_add_sound(machine, "dac", dacs);
    EXPECT_STREQ(sound_name(machine.sounds[0]), "SN76496");
    EXPECT_EQ(sound_num(machine.sounds[0]), 2);
    // A slot with several chips gives the clock of its first; the DAC's interface names no clock
    // and gives 0.
    EXPECT_EQ(sound_clock(machine.sounds[0]), 4000000);
    EXPECT_EQ(sound_num(machine.sounds[1]), 3);
    EXPECT_EQ(sound_clock(machine.sounds[1]), 0);
    EXPECT_STREQ(soundtype_name(SOUND_COUNT), "");
}

TEST_F(Sound, AFailedStartStopsWhatHadStarted) {
    static int stops;
    static constexpr CustomSoundInterface custom = {.stop = [] { ++stops; }};
    static constexpr Tms5110Interface without_data = {.clock = 640000};
    SoundBench bench(RATE, custom,
                     [](MachineDescription& machine) { machine_add_sound(machine, "tms", without_data); });
    EXPECT_FALSE(bench.started);
    // The bench still lives here, so this one stop came from the failed start and not from the
    // bench's destructor.
    EXPECT_EQ(stops, 1);
}

TEST_F(Sound, StreamsGenerateEachSampleOnceAndOnlyWhenDue) {
    SoundBench bench(RATE, {});
    const int stream = stream_init("count", 100, RATE, 0, counting_stream);
    bench.run_for(FRAME + FRAME / 2);
    stream_update(stream, 10000); // half a frame is less than 10 ms
    stream_update(stream);
    stream_update(stream);
    stream_update(stream, -1);
    stream_update(NO_STREAM);
    stream_update(MIXER_MAX_CHANNELS);
    bench.run_for(FRAME / 2);
    // The first frame takes 368 samples. Half a frame later 1.5 * 367.5 = 551 are due, so 551 -
    // 368 = 183 are asked for. The calls that follow at the same moment add just one empty block,
    // and the two channels without a stream add nothing. The last 184 bring the total to 735,
    // which is exactly two frames.
    EXPECT_THAT(lengths_asked, ElementsAre(FRAME_SAMPLES + 1, 183, 0, FRAME_SAMPLES - 183));
}

TEST_F(Sound, WritesWithinATimeSliceFallOnTheirOwnSamples) {
    static constexpr DacInterface dac = {.mixing_levels = {100}};
    // Declared before the bench, so that it is destroyed after it.
    const ScriptedCore core;
    SoundBench bench(44100, dac, [](MachineDescription& machine) {
        machine_add_cpu(machine, {.tag = "main", .cpu_type = ScriptedCore::type, .clock_hz = 1764000});
    });
    // Calls 0 to 499 write 0, calls 500 to 999 write 0xFF, and so on. The count lives in the
    // closure and runs on across time slices.
    ScriptedCore::on_instruction = [count = 0]() mutable { DAC_data_w(0, count++ / 500 % 2 ? 0xFF : 0); };

    // Five hundred instructions last fifty samples, across the joins of frames too.
    const auto samples = bench.listen(1).part(0.02).samples;
    std::vector<int> edges;
    for (int i = 1; i < std::ssize(samples); ++i)
        if (samples[i] != samples[i - 1]) edges.push_back(i);
    // An edge every 50 samples makes 882 a second at 44100 Hz, or about 864 in the 0.98 s that are
    // looked at.
    ASSERT_GT(edges.size(), 860u);
    // Each edge is measured from the first one and not from its neighbour, so a small error in
    // each period would add up and be caught.
    for (int i = 0; i < std::ssize(edges); ++i) ASSERT_NEAR(edges[i] - edges[0], 50 * i, 1);
}

TEST_F(Sound, StreamsOfAnyRateKeepTheirPitchWithoutClicks) {
    for (const bool filter : {false, true}) {
        for (const int rate : {RATE / 2, RATE, 2 * RATE, 55930, 1000000}) {
            SCOPED_TRACE(testing::Message() << rate << (filter ? " filtered" : ""));
            options.use_filter = filter;
            SoundBench bench(RATE, {});
            // The rate is given twice: once as the stream's own and once as the callback's
            // parameter, from which the sine's step is worked out.
            stream_init("sine", 100, rate, rate, sine_stream);
            const Track track = bench.listen(1).part(0.01);
            EXPECT_NEAR(track.pitch(), 500, 0.1);
            EXPECT_NEAR(track.level(), 10000 / M_SQRT2, 100);

            // The sine moves by 1425 a sample at most, or twice that when its samples are doubled.
            const auto jump = [](int a, int b) { return std::abs(a - b) > 2900; };
            // At half the output rate a doubled step is 2850, just under the limit, so a find here
            // is a real break.
            EXPECT_EQ(std::ranges::adjacent_find(track.samples, jump), track.samples.end());
        }
    }
}

TEST_F(Sound, FiltersRemoveWhatIsAboveTheirCutoff) {
    // A period of 2.5 samples at 44100 Hz is 17640 Hz, above the 11025 Hz that the output can
    // carry. Unfiltered it folds down at full level; filtered it must vanish. The 1000 samples are
    // 400 whole periods, so the loop has no seam.
    const auto ultrasonic = sine_wave(2.5, 10000, 1000);
    for (const bool filter : {false, true}) {
        options.use_filter = filter;
        SoundBench bench(RATE, {});
        mixer_play_sample_16(mixer_allocate_channel(100), ultrasonic, 2 * RATE, true);
        EXPECT_NEAR(bench.listen(0.2).part(0.01).level(), filter ? 0 : 10000 / M_SQRT2, 50);
    }

    // At a level of 99 a 16-bit sample is scaled by 253/256, so a level of 1 or -1 becomes 0 in the filter.
    for (const int level : {1, -1}) {
        options.use_filter = true;
        SoundBench bench(RATE, {});
        // Both signs are tried because rounding down would turn -253/256 into -1, where rounding
        // toward zero gives 0.
        stream_init("quiet", 99, 2 * RATE, level, constant_stream);
        EXPECT_THAT(bench.listen(0.05).part(0.01).samples, Each(0)) << level;
    }

    // 1 kilohm and 318 nF turn over at 500 Hz.
    SoundBench bench(RATE, {});
    // 2000 ohms in parallel with 1000 + 1000 make the 1 kilohm.
    set_RC_filter(stream_init("sine", 100, RATE, RATE, sine_stream), 2000, 1000, 1000, 318310);
    // At its turnover frequency such a filter passes 1/sqrt(2) of the level, which is -3.01 dB.
    EXPECT_NEAR(decibels(bench.listen(0.5).level(), 10000 / M_SQRT2), -3, 0.1);
}

// A sample of no length replaces the one that plays, looped or not, and ends at once.
TEST_F(Sound, ASampleOfNoLengthEndsTheOneThatPlays) {
    const auto tone = sine_wave(20, 10000, 2000);
    for (const bool filter : {false, true})
        for (const bool loop : {false, true}) {
            SCOPED_TRACE(testing::Message() << (filter ? "filtered" : "stepped") << (loop ? ", looped" : ""));
            options.use_filter = filter;
            SoundBench bench(RATE, {});
            const int channel = mixer_allocate_channel(100);
            // The tone lasts only 45 ms at this rate, so it has to loop to be still playing when
            // the empty sample arrives.
            mixer_play_sample_16(channel, tone, 2 * RATE, true);
            EXPECT_GT(bench.listen(0.1).level(), 1000);
            mixer_play_sample_16(channel, {}, RATE, loop);
            // No time has run since the call, so the channel must be free at once.
            EXPECT_FALSE(mixer_is_sample_playing(channel));
            EXPECT_THAT(bench.listen(0.1).part(0.01).samples, Each(0));
        }
}

// Changes summed up eight at a time give what adding them one by one gives, for every length of a last part block
// and for sums that wrap.
TEST(Sums, ChangesSumUpToTheLevelsThatTheyMake) {
    // Lengths up to 40 leave every remainder from 0 to 7 after blocks of eight, with and without
    // whole blocks before it.
    for (std::size_t length = 0; length <= 40; ++length) {
        std::vector<s16> changes(length);
        // Every third change is large: the second one takes the sum from 28561 to 57230, past the
        // 32767 that 16 bits hold.
        for (std::size_t i = 0; i < length; ++i) changes[i] = s16(i % 3 == 0 ? 0x7000 - i : -s16(i * 37));
        std::vector<s16> expected(length);
        u16 level = 0;
        for (std::size_t i = 0; i < length; ++i) expected[i] = s16(level += u16(changes[i]));
        // The sums replace the changes in place, so the expected levels had to be worked out
        // before.
        sum_changes(changes);
        EXPECT_EQ(changes, expected) << length;
    }
}

TEST(FirFilter, ResetClearsOnlyTheInputsThatTheFilterReads) {
    const FirFilter filter = filter_lp_fir_alloc(0.2, 31);
    ASSERT_GT(filter.order, 1);
    // The order must lie strictly below the maximum, or the untouched rest would be empty and the
    // last check would pass without testing anything.
    ASSERT_LT(filter.order, FIR_MAX_ORDER);
    FirFilterState state;
    state.inputs.fill(7);
    state.newest = 5;
    filter_state_reset(filter, state);
    EXPECT_EQ(state.newest, 0);
    EXPECT_THAT(std::span(state.inputs).first(filter.order), Each(0));
    EXPECT_THAT(std::span(state.inputs).subspan(filter.order), Each(7));
}

TEST_F(Sound, LevelsPanGainAndClipping) {
    SoundBench bench(RATE, in_stereo);
    const int left = stream_init("a", mixer_level(50, MIXER_PAN_LEFT, MIXER_GAIN_4X), RATE, 1000, constant_stream);
    EXPECT_STREQ(mixer_get_name(left), "a (Lt)");
    EXPECT_EQ(mixer_get_name(left + 1), nullptr);
    // 1000 at 50 percent with a gain of 4 is 2000.
    EXPECT_THAT(bench.listen(0.05).samples, Each(2000));
    EXPECT_THAT(bench.right_side().samples, Each(0));

    const int loud = stream_init("b", 100, RATE, 32000, constant_stream);
    mixer_set_stereo_volume(loud, 100, 25);
    // The first stream still plays, so the left side adds up to 2000 + 32000 = 34000 and is
    // clipped. The right side gets only a quarter of 32000.
    EXPECT_THAT(bench.listen(0.05).samples, Each(32767));
    EXPECT_THAT(bench.right_side().samples, Each(8000));

    mixer_sound_enable_global_w(false);
    EXPECT_THAT(bench.listen(0.05).part(0.001).samples, Each(0));
    EXPECT_EQ(mixer_get_default_mixing_level(mixer_allocate_channel(255)), 25);
}

TEST_F(Sound, SavedLevelsApplyOnlyToTheSameChannels) {
    std::array<u8, MIXER_CONFIG_SIZE> saved;
    const auto levels_of = [&](std::array<MixerLevel, 2> defaults, bool load) {
        // The load comes before the channels exist, as the saved levels are taken up when they are
        // allocated.
        if (load) mixer_load_config(saved);
        SoundBench bench(RATE, {});
        mixer_allocate_channels(defaults);
        return std::array{mixer_get_mixing_level(0), mixer_get_mixing_level(1)};
    };
    {
        SoundBench bench(RATE, {});
        mixer_set_mixing_level(mixer_allocate_channel(50), 11);
        mixer_set_mixing_level(mixer_allocate_channel(60), 22);
        mixer_save_config(saved);
    }
    EXPECT_EQ(saved[2], 0xFF);
    EXPECT_THAT(levels_of({50, 60}, true), ElementsAre(11, 22));
    // The levels loaded for the machine before are used up, so this one has its defaults.
    EXPECT_THAT(levels_of({50, 60}, false), ElementsAre(50, 60));
    // One differing default rejects the whole set: channel 0 stays at 50 although its own default
    // matches.
    EXPECT_THAT(levels_of({50, 61}, true), ElementsAre(50, 61));

    mixer_read_config(*kalp_fopen_memory(saved));
    EXPECT_THAT(levels_of({50, 60}, false), ElementsAre(11, 22));
    // A file one byte short is dropped as a whole.
    mixer_read_config(*kalp_fopen_memory(std::span(saved).first(MIXER_CONFIG_SIZE - 1)));
    EXPECT_THAT(levels_of({50, 60}, false), ElementsAre(50, 60));
}

TEST_F(Sound, TheSeventeenthChannelEndsTheProgram) {
    SoundBench bench(RATE, {});
    mixer_allocate_channels(std::array<MixerLevel, 16>{});
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the tests.
    EXPECT_EXIT(mixer_allocate_channel(0), testing::ExitedWithCode(1), "");
}

TEST_F(Sound, ALatchTakesItsValueWhenTimeMovesOn) {
    SoundBench bench(0, {});
    soundlatch2_word_w(0, 0x1234, 0);
    // Bits set in the mask keep their old value, so only the low byte 0x56 is written and 0x1234
    // becomes 0x1256.
    soundlatch2_word_w(0, 0xFF56, 0xFF00);
    EXPECT_EQ(soundlatch2_r(0), 0);
    bench.run_for(1e-6);
    EXPECT_EQ(soundlatch2_word_r(0, 0), 0x1256);
    EXPECT_EQ(soundlatch_r(0), 0);

    soundlatch_setclearedvalue(0xFF);
    // The cleared value, unlike a write, is there without time moving on, and it holds for this
    // latch too.
    soundlatch2_clear_w(0, 0);
    EXPECT_EQ(soundlatch2_r(0), 0xFF);
}

class Samples : public Sound {
protected:
    // The body runs after the members declared below are built, so the folder already exists here.
    Samples() {
        options.use_samples = true;
        search_paths[FT_SAMPLE] = folder.path();
    }

    ScratchFolder folder;
    // The peak 12800 is 50 * 256, so an 8-bit file holds it exactly.
    const std::vector<s16> tone = sine_wave(20, 12800, 2000); // 400 Hz for 0.25 s
};

TEST_F(Samples, PlayAtTheirPitchAndLength) {
    write_file("bench/own.wav", wav_file(tone, 8000, 16));
    write_file("shared/other.wav", wav_file(tone, 8000, 8));
    write_file("bench/empty.wav", wav_file({}, 8000, 16));
    // The entry with the asterisk names a second folder to search and is not counted, so number 0
    // is "own". Numbers 2 to 4 are the unnamed, missing and empty samples, and 5 is past the end.
    static constexpr const char* names[] = {"*shared", "own", "other", "", "missing", "empty"};
    static constexpr SamplesInterface player = {.channels = 2, .mixing_level = 100, .names = names};
    SoundBench bench(RATE, player);

    for (const int number : {0, 1}) {
        sample_start(1, number, false);
        EXPECT_TRUE(sample_playing(1));
        const Track track = bench.listen(0.5);
        EXPECT_NEAR(track.part(0, 0.25).pitch(), 400, 1);
        EXPECT_NEAR(track.sounding_time(), 0.25, 0.001);
        EXPECT_EQ(track.highest(), 12800);
        EXPECT_FALSE(sample_playing(1));
    }
    for (const int number : {-1, 2, 3, 4, 5}) {
        sample_start(0, number, true);
        EXPECT_FALSE(sample_playing(0)) << number;
    }

    sample_start(0, 0, true);
    sample_set_freq(0, 16000);
    sample_set_volume(0, 128);
    // Twice the file's 8000 Hz doubles the pitch of 400, and a volume of 128 out of 256 halves the
    // peak.
    const Track looped = bench.listen(1).part(0.5);
    EXPECT_NEAR(looped.pitch(), 800, 1);
    EXPECT_EQ(looped.highest(), 6400);
    sample_stop(0);
    EXPECT_EQ(bench.listen(0.1).swing(), 0);
}

TEST_F(Samples, OnlyMonoPcmIsAccepted) {
    const auto good = wav_file(tone, 8000, 16);
    // In turn these spoil the RIFF and WAVE marks, the format (3 is floating point), the channel
    // count, the bits per sample and the mark of the data chunk.
    for (const auto& [offset, value] : {std::pair{0, 0}, {8, 0}, {20, 3}, {22, 2}, {34, 24}, {36, 0}}) {
        auto file = good;
        file[offset] = static_cast<u8>(value);
        EXPECT_FALSE(read_wav_sample(file)) << offset;
    }
    // Seven bytes after the 44 of the header hold three whole 16-bit samples and half of a fourth,
    // which is dropped.
    const auto cut_within_a_sample = read_wav_sample(std::span(good).first(44 + 7));
    ASSERT_TRUE(cut_within_a_sample);
    EXPECT_EQ(std::get<1>(cut_within_a_sample->data), std::vector(tone.begin(), tone.begin() + 3));
}

TEST_F(Samples, VotraxSpeaksPhonemesOfEitherResolution) {
    write_file("votrax/T.wav", wav_file(tone, 11025, 8));
    write_file("votrax/R.wav", wav_file(tone, 11025, 16));
    SoundBench bench(RATE, {});
    sh_votrax_start(mixer_allocate_channel(25));
    // The files' own 11025 Hz plays no part. The rates fit 8000 Hz plus 256 for each step of the
    // code's top two bits: 0xAA has 2 there, so 8512. Even at that rate 2000 samples last 0.235 s,
    // so the phoneme still sounds after 0.2 s.
    for (const auto& [code, frequency] : {std::pair{0xAA, 8512}, {0x2B, 8000}}) {
        votrax_w(static_cast<u8>(code));
        EXPECT_NEAR(bench.listen(0.2).pitch(), frequency / 20.0, 1);
        EXPECT_TRUE(votrax_status_r());
    }
    votrax_w(0x3F);
    EXPECT_FALSE(votrax_status_r());
}

} // namespace
