// The FM chips, judged by their sound and their timers against their data sheets' figures.
#include "chips/sound/fm/ym2413.h"
#include "chips/sound/fm/ym3812.h"
#include "core/timer.h"
#include "host/options.h"
#include "support/sound_bench.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

constexpr int NTSC = 3579545;

class FmChip : public testing::TestWithParam<int> {
protected:
    const int rate = GetParam();
};
INSTANTIATE_TEST_SUITE_P(AtRate, FmChip, testing::Values(22050, 44100));

auto near(double value, double percent = 1) {
    return testing::AllOf(testing::Ge(value * (1 - percent / 100)), testing::Le(value * (1 + percent / 100)));
}

using Registers = std::initializer_list<std::pair<int, int>>;

/// Writes pairs of register and value to chip 0. Registers from 0x100 up are behind the second pair of ports.
template <auto write> void program(Registers registers) {
    for (const auto& [number, value] : registers) {
        write(0, number >> 8 << 1, static_cast<u8>(number));
        write(0, number >> 8 << 1 | 1, static_cast<u8>(value));
    }
}

/// The sound once the last writes have taken hold.
Track settled(SoundBench& bench, double seconds = 0.2) { return bench.listen(0.05 + seconds).part(0.05); }

/// In decibels a second.
double fade_rate(const Track& track, double interval) {
    return decibels(track.part(0, 0.025).level(), track.part(interval, 0.025).level()) / interval;
}

/// The greatest of a measure over the least, among the short pieces of a track.
double spread(const Track& track, double (Track::*measure)() const) {
    std::vector<double> values;
    for (double time = 0; time < 0.5; time += 0.005) values.push_back((track.part(time, 0.01).*measure)());
    return std::ranges::max(values) / std::ranges::min(values);
}

std::vector<double> irq_times;
void note_irq(bool active) {
    if (active) irq_times.push_back(timer_get_time());
}

constexpr auto opll = program<YM2413Write>;
constexpr Ym2413Interface ym2413 = {NTSC, {{mixer_level(100, MIXER_PAN_LEFT), mixer_level(100, MIXER_PAN_RIGHT)}}};

/// A lone carrier at 440 Hz.
void play_ym2413() { opll({{0, 0x20}, {1, 0x21}, {2, 0x3F}, {3, 0}, {5, 0xF0}, {7, 4}, {0x10, 34}, {0x20, 0x19}}); }

TEST_P(FmChip, Ym2413PlaysTheProgramsInstrument) {
    SoundBench bench(rate, ym2413, in_stereo);
    play_ym2413();
    const Track loud = settled(bench);
    EXPECT_THAT(loud.pitch(), near(440));
    EXPECT_THAT(loud.swing(), near(2 * 2042));
    EXPECT_EQ(bench.right_side().swing(), 0);

    // Channel 9 is channel 0 again. A volume step is 3 dB.
    opll({{0x39, 4}, {1, 0x23}, {3, 0x10}});
    const Track half_wave = settled(bench);
    EXPECT_THAT(half_wave.pitch(), near(1320));
    EXPECT_THAT(half_wave.highest(), near(2042 / 4, 2));
    EXPECT_EQ(half_wave.lowest(), 0);

    // The pedal replaces release rate 4 with rate 5, which is twice as fast.
    opll({{0x30, 0}, {3, 0}, {0x20, 0x01}});
    const double released = fade_rate(bench.listen(0.5), 0.4);
    opll({{0x20, 0x11}});
    bench.run_for(0.1);
    opll({{0x20, 0x23}});
    EXPECT_THAT(fade_rate(bench.listen(0.5), 0.4), near(2 * released, 10));
    bench.run_for(6);
    EXPECT_EQ(settled(bench).swing(), 0);
}

TEST_P(FmChip, Ym2413HasFifteenInstrumentsAndFiveDrums) {
    SoundBench bench(rate, ym2413, in_stereo);
    for (int instrument = 1; instrument < 16; ++instrument) {
        sound_reset();
        opll({{0x38, instrument << 4}, {0x18, 34}, {0x28, 0x19}});
        const double pitch = instrument == 13 ? 220 : 440; // the synthesizer bass has a multiple of a half
        EXPECT_THAT(settled(bench).repetition_rate(0.7 * pitch, 1.2 * pitch), near(pitch)) << instrument;
    }
    for (int drum = 0; drum < 5; ++drum) {
        sound_reset();
        bench.run_for(0.05);
        opll({{0x16, 0x20}, {0x17, 0x50}, {0x18, 0xC0}, {0x26, 5}, {0x27, 5}, {0x28, 1}, {0x0E, 0x20 | 1 << drum}});
        EXPECT_EQ(bench.listen(0.1).swing(), 0);
        EXPECT_GT(bench.right_side().swing(), 3000) << drum;
    }
}

TEST(Ym2413, KeepsItsPitchAtItsOwnSampleRate) {
    options.use_filter = true;
    SoundBench bench(22050, ym2413);
    play_ym2413();
    EXPECT_THAT(settled(bench).pitch(), near(440));
    options.use_filter = false;
}

constexpr auto opl = program<YM3812Write>;
constexpr Ym3812Interface ym3812 = {NTSC, {{100, note_irq}}};

TEST_P(FmChip, Ym3812PlaysAndModulates) {
    SoundBench bench(rate, ym3812);
    opl({{0x2C, 0x21}, {0x6C, 0xF0}, {0x8C, 4}, {0xEC, 2}, {0xA4, 0x44}, {0xB4, 0x32}});
    const Track sine = settled(bench);
    EXPECT_THAT(sine.pitch(), near(440));
    EXPECT_THAT(sine.swing(), near(2 * 4084));

    opl({{1, 0x20}, {0xEC, 2}, {0x4C, 8}});
    const Track rectified = settled(bench);
    EXPECT_THAT(rectified.pitch(), near(880));
    EXPECT_THAT(rectified.swing(), near(4084 / 2));

    // The deep tremolo is 4.8 dB, and the deep vibrato here 4 in 580 each way.
    opl({{0xEC, 0}, {0xBD, 0xC0}, {0x2C, 0xA2}});
    EXPECT_NEAR(decibels(spread(settled(bench, 0.6), &Track::level), 1), 4.8, 0.4);
    opl({{0x2C, 0x62}});
    EXPECT_NEAR(spread(settled(bench, 0.6), &Track::pitch), 584.0 / 576, 0.003);

    // The data sheet gives rate 4, raised by 2 for this note, 3.27 seconds for 96 dB.
    opl({{0xB4, 0x12}});
    EXPECT_THAT(fade_rate(bench.listen(0.5), 0.4), near(96 / 3.27, 10));
}

TEST(Ym3812, TimersRaiseFlagsUnlessMasked) {
    SoundBench bench(0, ym3812);
    irq_times.clear();
    opl({{2, 0xFF}, {3, 0xF0}, {4, 1}});
    EXPECT_EQ(YM3812_status_port_0_r(0), 0x06);
    bench.run_for(100e-6);
    EXPECT_EQ(YM3812_status_port_0_r(0), 0xC6);
    opl({{4, 0x43}, {4, 0x80}});
    EXPECT_EQ(YM3812_status_port_0_r(0), 0x06);
    bench.run_for(0.01);
    EXPECT_EQ(YM3812_status_port_0_r(0), 0xA6);
    EXPECT_THAT(irq_times, ElementsAre(near(288.0 / NTSC), near(100e-6 + 16 * 1152.0 / NTSC)));
}

} // namespace
