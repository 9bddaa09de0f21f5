// The frame skippers and the way of the sound to a device, on a clock that never waits.
#include "frontend/audio/device_mixer.h"
#include "frontend/audio/ring.h"
#include "frontend/audio/sound_stream.h"
#include "frontend/audio/usable_plugins.h"
#include "frontend/frame_skip.h"
#include "host/audio.h"
#include "host/options.h"
#include "support/bench_machine.h"
#include "support/headless_host.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>

using namespace frontend;
using testing::ElementsAre;

namespace {

// `seconds` is time on the simulated clock, and `longest_gap` is the greatest number of frames
// skipped in a row.
struct Paced {
    double seconds = 0;
    int skipped = 0;
    int longest_gap = 0;
};

/// Runs frames that take the host so many microseconds, and more when they are drawn.
Paced pace(Pacer& pacer, PacingConfig& settings, int frames, int emulation_cost, int drawing_cost = 0) {
    const s64 start = headless.now;
    Paced result;
    // The answer given after one frame decides whether the next is drawn, so the first frame of
    // each call is drawn.
    bool skip = false;
    for (int frame = 0, gap = 0; frame < frames; ++frame) {
        headless.now += emulation_cost + (skip ? 0 : drawing_cost);
        // May move the simulated clock on when it waits for the frame's time, so the seconds
        // returned include the waiting. It may also change `settings`, which the automatic frame
        // skip does.
        skip = skip_next_frame(pacer, settings, settings.sleep_idle);
        result.skipped += skip;
        gap = skip ? gap + 1 : 0;
        result.longest_gap = std::max(result.longest_gap, gap);
    }
    result.seconds = (headless.now - start) / 1e6;
    return result;
}

class Skipper : public testing::TestWithParam<int> {
protected:
    // `headless` is global, so its clock and counters would otherwise carry over from the test
    // before.
    Skipper() { headless_reset(); }
    PacingConfig settings{.frameskipper = GetParam(), .throttle = true, .max_autoframeskip = 8};
};

} // namespace

// Runs each TEST_P below twice, once for each value of `frameskipper`.
INSTANTIATE_TEST_SUITE_P(Both, Skipper, testing::Values(0, 1));

TEST_P(Skipper, HoldsTheFrameRateAndSkipsEvenlyAtEveryLevel) {
    for (const double rate : {50.0, 59.7275, 60.0}) {
        // The setting itself is the loop's counter. This works only as long as the automatic frame
        // skip is off, since that writes to the same field.
        for (settings.frameskip = 0; settings.frameskip <= MAX_FRAMESKIP; ++settings.frameskip) {
            SCOPED_TRACE(settings.frameskip);
            Pacer pacer = start_pacing(rate);
            // Two cycles of 12 frames to settle in, left out of the measurement.
            pace(pacer, settings, 24, 1000);
            const Paced run = pace(pacer, settings, 600, 1000);
            EXPECT_NEAR(run.seconds * rate, 600, 0.1);
            // Level n skips n frames of every 12, and 600 frames are 50 such cycles.
            EXPECT_EQ(run.skipped, settings.frameskip * 50);
            // The drawn frames are spread as evenly as they can be. At level 8, 4 of 12 are drawn
            // and at most 11 / 4 = 2 are skipped in a row; at level 11, 11 / 1 = 11; at level 0,
            // 11 / 12 = 0.
            EXPECT_EQ(run.longest_gap, 11 / (12 - settings.frameskip));
        }
    }
}

TEST_P(Skipper, SkipsOnlyWhileDrawingIsTooSlow) {
    settings.autoframeskip = true;
    Pacer pacer = start_pacing(60);
    // A frame has 16667 microseconds at this rate, and these take 8000 with drawing.
    EXPECT_EQ(pace(pacer, settings, 600, 4000, 4000).skipped, 0);

    // There is time to draw every other frame.
    pace(pacer, settings, 1200, 6000, 21000);
    const Paced slow = pace(pacer, settings, 1200, 6000, 21000);
    EXPECT_NEAR(slow.skipped, 650, 100);
    EXPECT_NEAR(slow.seconds, 20, 1);

    // Emulation alone takes longer than a frame may, so skipping cannot help and the level climbs
    // to its limit.
    pace(pacer, settings, 600, 40000);
    EXPECT_EQ(settings.frameskip, settings.max_autoframeskip);

    // The level has to come down again before the next call is measured.
    pace(pacer, settings, 600, 4000, 4000);
    EXPECT_EQ(pace(pacer, settings, 600, 4000, 4000).skipped, 0);
}

