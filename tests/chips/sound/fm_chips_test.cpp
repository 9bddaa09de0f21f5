// The FM chips, judged by their sound and their timers against their data sheets' figures.
#include "base/spans.h"
#include "chips/sound/fm/ym2151.h"
#include "chips/sound/fm/ym2203.h"
#include "chips/sound/fm/ym2413.h"
#include "chips/sound/fm/ym2608.h"
#include "chips/sound/fm/ym2612.h"
#include "chips/sound/fm/ym3812.h"
#include "core/state.h"
#include "core/timer.h"
#include "host/options.h"
#include "support/damaged_state.h"
#include "support/scratch.h"
#include "support/sound_bench.h"

#include <gmock/gmock.h>

#include <cmath>

using testing::ElementsAre;

namespace {

// The clock in hertz shared by the YM2413, YM3812 and YM2151 records, and the base of every period
// expected of them below.
constexpr int NTSC = 3579545;

// Each TEST_P runs once at either output rate. Expected values are in hertz, seconds and output
// levels, so the same figures must hold at both.
class FmChip : public testing::TestWithParam<int> {
protected:
    const int rate = GetParam();
};
INSTANTIATE_TEST_SUITE_P(AtRate, FmChip, testing::Values(22050, 44100));

// Matches within a percentage of the value. For 0 the range shrinks to exactly 0, which the test
// of the large OPN chips relies on for its silent channels. A negative value would swap the bounds
// and match nothing.
auto near(double value, double percent = 1) {
    return testing::AllOf(testing::Ge(value * (1 - percent / 100)), testing::Le(value * (1 + percent / 100)));
}

using Register = std::pair<int, int>;
using Registers = std::initializer_list<Register>;

/// Writes pairs of register and value to chip 0. Registers from 0x100 up are behind the second pair of ports.
template <auto write> void program(Registers registers) {
    for (const auto& [number, value] : registers) {
        // The high byte of the number picks the port pair and the cast keeps the low byte: 0x1B6
        // writes 0xB6 to port 2 and its value to port 3, while 0x2F uses ports 0 and 1.
        write(0, number >> 8 << 1, static_cast<u8>(number));
        write(0, number >> 8 << 1 | 1, static_cast<u8>(value));
    }
}

/// The sound once the last writes have taken hold.
Track settled(SoundBench& bench, double seconds = 0.2) { return bench.listen(0.05 + seconds).part(0.05); }

/// In decibels a second.
double fade_rate(const Track& track, double interval) {
    // Compares 25 ms at the start with 25 ms after the interval, so a fading sound gives a
    // positive rate. The track must last at least the interval plus 25 ms: callers listen for 0.5
    // s and pass 0.4.
    return decibels(track.part(0, 0.025).level(), track.part(interval, 0.025).level()) / interval;
}

/// The greatest of a measure over the least, among the short pieces of a track.
double spread(const Track& track, double (Track::*measure)() const) {
    // A hundred overlapping pieces of 10 ms start 5 ms apart, and the last ends at 0.505 s. The
    // track must be at least that long, so callers ask settled for 0.6 s instead of its default
    // 0.2.
    std::vector<double> values(100);
    for (std::size_t step = 0; step < values.size(); ++step) values[step] = (track.part(0.005 * step, 0.01).*measure)();
    return std::ranges::max(values) / std::ranges::min(values);
}

// Shared by all the records that name note_irq, so a test clears it before the part it measures.
// Only changes to active are noted: while a flag stays unacknowledged, further expiries add no
// entry.
std::vector<double> irq_times;
void note_irq(bool active) {
    if (active) irq_times.push_back(timer_get_time());
}

// Naming the instantiation gives a plain function pointer that takes a Registers list. That lets
// calls pass bare braces, and lets check_state_returns accept any chip's writer.
constexpr auto opll = program<YM2413Write>;
constexpr Ym2413Interface ym2413 = {NTSC, {{mixer_level(100, MIXER_PAN_LEFT), mixer_level(100, MIXER_PAN_RIGHT)}}};

/// A lone carrier at 440 Hz.
void play_ym2413() { opll({{0, 0x20}, {1, 0x21}, {2, 0x3F}, {3, 0}, {5, 0xF0}, {7, 4}, {0x10, 34}, {0x20, 0x19}}); }

// The note written by play_ym2413 has block 4 and F-number 256 + 34 = 290, the 256 being the
// lowest bit of 0x19: 290 x 8 / 2^18 x NTSC / 72 = 440 Hz.
TEST_P(FmChip, Ym2413PlaysTheProgramsInstrument) {
    SoundBench bench(rate, ym2413, in_stereo);
    play_ym2413();
    const Track loud = settled(bench);
    EXPECT_THAT(loud.pitch(), near(440));
    EXPECT_THAT(loud.swing(), near(2 * 2042));
    EXPECT_EQ(bench.right_side().swing(), 0);

    // Channel 9 is channel 0 again. A volume step is 3 dB.
    opll({{0x39, 4}, {1, 0x23}, {3, 0x10}});
    // Multiple 3 turns 440 Hz into 1320. Volume 4 is 4 x 3 = 12 dB, a quarter of the amplitude,
    // and the half sine never goes below zero.
    const Track half_wave = settled(bench);
    EXPECT_THAT(half_wave.pitch(), near(1320));
    EXPECT_THAT(half_wave.highest(), near(2042 / 4.0, 2));
    EXPECT_EQ(half_wave.lowest(), 0);

    // The pedal replaces release rate 4 with rate 5, which is twice as fast.
    opll({{0x30, 0}, {3, 0}, {0x20, 0x01}});
    // 0x01 clears the key bit, so the fade runs at the instrument's own release rate 4. Afterwards
    // 0x11 strikes the key again, and 0x23 lets it go with the pedal bit 0x20 set.
    const double released = fade_rate(bench.listen(0.5), 0.4);
    opll({{0x20, 0x11}});
    // Gives the note time to reach its full level again, so that the second fade starts where the
    // first did.
    bench.run_for(0.1);
    opll({{0x20, 0x23}});
    EXPECT_THAT(fade_rate(bench.listen(0.5), 0.4), near(2 * released, 10));
    bench.run_for(6);
    EXPECT_EQ(settled(bench).swing(), 0);
}

TEST(Ym2413, TheFourthChipIsReachedOnTheLowByteOfAWord) {
    static constexpr Ym2413Interface four = {NTSC, {{100, 0}, {100, 0}, {100, 0}, {100, 0}}};
    SoundBench bench(22050, four);
    for (const auto& [number, value] :
         Registers{{0, 0x20}, {1, 0x21}, {2, 0x3F}, {3, 0}, {5, 0xF0}, {7, 4}, {0x10, 34}, {0x20, 0x19}}) {
        // Bits set in the mask are those not written. 0xFF00 therefore leaves the low byte, and
        // the 0xAB above it must have no effect; with 0x00FF the zero must be ignored, or it would
        // wipe the register just written.
        YM2413_register_port_3_lsb_w(0, 0xAB00 | number, 0xFF00);
        YM2413_data_port_3_lsb_w(0, 0xAB00 | value, 0xFF00);
        YM2413_data_port_3_lsb_w(0, 0x0000, 0x00FF); // the high byte alone, which is not the chip's
    }
    // Were the ports to share a chip, this zero would clear the fourth chip's key bit and block,
    // and the 440 Hz note would be lost.
    YM2413_register_port_0_w(0, 0x20); // the first chip's key and block, which the fourth does not hear
    YM2413_data_port_0_w(0, 0);
    EXPECT_THAT(settled(bench).pitch(), near(440));
}

TEST_P(FmChip, Ym2413HasFifteenInstrumentsAndFiveDrums) {
    SoundBench bench(rate, ym2413, in_stereo);
    for (int instrument = 1; instrument < 16; ++instrument) {
        sound_reset();
        opll({{0x38, instrument << 4}, {0x18, 34}, {0x28, 0x19}});
        const double pitch = instrument == 13 ? 220 : 440; // the synthesizer bass has a multiple of a half
        // The bounds lie less than an octave apart, 308 to 528 Hz for a note of 440, so neither
        // half nor twice the pitch can be taken for it.
        EXPECT_THAT(settled(bench).repetition_rate(0.7 * pitch, 1.2 * pitch), near(pitch)) << instrument;
    }
    for (int drum = 0; drum < 5; ++drum) {
        sound_reset();
        bench.run_for(0.05);
        opll({{0x16, 0x20}, {0x17, 0x50}, {0x18, 0xC0}, {0x26, 5}, {0x27, 5}, {0x28, 1}, {0x0E, 0x20 | 1 << drum}});
        // Heard from the strike on, without the 50 ms that settled drops, since a drum is short.
        // The melody output on the left stays silent while the drums come out of the second
        // output, on the right.
        EXPECT_EQ(bench.listen(0.1).swing(), 0);
        EXPECT_GT(bench.right_side().swing(), 3000) << drum;
    }
}

// A program that starts again keys its drums as it did the first time, with those held over the reset among them.
TEST(Ym2413, DrumsHeldOverAResetSoundAtTheirNextKeyOn) {
    SoundBench bench(44100, ym2413, in_stereo);
    // A named initializer_list keeps its values alive as long as itself, so the same list can be
    // written twice. 0x30 is rhythm mode with the bass drum's key, which is still down when the
    // reset comes; if the reset kept that key, the second write would be no new strike.
    const Registers bass_drum = {{0x16, 0x20}, {0x26, 5}, {0x36, 0}, {0x0E, 0x30}};
    opll(bass_drum);
    bench.listen(0.1);
    ASSERT_GT(bench.right_side().swing(), 3000);
    sound_reset();
    bench.listen(0.1);
    EXPECT_EQ(bench.right_side().swing(), 0);
    opll(bass_drum);
    bench.listen(0.1);
    EXPECT_GT(bench.right_side().swing(), 3000);
}

TEST(Ym2413, KeepsItsPitchAtItsOwnSampleRate) {
    // The options are global, so the filter must be off again before the next test. The check
    // between is an EXPECT and not an ASSERT, so that a failure still reaches the line that turns
    // it off.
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
    // The carrier at offset 0x0C belongs to the channel of 0xA4 and 0xB4: block 4 and F-number
    // 0x244 = 580 make 440 Hz. Waveform 2 is written before register 1 allows waveforms, so it
    // must be ignored and a sine heard.
    opl({{0x2C, 0x21}, {0x6C, 0xF0}, {0x8C, 4}, {0xEC, 2}, {0xA4, 0x44}, {0xB4, 0x32}});
    const Track sine = settled(bench);
    EXPECT_THAT(sine.pitch(), near(440));
    EXPECT_THAT(sine.swing(), near(2 * 4084));

    // With waveforms allowed, the same write folds the sine's lower half upwards: twice the pitch
    // and half the swing. Total level 8 is 8 x 0.75 = 6 dB and halves it once more, leaving 4084 /
    // 2.
    opl({{1, 0x20}, {0xEC, 2}, {0x4C, 8}});
    const Track rectified = settled(bench);
    EXPECT_THAT(rectified.pitch(), near(880));
    EXPECT_THAT(rectified.swing(), near(4084 / 2.0));

    // The deep tremolo is 4.8 dB, and the deep vibrato here 4 in 580 each way.
    opl({{0xEC, 0}, {0xBD, 0xC0}, {0x2C, 0xA2}});
    // 0xA2 has the tremolo bit and 0x62 below the vibrato bit, both with multiple 2. At 880 Hz a
    // 10 ms piece holds almost nine waves, enough to measure its level and pitch.
    EXPECT_NEAR(decibels(spread(settled(bench, 0.6), &Track::level), 1), 4.8, 0.4);
    opl({{0x2C, 0x62}});
    EXPECT_NEAR(spread(settled(bench, 0.6), &Track::pitch), 584.0 / 576, 0.003);

    // The data sheet gives rate 4, raised by 2 for this note, 3.27 seconds for 96 dB.
    opl({{0xB4, 0x12}});
    EXPECT_THAT(fade_rate(bench.listen(0.5), 0.4), near(96 / 3.27, 10));
}

TEST_P(FmChip, Ym3812HighNotesAreSofterAndTheTimerStrikesTheKeys) {
    SoundBench bench(rate, ym3812);
    opl({{0x23, 0x21}, {0x63, 0xF0}, {0x83, 8}, {0xA0, 0x44}, {0xB0, 0x32}});
    const double unscaled = settled(bench).level();
    // The data sheet's table has 9.75 dB for this note at 3 dB an octave.
    opl({{0x43, 0x80}});
    EXPECT_NEAR(decibels(settled(bench).level(), unscaled), -9.75, 0.1);
    opl({{0x43, 0xC0}, {0xB0, 0x36}});
    // 0x36 raises the block from 4 to 5, and an octave adds 3 dB to the 9.75 of before, making
    // 12.75. The setting 0xC0 doubles the slope, hence twice that.
    EXPECT_NEAR(decibels(settled(bench).level(), unscaled), -2 * 12.75, 0.2);

    // While a note fades, each expiry takes its wave back to the start.
    opl({{0x43, 0}, {0x83, 1}, {0xB0, 0x12}, {8, 0x80}, {2, 256 - 40}, {4, 0x01}});
    // The timer counts 40 steps of 288 clocks, which is 311 Hz. The note's own 440 Hz lies within
    // the searched range too, so a wave that was never restarted would be found there and fail.
    EXPECT_THAT(settled(bench).repetition_rate(250, 480), near(NTSC / 288.0 / 40));
}

TEST(Ym3812, TimersRaiseFlagsUnlessMasked) {
    SoundBench bench(0, ym3812);
    irq_times.clear();
    // Timer 1 is one step of 288 clocks, 80 us, and is the only one started. Timer 2 is set to 16
    // steps of 1152 clocks, 5.1 ms, and waits for the next write to register 4.
    opl({{2, 0xFF}, {3, 0xF0}, {4, 1}});
    EXPECT_EQ(YM3812_status_port_0_r(0), 0x06);
    bench.run_for(100e-6);
    EXPECT_EQ(YM3812_status_port_0_r(0), 0xC6);
    // 0x43 runs both timers with the first masked, then 0x80 clears the flags. Timer 1 goes on
    // expiring during the next 10 ms but raises neither its flag nor the line, so the second
    // interrupt noted is timer 2's.
    opl({{4, 0x43}, {4, 0x80}});
    EXPECT_EQ(YM3812_status_port_0_r(0), 0x06);
    bench.run_for(0.01);
    EXPECT_EQ(YM3812_status_port_0_r(0), 0xA6);
    EXPECT_THAT(irq_times, ElementsAre(near(288.0 / NTSC), near(100e-6 + 16 * 1152.0 / NTSC)));
}

TEST(Ym3812, TheSecondChipHasItsOwnHandlers) {
    static constexpr Ym3812Interface two = {NTSC, {{100}, {100}}};
    SoundBench bench(0, two);
    YM3812_control_port_1_w(0, 2);
    YM3812_write_port_1_w(0, 0xFF);
    YM3812_control_port_1_w(0, 4);
    YM3812_write_port_1_w(0, 1);
    bench.run_for(100e-6);
    EXPECT_EQ(YM3812_status_port_1_r(0), 0xC6);
    EXPECT_EQ(YM3812_read_port_1_r(0), 0xFF);
    EXPECT_EQ(YM3812_status_port_0_r(0), 0x06);
}

/// The fourth operator alone, as a sine at full level with a quick release.
template <auto write> void play_opn(int channel, int block, int f_number) {
    // Channels 3 to 5 are the first three again behind the second ports: channel 4 gives 0x101.
    const int first = channel / 3 * 0x100 + channel % 3;
    program<write>({{0x3C + first, 1}, {0x5C + first, 0x1F}, {0x8C + first, 0x0F}, {0xB0 + first, 7}});
    // The high byte is only held until the low byte is written, so it must come first. F-number
    // 1040 is 0x410: with block 4 the first write is 0x24, and the second is cut to 0x10.
    program<write>({{0xA4 + first, block << 3 | f_number >> 8}, {0xA0 + first, f_number}});
    // The key register skips the number 3, so channels 3, 4 and 5 are written as 4, 5 and 6. 0x80
    // strikes the fourth operator alone, and algorithm 7 sends it straight to the output.
    program<write>({{0x28, 0x80 | (channel + channel / 3)}});
}

constexpr int FULL_SWING = 2 * 8168;

constexpr auto opn = program<YM2203Write>;
constexpr int OPN_CLOCK = 3993600;
constexpr Ym2203Interface ym2203 = {OPN_CLOCK, {{100, {30, constant_r<0x5A>}, note_irq}}};

TEST_P(FmChip, Ym2203PlaysFmAndSsgAtThePrescalersPitch) {
    SoundBench bench(rate, ym2203);
    play_opn<YM2203Write>(1, 4, 1040);
    const Track loud = settled(bench);
    EXPECT_THAT(loud.pitch(), near(440.1));
    EXPECT_THAT(loud.level(), near(8168 / std::sqrt(2)));
    // Total level 8 is 6 dB, half the level. Selecting register 0x2E changes the prescaler by
    // itself, doubling the pitch; the value written with it does not matter.
    opn({{0x4D, 8}, {0x2E, 0}});
    const Track soft = settled(bench);
    EXPECT_THAT(soft.pitch(), near(880.2));
    EXPECT_THAT(soft.level(), near(loud.level() / 2));

    // The reset ends the FM note and puts the prescaler back, on which the SSG's pitch depends as
    // well: 3993600 / 2 / 16 / 250 = 499 Hz.
    sound_reset();
    opn({{0, 250}, {7, 0x3E}, {8, 15}});
    EXPECT_THAT(settled(bench).pitch(), near(OPN_CLOCK / 2.0 / 16 / 250));
    YM2203_control_port_0_w(0, 14);
    EXPECT_EQ(YM2203_read_port_0_r(0), 0x5A);
}

TEST(Ym2203, DetunesAndKeysItsThirdChannelByTheTimer) {
    SoundBench bench(44100, ym2203);
    play_opn<YM2203Write>(2, 4, 1040);
    // At this key code the largest detune is 9 steps of 2^-20 of the chip's sample rate.
    opn({{0x3E, 0x31}});
    // The two detunes differ by less than 1 Hz in 440, so each is heard for a whole second.
    const double sharp = settled(bench, 1).pitch();
    opn({{0x3E, 0x71}});
    EXPECT_THAT(sharp - settled(bench, 1).pitch(), near(2 * 9 * std::exp2(-20) * OPN_CLOCK / 72, 5));

    opn({{0x28, 2}, {0x27, 0x01}});
    EXPECT_EQ(settled(bench).swing(), 0);
    // The key was let go above and 0x28 is not written again: with bit 0x80 set, it is timer A's
    // expiries that strike the third channel.
    opn({{0x27, 0x81}});
    EXPECT_THAT(settled(bench).pitch(), near(440));
}

TEST(Ym2203, ASecondChipHasItsOwnSsgTimersAndReset) {
    static constexpr Ym2203Interface two = {OPN_CLOCK, {{100, {30}}, {100, {30}, note_irq}}};
    SoundBench bench(22050, two);
    irq_times.clear();
    for (const auto& [number, value] : Registers{{0, 250}, {7, 0x3E}, {8, 15}, {0x27, 0x05}}) {
        YM2203Write(1, 0, static_cast<u8>(number));
        YM2203Write(1, 1, static_cast<u8>(value));
    }
    YM2203ResetChip(0);
    EXPECT_THAT(settled(bench).pitch(), near(OPN_CLOCK / 2.0 / 16 / 250));
    // Timer A was left at 0 and so takes all 1024 steps, 18.5 ms. It expires many times while the
    // bench listens, but nobody clears the flag, so the line rises once. Resetting the first chip
    // must not have stopped it.
    EXPECT_THAT(irq_times, ElementsAre(near(72.0 * 1024 / OPN_CLOCK)));
    EXPECT_EQ(YM2203Read(0, 0), 0);
    YM2203ResetChip(1);
    EXPECT_EQ(settled(bench).swing(), 0);
}

TEST(Ym2203, EachChipHasItsOwnHandlersAndAWordHandlerTakesBothPorts) {
    static constexpr Ym2203Interface two = {OPN_CLOCK, {{100, {30}}, {100, {30}}}};
    SoundBench bench(22050, two);
    YM2203_word_1_w(0, 1);
    // Offset 0 selects the register. Data is taken at offset 2 here and at offset 1 below.
    YM2203_word_1_w(2, 0x0B);
    YM2203_control_port_0_w(0, 1);
    YM2203_write_port_0_w(0, 0x06);
    YM2203_control_port_1_w(0, 1);
    EXPECT_EQ(YM2203_read_port_1_r(0), 0x0B);
    EXPECT_EQ(YM2203_read_port_0_r(0), 0x06);
    YM2203_word_0_w(0, 0x27);
    YM2203_word_0_w(1, 0x05);
    bench.run_for(0.03);
    EXPECT_EQ(YM2203_status_port_0_r(0), 0x01);
    EXPECT_EQ(YM2203_status_port_1_r(0), 0x00);
    // A fifth chip is never started.
    YM2203_control_port_4_w(0, 1);
    EXPECT_EQ(YM2203_read_port_4_r(0), 0);
}

TEST(Ym2203, ThirdChannelHasAPitchForEachOperator) {
    SoundBench bench(44100, ym2203);
    play_opn<YM2203Write>(2, 4, 1040);
    // One latch, written through 0xAC, serves all three low registers, so each pitch is a pair in
    // this order. With F-number 1040 throughout, blocks 3, 5 and 6 give 220, 880 and 1760 Hz,
    // while the fourth operator keeps the channel's own 440.
    opn({{0x27, 0x40}, {0xAC, 0x1C}, {0xA8, 0x10}, {0xAC, 0x2C}, {0xA9, 0x10}, {0xAC, 0x34}, {0xAA, 0x10}});
    for (const int first : {2, 6, 10}) opn({{0x30 + first, 1}, {0x50 + first, 0x1F}, {0x80 + first, 0x0F}});
    for (const auto& [key, pitch] : Registers{{0x10, 880}, {0x20, 1760}, {0x40, 220}, {0x80, 440}}) {
        opn({{0x28, key | 2}});
        EXPECT_THAT(settled(bench).pitch(), near(pitch));
    }
}

TEST(Ym2203, AlgorithmsChooseTheCarriers) {
    SoundBench bench(44100, ym2203);
    play_opn<YM2203Write>(0, 4, 1040);
    for (const int first : {0, 4, 8}) opn({{0x30 + first, 1}, {0x50 + first, 0x1F}, {0x80 + first, 0x0F}});
    // By algorithm, as key bits: the operators that are heard, and those that modulate the fourth directly.
    constexpr int carriers[] = {8, 8, 8, 8, 10, 14, 14, 15}, modulators[] = {4, 4, 5, 6, 4, 1, 0, 0};
    for (int algorithm = 0; algorithm < 8; ++algorithm) {
        for (const int key : {1, 2, 4}) {
            opn({{0xB0, algorithm}, {0x28, key << 4}});
            // Struck without the fourth operator, one that is no carrier stays silent. Struck with
            // it, a direct modulator bends the 440 Hz sine until its measured pitch passes 600. In
            // algorithm 4, key 2 is heard alone and leaves the fourth as it is; key 4 is silent
            // alone but bends it.
            EXPECT_EQ(settled(bench, 0.05).swing() != 0, (carriers[algorithm] & key) != 0) << algorithm << key;
            opn({{0x28, (key | 8) << 4}});
            EXPECT_EQ(settled(bench, 0.05).pitch() > 600, (modulators[algorithm] & key) != 0) << algorithm << key;
        }
    }
}

TEST(Ym2203, SsgEnvelopeRepeatsUnlessItHolds) {
    SoundBench bench(44100, ym2203);
    opn({{0x6C, 0x10}, {0x7C, 0x10}, {0x9C, 8}});
    play_opn<YM2203Write>(0, 4, 1040);
    // The first second is dropped so that the envelope has run through. Mode 8 starts over and is
    // still swinging, 9 stays at silence, and 11 stays at full level. The key is not struck again
    // between them.
    EXPECT_GT(bench.listen(2).part(1).swing(), 0.9 * FULL_SWING);
    opn({{0x9C, 9}});
    EXPECT_EQ(bench.listen(2).part(1).swing(), 0);
    opn({{0x9C, 11}});
    EXPECT_THAT(bench.listen(2).part(1).level(), near(8168 / std::sqrt(2)));
}

TEST(Ym2203, TimersInterruptAndWritesKeepItBusy) {
    SoundBench bench(0, ym2203);
    irq_times.clear();
    // Timer A is 0xE7 x 4 + 1 = 925, so 1024 - 925 = 99 steps of 72 clocks, 1.8 ms. Timer B is 256
    // - 0xF0 = 16 steps of 1152 clocks, 4.6 ms. 0x05 starts A alone; 0x1A later clears A's flag
    // and starts B.
    opn({{0x24, 0xE7}, {0x25, 1}, {0x26, 0xF0}, {0x27, 0x05}});
    EXPECT_EQ(YM2203_status_port_0_r(0), 0x80);
    bench.run_for(0.002);
    EXPECT_EQ(YM2203_status_port_0_r(0), 0x01);
    opn({{0x27, 0x1A}});
    bench.run_for(0.005);
    EXPECT_EQ(YM2203_status_port_0_r(0), 0x02);
    EXPECT_THAT(irq_times, ElementsAre(near(72.0 * 99 / OPN_CLOCK, 0.1), near(0.002 + 72.0 * 256 / OPN_CLOCK, 0.1)));
}

constexpr MixerLevel LEFT = mixer_level(100, MIXER_PAN_LEFT), RIGHT = mixer_level(100, MIXER_PAN_RIGHT);

constexpr auto opn2 = program<YM2612Write>;
constexpr Ym2612Interface ym2612 = {7670442, {{LEFT, RIGHT, note_irq}}};

TEST_P(FmChip, Ym2612PansModulatesAndPlaysItsDac) {
    SoundBench bench(rate, ym2612, in_stereo);
    play_opn<YM2612Write>(5, 4, 1083);
    opn2({{0x1B6, 0x80}});
    EXPECT_THAT(settled(bench).pitch(), near(440.1));
    // right_side holds the whole of the last listening, including the 50 ms that settled cuts from
    // the left, so the same piece is cut here.
    EXPECT_EQ(bench.right_side().part(0.05).swing(), 0);

    // The data sheet's deepest tremolo is 11.8 dB, and its deepest vibrato 80 cents each way.
    opn2({{0x22, 8}, {0x13E, 2}, {0x16E, 0x80}, {0x1B6, 0xB0}});
    EXPECT_NEAR(decibels(spread(settled(bench, 0.6), &Track::level), 1), 11.8, 0.8);
    opn2({{0x1B6, 0x87}});
    EXPECT_NEAR(1200 * std::log2(spread(settled(bench, 0.6), &Track::pitch)), 160, 10);

    // Data for the part that is not selected is dropped.
    opn2({{0x2B, 0x80}, {0x2A, 0xFF}});
    YM2612_data_port_0_B_w(0, 0);
    // The zero went to part B's data port while part A's register 0x2A was selected. Had it
    // arrived, the DAC would no longer hold 0xFF, which plays as (0xFF - 0x80) x 256 = 32512.
    EXPECT_THAT(settled(bench).samples, testing::Each(32512));
}

TEST(Ym2612, TheSecondChipHasItsOwnHandlers) {
    static constexpr Ym2612Interface two = {7670442, {{LEFT, RIGHT}, {LEFT, RIGHT}}};
    SoundBench bench(22050, two);
    // Timer B of the second chip at its shortest, through its part A; its part B's data port is not the one selected.
    YM2612_control_port_1_A_w(0, 0x26);
    YM2612_data_port_1_A_w(0, 0xFF);
    YM2612_control_port_1_A_w(0, 0x27);
    YM2612_data_port_1_B_w(0, 0x0A);
    YM2612_data_port_1_A_w(0, 0x0A);
    bench.run_for(0.01);
    EXPECT_EQ(YM2612_status_port_1_A_r(0), 0x02);
    EXPECT_EQ(YM2612_status_port_1_B_r(0), 0x02);
    EXPECT_EQ(YM2612_read_port_1_r(0), 0x02);
    EXPECT_EQ(YM2612_status_port_0_A_r(0), 0x00);
    YM2612_control_port_1_B_w(0, 0x27);
    // Through part A, 0x30 would clear both timer flags.
    YM2612_data_port_1_B_w(0, 0x30);
    EXPECT_EQ(YM2612_status_port_1_A_r(0), 0x02) << "part B has no timer control";
}

/// A note at 440 Hz is sounding on the left, and timer A is running.
void check_state_returns(SoundBench& bench, void (*write)(Registers), Register release, Register acknowledge) {
    // Longer than timer A's full period on each chip tested, 18 to 19 ms, so its flag is already
    // up and the line active in the captured state.
    bench.run_for(0.1);
    const auto state = state_save_capture();
    sound_reset();
    EXPECT_EQ(settled(bench).swing(), 0);

    ASSERT_TRUE(state_save_restore(state));
    irq_times.clear();
    // The line came back active, so no new rise could be noted until the flag is cleared. After
    // that the next expiry gives exactly one, because nothing clears the flag again.
    write({acknowledge});
    EXPECT_THAT(settled(bench).pitch(), near(440));
    EXPECT_EQ(irq_times.size(), 1);
    write({release});
    EXPECT_EQ(settled(bench).swing(), 0);

    // The sanitizers judge these.
    for (u32 seed = 0; seed < 30; ++seed) {
        auto damaged = without_check(state);
        // The first 24 bytes stay as captured so that the state is still accepted, and everything
        // after them is random. Running the bench then makes the chip play from whatever values it
        // was given.
        copy_bytes(std::span(damaged).subspan(24), random_bytes(damaged.size() - 24, seed));
        ASSERT_TRUE(state_save_restore(damaged));
        bench.run_for(0.04);
    }
}

TEST(Ym2203, ResumesFromAState) {
    SoundBench bench(22050, ym2203);
    play_opn<YM2203Write>(1, 4, 1040);
    opn({{0x27, 0x05}});
    check_state_returns(bench, opn, {0x28, 1}, {0x27, 0x15});
}

TEST(Ym2203, AStateHoldsNothingFromBeforeAReset) {
    SoundBench bench(22050, ym2203);
    // The lowest level for the fourth operator of channel 1. play_opn does not write total levels,
    // so a value surviving the reset, or coming back with the state, would make the note silent.
    opn({{0x4D, 0x7F}});
    sound_reset();
    ASSERT_TRUE(state_save_restore(state_save_capture()));
    play_opn<YM2203Write>(1, 4, 1040);
    EXPECT_THAT(settled(bench).level(), near(8168 / std::sqrt(2)));
}

// A note held over a reset sounds at its next key-on, without a key-off first.
TEST(Ym2203, ANoteHeldOverAResetSoundsAtItsNextKeyOn) {
    SoundBench bench(22050, ym2203);
    play_opn<YM2203Write>(1, 4, 1040);
    ASSERT_THAT(settled(bench).level(), near(8168 / std::sqrt(2)));
    sound_reset();
    EXPECT_EQ(settled(bench).swing(), 0);
    play_opn<YM2203Write>(1, 4, 1040);
    EXPECT_THAT(settled(bench).level(), near(8168 / std::sqrt(2)));
}

TEST(Ym2612, AStateHoldsNothingFromBeforeAReset) {
    SoundBench bench(22050, ym2612, in_stereo);
    // The DAC in place of channel 5, neither side on, and the lowest level: each would silence the
    // note, and play_opn writes none of the three.
    opn2({{0x2B, 0x80}, {0x1B6, 0}, {0x14E, 0x7F}});
    sound_reset();
    ASSERT_TRUE(state_save_restore(state_save_capture()));
    play_opn<YM2612Write>(5, 4, 1083);
    EXPECT_THAT(settled(bench).swing(), near(FULL_SWING));
}

TEST(Ym2612, ResumesFromAState) {
    SoundBench bench(22050, ym2612, in_stereo);
    play_opn<YM2612Write>(4, 4, 1083);
    // A high pitch byte without its low byte stays pending. Restoring must not apply it to the
    // sounding note, which is still expected at 440 Hz.
    opn2({{0x1A5, 0}, {0x27, 0x05}});
    check_state_returns(bench, opn2, {0x28, 5}, {0x27, 0x15});
}

constexpr auto opm = program<YM2151_word_w>;
u8 opm_pins;
constexpr Ym2151Interface ym2151 = {NTSC, {{LEFT, RIGHT, note_irq, [](Offset, u8 data) { opm_pins = data; }}}};

// Channel 7 on the left with its last operator alone: key code 0x4A is the A of octave 4, and 0x47
// strikes that operator's key for channel 7.
void play_ym2151() { opm({{0x27, 0x47}, {0x2F, 0x4A}, {0x5F, 1}, {0x9F, 0x1F}, {0xFF, 0x0F}, {8, 0x47}}); }

TEST_P(FmChip, Ym2151PlaysNotesAndNoise) {
    SoundBench bench(rate, ym2151, in_stereo);
    play_ym2151();
    const Track note = settled(bench);
    EXPECT_THAT(note.pitch(), near(440, 0.1));
    EXPECT_THAT(note.swing(), near(FULL_SWING));
    EXPECT_EQ(bench.right_side().swing(), 0);

    // An octave, half a semitone, and the 600 cents of the first coarse detune.
    opm({{0x2F, 0x5A}, {0x37, 0x80}, {0xDF, 0x40}});
    EXPECT_THAT(settled(bench).pitch(), near(880 * std::exp2(650 / 1200.0), 0.2));

    // A square vibrato of 100 cents each way.
    opm({{0x18, 0xC0}, {0x19, 0xFF}, {0x1B, 0x81}, {0x3F, 0x50}});
    EXPECT_NEAR(1200 * std::log2(spread(settled(bench, 0.6), &Track::pitch)), 200, 5);
    // The top two bits of 0x81 go to the output pins, and the rest selects the square wave.
    EXPECT_EQ(opm_pins, 2);

    // The saw and the triangle swing as far, but stay at the ends only for a moment.
    for (const int wave : {0, 2}) {
        opm({{0x1B, wave}});
        const Track bent = settled(bench, 0.6);
        EXPECT_NEAR(1200 * std::log2(spread(bent, &Track::pitch)), 190, 12) << wave;
    }

    // Noise takes the place of channel 7's last operator, the one already sounding, so no key has
    // to be struck.
    opm({{0x0F, 0x9F}});
    const Track noise = settled(bench);
    EXPECT_THAT(noise.level(), near(2046));
    EXPECT_GT(noise.pitch(), 4000);
}

TEST_P(FmChip, Ym2151TimersInterruptAndStrikeTheKeys) {
    SoundBench bench(rate, ym2151, in_stereo);
    irq_times.clear();
    play_ym2151();
    opm({{8, 7}, {0x10, 0xE7}, {0x11, 1}, {0x12, 0xF0}, {0x14, 0x05}});
    bench.run_for(0.002);
    EXPECT_EQ(YM2151_status_port_0_r(0), 1);
    opm({{0x14, 0x1A}});
    EXPECT_EQ(settled(bench).swing(), 0);
    EXPECT_THAT(irq_times, ElementsAre(near(64.0 * 99 / NTSC, 0.1), near(0.002 + 1024.0 * 16 / NTSC, 0.1)));
    opm({{0x14, 0x81}});
    // The timer's 99 steps of 64 clocks make 565 Hz, well away from the note's own 440, although
    // both lie within the searched range.
    EXPECT_THAT(settled(bench).repetition_rate(400, 700), near(NTSC / 64.0 / 99));
}

TEST(Ym2151, TheSecondChipIsReachedThroughItsByteWordAndLowByteHandlers) {
    static constexpr Ym2151Interface two = {NTSC, {{LEFT, RIGHT}, {LEFT, RIGHT}}};
    SoundBench bench(22050, two, in_stereo);
    // Timer A at its shortest, flagged.
    YM2151_word_1_w(0, 0x10, 0xFF00);
    YM2151_word_1_w(1, 0xFF, 0xFF00);
    YM2151_register_port_1_lsb_w(0, 0x0011, 0xFF00);
    YM2151_data_port_1_lsb_w(0, 0x0003, 0xFF00);
    YM2151_register_port_1_w(0, 0x14);
    YM2151_data_port_1_w(0, 0x05);
    YM2151_data_port_1_lsb_w(0, 0x0000, 0x00FF); // the high byte alone, which is not the chip's
    bench.run_for(0.001);
    EXPECT_EQ(YM2151_status_port_1_r(0), 1);
    EXPECT_EQ(YM2151_status_port_1_lsb_r(0, 0), 1);
    EXPECT_EQ(YM2151_status_port_0_r(0), 0);
    EXPECT_EQ(YM2151_status_port_2_r(0), 0) << "there is no third chip";
}

bool opm_line = false;

TEST(Ym2151, AResetLetsGoOfAnActiveInterrupt) {
    // The handler is a plain function pointer, so the lambda cannot capture and the line's level
    // is kept in a global.
    constexpr Ym2151Interface wired = {NTSC, {{LEFT, RIGHT, [](bool active) { opm_line = active; }}}};
    SoundBench bench(22050, wired, in_stereo);
    opm({{0x10, 0xFF}, {0x11, 3}, {0x14, 0x05}});
    bench.run_for(0.001);
    ASSERT_TRUE(opm_line);
    sound_reset();
    EXPECT_FALSE(opm_line);
    EXPECT_EQ(YM2151_status_port_0_r(0), 0);
}

TEST(Ym2151, ResumesFromAState) {
    SoundBench bench(22050, ym2151, in_stereo);
    play_ym2151();
    opm({{0x14, 0x05}});
    check_state_returns(bench, opm, {8, 7}, {0x14, 0x15});
}

constexpr int OPNA_CLOCK = 8'000'000;
constexpr Ym2608Wiring opna_wiring = {LEFT, RIGHT, {30}, note_irq, REGION_SOUND1, REGION_SOUND1};
constexpr Ym2608Interface ym2608 = {OPNA_CLOCK, {opna_wiring}};
constexpr Ym2610Interface ym2610 = {OPNA_CLOCK, {opna_wiring}};
constexpr Ym2610BInterface ym2610b = {OPNA_CLOCK, {opna_wiring}};
constexpr auto opna = program<YM2608Write>, opnb = program<YM2610Write>;

/// Both kinds of ADPCM make a triangle wave of this, 32 nibbles long.
constexpr u8 triangle_byte(int index) { return index % 16 < 8 ? 0x33 : 0xBB; }

void with_samples(MachineDescription& machine) {
    in_stereo(machine);
    for (int i = 0; u8 & byte : new_memory_region(REGION_SOUND1, 0x1000)) byte = triangle_byte(i++);
}

TEST_P(FmChip, LargeOpnChipsSoundTheChannelsTheyHave) {
    // Plays each channel by itself after a reset, with bit n of the mask telling whether channel n
    // is heard. The YM2608 has its upper three only once 0x80 is written to register 0x29, and the
    // YM2610 lacks channels 0 and 3.
    const auto check = [&](const auto& record, auto play, u8 sounding, Registers mode) {
        SoundBench bench(rate, record, with_samples);
        for (int channel = 0; channel < 6; ++channel) {
            sound_reset();
            opna(mode);
            play(channel, 4, 1038);
            const double pitch = 1038 * std::exp2(4 - 21) * OPNA_CLOCK / 144;
            EXPECT_THAT(settled(bench).pitch(), near(sounding >> channel & 1 ? pitch : 0)) << channel;
        }
    };
    check(ym2608, play_opn<YM2608Write>, 0b00'0111, {});
    check(ym2608, play_opn<YM2608Write>, 0b11'1111, {{0x29, 0x80}});
    check(ym2610, play_opn<YM2610Write>, 0b11'0110, {});
    check(ym2610b, play_opn<YM2610Write>, 0b11'1111, {});
}

TEST(Ym2608, TheSecondChipOfEachKindHasItsOwnHandlers) {
    {
        static constexpr Ym2608Interface two = {OPNA_CLOCK, {opna_wiring, opna_wiring}};
        SoundBench bench(22050, two, with_samples);
        // Register 1 comes last because the read port returns the register selected last. The
        // status is masked to the two timer flags.
        for (const auto& [number, value] : Registers{{0x26, 0xFF}, {0x27, 0x0A}, {0x01, 0x0B}}) {
            YM2608_control_port_1_A_w(0, static_cast<u8>(number));
            YM2608_data_port_1_A_w(0, static_cast<u8>(value));
        }
        bench.run_for(0.01);
        EXPECT_EQ(YM2608_status_port_1_A_r(0) & 0x03, 0x02);
        EXPECT_EQ(YM2608_status_port_0_A_r(0) & 0x03, 0x00);
        EXPECT_EQ(YM2608_read_port_1_r(0), 0x0B);
    }
    static constexpr Ym2610Interface two = {OPNA_CLOCK, {opna_wiring, opna_wiring}};
    SoundBench bench(22050, two, with_samples);
    for (const auto& [number, value] : Registers{{0x26, 0xFF}, {0x27, 0x0A}, {0x01, 0x0B}}) {
        YM2610_control_port_1_A_lsb_w(0, 0xFF00 | number, 0xFF00);
        YM2610_data_port_1_A_lsb_w(0, 0xFF00 | value, 0xFF00);
        YM2610_data_port_1_A_lsb_w(0, 0x0000, 0x00FF); // the high byte alone, which is not the chip's
    }
    bench.run_for(0.01);
    EXPECT_EQ(YM2610_status_port_1_A_lsb_r(0, 0) & 0x03, 0x02);
    EXPECT_EQ(YM2610_status_port_1_A_r(0) & 0x03, 0x02);
    EXPECT_EQ(YM2610_status_port_0_A_r(0) & 0x03, 0x00);
    EXPECT_EQ(YM2610_read_port_1_lsb_r(0, 0), 0x0B);
}

TEST(Ym2608, HasSixDrumsThatDieAway) {
    SoundBench bench(44100, ym2608, with_samples);
    for (int drum = 0; const int bytes : {447, 639, 5951, 383, 639, 127}) {
        opna({{0x11, 0x3F}, {0x18 + drum, 0x9F}, {0x10, 1 << drum}});
        const Track track = bench.listen(1);
        // A byte holds two samples, played at the clock over 432: 447 bytes last 48 ms, and the
        // longest drum, 5951 bytes, 643 ms, within the second listened to.
        const double length = 2 * bytes * 432.0 / OPNA_CLOCK;
        EXPECT_THAT(track.sounding_time(), near(length, 2)) << drum;
        EXPECT_GT(track.part(0, length / 4).level(), 1500) << drum;
        EXPECT_LT(track.part(0.75 * length, length / 4).level(), 500) << drum;
        EXPECT_EQ(bench.right_side().swing(), 0);
        ++drum;
    }
}

TEST(Ym2608, DeltaTWritesAndReadsOnlyItsMemory) {
    SoundBench bench(22050, ym2608, with_samples);
    opna({{0x110, 0x13}, {0x101, 0xC2}, {0x102, 2}, {0x104, 3}, {0x100, 0x60}, {0x108, 0x12}, {0x108, 0x34}});
    // Addresses count in units of 32 bytes, so start 2 is byte 64 and the second byte written
    // lands at 65.
    EXPECT_EQ(memory_region(REGION_SOUND1)[65], 0x34);
    opna({{0x100, 0x20}});
    YM2608Write(0, 2, 8);
    // The first two reads after the start return nothing of the memory. Then come the two bytes
    // written and the untouched 0x33 behind them.
    for (const u8 byte : {0, 0, 0x12, 0x34, 0x33}) EXPECT_EQ(YM2608Read(0, 3), byte);
    EXPECT_EQ(YM2608Read(0, 2), 0x08);

    // The start lies above the end, 32 bytes before the memory's.
    opna({{0x102, 0x7F}, {0x100, 0x60}});
    // Start 0x7F is byte 4064, leaving 32 bytes to the end at 4096. They fit without the end flag
    // 0x04; the next write finds no room and raises it.
    for (int i = 0; i < 32; ++i) opna({{0x108, 0}});
    EXPECT_EQ(YM2608Read(0, 2), 0x08);
    opna({{0x108, 0}});
    EXPECT_EQ(YM2608Read(0, 2), 0x0C);
}

TEST(Ym2608, DeltaTAsksTheProgramForEachByte) {
    SoundBench bench(44100, ym2608, with_samples);
    opna({{0x110, 0x17}, {0x10A, 0x04}, {0x10B, 0xFF}, {0x100, 0x80}});
    int fed = 0;
    // Step 0x0400 plays a nibble every 64 samples, so a byte lasts about 2.3 ms. Looking every 200
    // us is often enough to answer each request, which shows as 0x08 beside the playing bit 0x20.
    const Track track = bench.listen_to(3000, 200e-6, [&](int) {
        opna({{0x10B, 0xFF}});
        if (YM2608Read(0, 2) == 0x28) opna({{0x108, triangle_byte(fed++)}});
    });
    EXPECT_THAT(track.pitch(), near(OPNA_CLOCK / 144.0 / 64 / 32));
}

// The reset's pans and interrupt enables come back from a state taken after it.
TEST(Ym2608, AStateHoldsNothingFromBeforeAReset) {
    SoundBench bench(22050, ym2608, with_samples);
    opna({{0x29, 0}, {0xB4, 0}});
    sound_reset();
    ASSERT_TRUE(state_save_restore(state_save_capture()));
    irq_times.clear();
    play_opn<YM2608Write>(0, 4, 1038);
    opna({{0x27, 0x05}});
    const Track left = settled(bench);
    EXPECT_THAT(left.pitch(), near(1038 * std::exp2(4 - 21) * OPNA_CLOCK / 144));
    EXPECT_GT(left.swing(), 0);
    EXPECT_EQ(bench.right_side().part(0.05).swing(), left.swing());
    EXPECT_FALSE(irq_times.empty());
}

TEST(Ym2608, ResumesFromAState) {
    SoundBench bench(22050, ym2608, with_samples);
    opna({{0x29, 0x81}, {0x27, 0x05}});
    play_opn<YM2608Write>(4, 4, 1038);
    check_state_returns(bench, opna, {0x28, 5}, {0x27, 0x15});
}

TEST(Ym2610, SamplesResumeFromAState) {
    SoundBench bench(22050, ym2610, with_samples);
    opnb({{0x101, 0x3F}, {0x10A, 0x9F}, {0x122, 0x0F}, {0x100, 0x04}});
    opnb({{0x11, 0x80}, {0x14, 0x0F}, {0x1A, 0x40}, {0x1B, 0xFF}, {0x10, 0x80}});
    bench.run_for(2.0 / 60);
    const auto state = state_save_capture();
    // Heard after the capture, so this is the same stretch that the restored chip must play again.
    // From 1 ms on, the two must agree sample for sample.
    const Track first = bench.listen(0.1);
    sound_reset();
    ASSERT_TRUE(state_save_restore(state));
    EXPECT_GT(first.level(), 0);
    EXPECT_EQ(bench.listen(0.1).part(0.001).samples, first.part(0.001).samples);
}

TEST_P(FmChip, Ym2610PlaysSamplesToTheirEnds) {
    SoundBench bench(rate, ym2610, with_samples);
    // The end of this one lies beyond the memory.
    opnb({{0x101, 0x3F}, {0x10A, 0x9F}, {0x112, 8}, {0x122, 0x20}, {0x100, 0x04}});
    opnb({{0x11, 0x40}, {0x12, 1}, {0x14, 8}, {0x1A, 0x40}, {0x1B, 0xFF}, {0x10, 0x80}});
    const Track left = bench.listen(0.5), right = bench.right_side();
    EXPECT_THAT(left.part(0, 0.2).pitch(), near(OPNA_CLOCK / 432.0 / 32));
    EXPECT_THAT(left.sounding_time(), near(4096 * 432.0 / OPNA_CLOCK));
    EXPECT_THAT(right.part(0, 0.2).pitch(), near(OPNA_CLOCK / 576.0 / 32));
    EXPECT_THAT(right.sounding_time(), near(4094 * 576.0 / OPNA_CLOCK));
    EXPECT_EQ(YM2610Read(0, 2), 0x84);

    // 0x84 clears both end flags, and 0x04 then keeps channel 2's masked. Its second run therefore
    // ends unflagged, while 0x90 makes the other sample repeat: it is 0.29 s long, yet still
    // sounds after 0.9 s and reports no end.
    opnb({{0x1C, 0x84}, {0x1C, 0x04}, {0x100, 0x04}, {0x10, 0x90}});
    bench.listen(1);
    EXPECT_GT(bench.right_side().part(0.9).swing(), 0);
    EXPECT_EQ(YM2610Read(0, 2), 0);
}

} // namespace