TEST_P(Skipper, WaitsOnlyWhenThrottledAndOwesNothingAfterwards) {
    settings.autoframeskip = true;
    settings.throttle = false;
    Pacer pacer = start_pacing(60);
    // Exactly 1000 frames of 1000 microseconds: not a moment was waited.
    EXPECT_EQ(pace(pacer, settings, 1000, 1000).seconds, 1);
    // Each frame is three times too slow, but without the throttle there is no rate to keep up
    // with, so nothing is skipped.
    EXPECT_EQ(pace(pacer, settings, 100, 50000).skipped, 0);

    pace(pacer, settings, 1000, 1000);
    // The unthrottled frames have left the clock far from where 60 frames a second would have it.
    // That difference must be forgotten, or the 120 frames below would be rushed or held back and
    // not take their 2 seconds.
    settings.throttle = true;
    pace(pacer, settings, 24, 1000);
    EXPECT_NEAR(pace(pacer, settings, 120, 1000).seconds, 2, 0.01);
    // `sleep_idle` is off, so the waiting was done without sleeping.
    EXPECT_EQ(headless.time_slept, 0);
}

TEST_P(Skipper, MakesUpForShortStallsAndLateWaking) {
    headless.setup.wake_delay = 4000;
    Pacer pacer = start_pacing(60);
    const s64 start = headless.now;
    for (int stall = 0; stall < 20; ++stall) {
        // A stall of 2.4 frames. The 30 frames after it need only 30000 of their 500000
        // microseconds, which leaves ample room to catch up before the next.
        headless.now += 40'000;
        pace(pacer, settings, 30, 1000);
    }
    // 20 * 30 frames at 60 a second are 10 seconds, so the stalls must not add to the total.
    EXPECT_NEAR((headless.now - start) / 1e6, 10, 0.02);
}

TEST_P(Skipper, SleepsAwayMostOfALightFrame) {
    settings.autoframeskip = settings.sleep_idle = true;
    Pacer pacer = start_pacing(60);
    EXPECT_NEAR(pace(pacer, settings, 600, 500).seconds, 10, 0.05);
    // The work takes 600 * 500 microseconds = 0.3 of the 10 seconds. Of the 9.7 left, over 9 must
    // be slept.
    EXPECT_GT(headless.time_slept, 9'000'000);
}

namespace {

// The device's write function receives nothing but the bytes, so the ring is shared through this
// variable. `open_ring` replaces it, and the test reads from it in the device's place.
SoundRing ring;
std::vector<u8> written;

int write_to_ring(std::span<const u8> bytes) { return sound_ring_write(ring, bytes); }

std::optional<DspDevice> open_ring(const DspRequest& request) {
    ring = make_sound_ring(request);
    return DspDevice{.rate = request.rate, .format = request.format, .write = write_to_ring};
}

/// A device of any format that takes everything into `written`.
Dsp recording_dsp(int channels, SampleFormat format, int (*get_freespace)() = nullptr) {
    // Static because the function below captures nothing. A further call changes it, and empties
    // `written`, for devices made earlier too, so only the latest one may be used.
    static int frame_bytes;
    frame_bytes = format.frame_bytes();
    written.clear();
    const auto write = [](std::span<const u8> bytes) {
        written.insert(written.end(), bytes.begin(), bytes.end());
        // A device answers in frames, not in bytes.
        return static_cast<int>(bytes.size()) / frame_bytes;
    };
    return {{.format = format, .buffer_size = 100, .get_freespace = get_freespace, .write = write}, channels};
}

} // namespace

// The core counts its samples, so any that are lost, repeated or replaced by silence show.
TEST(Sound, ReachesARealTimeDeviceWithoutGapOrDrift) {
    const struct {
        int rate, channels;
        float frame_rate;
    } cases[] = {{22050, 1, 60}, {48000, 2, 50}, {8000, 1, 59.7275F}};
    for (const auto [rate, channels, frame_rate] : cases) {
        SCOPED_TRACE(rate);
        const BenchMachine machine(
            [rate = frame_rate](MachineDescription& description) { description.frame_rate = rate; });
        headless_reset();
        // Has to be set before the stream is started, as the length of the first frame's sound
        // follows from it.
        options.sample_rate = rate;
        int length = osd_start_audio_stream(channels == 2);

        const DspPlugin plugin[] = {{"ring", "", open_ring}};
        auto dsp = sysdep_dsp_create(plugin, {.buffer_seconds = 3 / frame_rate, .rate = rate, .format = {channels}});
        SoundStream stream;
        PacingConfig settings{.throttle = true};
        Pacer pacer = start_pacing(frame_rate);
        // Seeded by default, so the delays are the same in each run of the test.
        std::minstd_rand jitter;
        std::vector<s16> heard;
        s16 next_sample = 1;
        for (int frame = 0; frame < 120 * frame_rate; ++frame) {
            std::vector<s16> samples(length * channels);
            // Counts through all channels, so exchanged channels would show as well. After 32767
            // it goes on at -32768.
            for (s16& sample : samples) sample = next_sample++;
            sound_stream_write(stream, samples);
            length = osd_update_audio_stream({});

            headless.now += 1000;
            skip_next_frame(pacer, settings, false);
            headless.now += jitter() % 8000;
            // Plays the device: it fetches a block only when the clock has come far enough for all
            // frames fetched so far and this block to have been played. `had` is set in the
            // condition, before the block is added.
            for (std::size_t had;
                 ((had = heard.size()) / channels + ring.fetch_frames) * 1'000'000 <= u64(headless.now) * rate;) {
                heard.resize(had + ring.fetch_frames * channels);
                sound_ring_read(ring, {reinterpret_cast<u8*>(&heard[had]), (heard.size() - had) * sizeof(s16)});
            }
            sound_stream_update(stream, *dsp);
        }
        osd_stop_audio_stream();

        // Silence may come before the first sample, but for less than a tenth of a second.
        const auto start = std::ranges::find(heard, 1);
        EXPECT_LT(start - heard.begin(), rate * channels / 10);
        // The sum is cut to 16 bits, so the step from 32767 to -32768 is no gap. Without a gap the
        // result is the end, and its distance is the whole size; otherwise the failure shows where
        // the first gap lies.
        const auto gap =
            std::adjacent_find(start, heard.end(), [](s16 a, s16 b) { return static_cast<s16>(a + 1) != b; });
        EXPECT_EQ(gap - heard.begin(), std::ssize(heard));
    }
}

TEST(Sound, TheRingDropsWhatDoesNotFitAndMakesUpAShortfallWithSilence) {
    ring = make_sound_ring({.buffer_seconds = 0.01F, .rate = 22050, .format = {2}});
    // The bytes make 2000 frames of 4 and are all reported as taken, though only 5880 / 4 = 1470
    // frames come out below. The next write finds the ring full.
    EXPECT_EQ(sound_ring_write(ring, std::vector<u8>(8000, 7)), 2000);
    EXPECT_EQ(sound_ring_write(ring, std::vector<u8>(4, 9)), 0);

    // Filled with a value that is neither sound nor silence, so the zeros at the end must have
    // been written by the read.
    std::vector<u8> output(6000, 0xFF);
    sound_ring_read(ring, output);
    EXPECT_EQ(std::ranges::count(output, 7), 5880);
    EXPECT_EQ(std::count(output.begin() + 5880, output.end(), 0), 120);
}

TEST(Sound, TheQueueDropsAFourthFrameAndRepeatsItsLast) {
    Dsp dsp = recording_dsp(1, {.sixteen_bit = false}, [] { return 9; });
    SoundStream stream;
    for (int frame = 0; frame < 4; ++frame) {
        const s16 samples[] = {static_cast<s16>(frame * 0x1000), static_cast<s16>(frame * 0x1000 + 0x100)};
        sound_stream_write(stream, samples);
    }
    sound_stream_update(stream, dsp);
    // The device has room for 9 samples and the queue holds three frames of two, so 0xB0 and 0xB1
    // are missing. The last frame kept, 0xA0 and 0xA1, is repeated for the remaining 3. In eight
    // bits, silence is 0x80.
    EXPECT_THAT(written, ElementsAre(0x80, 0x81, 0x90, 0x91, 0xA0, 0xA1, 0xA0, 0xA1, 0xA0));
}

TEST(Sound, IsConvertedToTheDevicesFormat) {
    const s16 samples[] = {0x7F00, -0x0100};
    const auto convert = [&](int channels, SampleFormat format) {
        Dsp dsp = recording_dsp(channels, format);
        EXPECT_EQ(sysdep_dsp_write(dsp, samples), 2 / channels);
        // Returns a copy, as the next call empties `written`.
        return written;
    };
    // For two channels each sample is doubled, low byte first; for one, the two are averaged:
    // (0x7F00 - 0x0100) / 2 = 0x3F00. Eight bits take the high byte plus 0x80, so 0x3F becomes
    // 0xBF.
    EXPECT_THAT(convert(1, {2, true}), ElementsAre(0x00, 0x7F, 0x00, 0x7F, 0x00, 0xFF, 0x00, 0xFF));
    EXPECT_THAT(convert(1, {2, false}), ElementsAre(0xFF, 0xFF, 0x7F, 0x7F));
    EXPECT_THAT(convert(2, {1, true}), ElementsAre(0x00, 0x3F));
    EXPECT_THAT(convert(2, {1, false}), ElementsAre(0xBF));
    EXPECT_THAT(convert(2, {2, false}), ElementsAre(0xFF, 0x7F));
}

TEST(Plugins, AreTriedByPriorityOrByName) {
    const PluginRecord<int, bool> plugins[] = {
        {"low", "", [](const bool&) -> std::optional<int> { return 1; }, 1},
        {"high", "", [](const bool& works) { return works ? std::optional(3) : std::nullopt; }, 3},
    };
    const auto create = [&](const char* name, bool high_works) {
        return plugin_manager_create_instance<int, bool>("test", plugins, name, high_works);
    };
    EXPECT_EQ(create("", true), 3);
    EXPECT_EQ(create("", false), 1);
    EXPECT_EQ(create("low", true), 1);
    EXPECT_EQ(create("high", false), std::nullopt);
}

TEST(Plugins, ThatFailToStartAreDroppedWithTheirOptions) {
    static int level, exits;
    static constexpr OptionRecord good[] = {{"good-level", nullptr, &level, "7"}};
    static constexpr OptionRecord bad[] = {{"bad-level", nullptr, &level}};
    // `good` starts only if its option already holds the default 7, so options must be registered
    // before `init` is called. The exits count 1 and 10, so the sum tells which of the two were
    // called.
    const DspPlugin plugins[] = {
        {.name = "bad", .options = bad, .init = [] { return false; }, .exit = [] { exits += 10; }},
        {.name = "good", .options = good, .init = [] { return level == 7; }, .exit = [] { ++exits; }},
    };
    // Static variables keep their values when gtest repeats a test in one process.
    level = exits = 0;
    OptionRegistry registry;
    const auto usable = plugin_manager_init_plugins<DspPlugin>("test", plugins, registry);
    ASSERT_EQ(usable.size(), 1);
    EXPECT_TRUE(rc_get_option(registry, "good-level"));
    EXPECT_FALSE(rc_get_option(registry, "bad-level"));
    plugin_manager_exit_plugins(usable, registry);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(registry.options.empty());
}

TEST(Plugins, AMixerRestoresOnlyLevelsThatNobodyElseChanged) {
    static MixerLevels hardware;
    const MixerPlugin plugin[] = {
        {"coarse", "", [](const std::string&) -> std::optional<MixerDevice> {
             const auto set = [](int, MixerLevels levels) {
                 // Rounds down to a multiple of 4, as hardware with few steps does: 50 becomes 48.
                 hardware = {levels.left & ~3, levels.right & ~3};
                 return true;
             };
             return MixerDevice{{false, true}, set, [](int) { return std::optional(hardware); }, [] {}};
         }}};
    for (const bool disturbed : {false, true}) {
        hardware = {80, 72};
        auto mixer = sysdep_mixer_create(plugin, "");
        // This device has the second channel only, as its {false, true} says.
        EXPECT_FALSE(sysdep_mixer_set(*mixer, 0, {50, 50}));
        EXPECT_TRUE(sysdep_mixer_set(*mixer, 1, {50, 50}));
        // The level asked for is returned although the hardware reports 48, so a caller who reads
        // and writes back does not drift downwards.
        EXPECT_EQ(sysdep_mixer_get(*mixer, 1), (MixerLevels{50, 50}));
        if (disturbed) hardware = {40, 40};
        // The old levels return only if the hardware still holds the 48 that the mixer's own
        // setting left there. A 40 must come from someone else and is kept. 80 and 72 are
        // multiples of 4, so they come back exactly.
        sysdep_mixer_destroy(mixer);
        EXPECT_EQ(hardware, (disturbed ? MixerLevels{40, 40} : MixerLevels{80, 72}));
    }
}
