// The chips that make tones and noise, judged by their sound against their data sheets' formulas.
#include "chips/sound/astrocade.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/beep.h"
#include "chips/sound/dac.h"
#include "chips/sound/k051649.h"
#include "chips/sound/nes_apu.h"
#include "chips/sound/pokey.h"
#include "chips/sound/saa1099.h"
#include "chips/sound/sid6581.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/speaker.h"
#include "chips/sound/tia_sound.h"
#include "core/cpu.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "sound/mixer.h"
#include "support/sound_bench.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::ElementsAre;

namespace {

// The Astrocade and K051649 tests hand this clock to their chip. The NES tests pass no clock, yet
// their expected pitches are worked out from it too.
constexpr int NTSC = 1789773;

class ToneChip : public testing::TestWithParam<int> {
protected:
    // Read while the fixture is built, so each test body runs once at 22050 and once at 44100
    // samples a second. An expected pitch without rate in it must therefore come out the same at
    // both.
    const int rate = GetParam();
};
INSTANTIATE_TEST_SUITE_P(AtRate, ToneChip, testing::Values(22050, 44100));

// The tolerance scales with the value, so value must not be negative: DoubleNear refuses a
// negative margin. At 0 it would demand an exact match.
auto within_a_percent_of(double value) { return testing::DoubleNear(value, value / 100); }

/// Writes pairs of register and value.
void program(auto write, std::initializer_list<std::pair<int, int>> registers) {
    // The pairs go out in the order given, and several chips depend on it, because some writes
    // start a note or restart an envelope. Values are cut to a byte.
    for (const auto& [number, value] : registers) write(number, static_cast<u8>(value));
}

/// The sound once the last writes have taken hold.
Track settled(SoundBench& bench, double seconds = 0.3) { return bench.listen(0.05 + seconds).part(0.05); }

TEST_P(ToneChip, DacFollowsItsWritesInTime) {
    static constexpr DacInterface dac = {.mixing_levels = {100}};
    SoundBench bench(rate, dac);
    // The writes alternate every 500 microseconds, so two of them make one wave of 1 ms, which is
    // 1000 Hz.
    const Track track = bench.listen_to(1000, 500e-6, [](int i) { DAC_0_signed_data_w(0, i % 2 ? 0xFF : 0); });
    EXPECT_THAT(track.pitch(), within_a_percent_of(1000));
    EXPECT_EQ(track.swing(), 65535);
    DAC_data_w(0, 0x80);
    // The unsigned write uses the positive half of the range: 0x80 x 257 / 2 = 16448, where 0xFF
    // would give 32767.
    EXPECT_THAT(settled(bench).samples, Each(16448));
}

TEST_P(ToneChip, SpeakerLevelActsTwice) {
    static constexpr SpeakerInterface speaker = {.mixing_levels = {50}};
    SoundBench bench(rate, speaker);
    const Track track = bench.listen_to(1000, 500e-6, [](int i) { speaker_level_w(0, i % 2 ? 7 : -5); });
    EXPECT_THAT(track.pitch(), within_a_percent_of(1000));
    // The mixing level of 50 percent counts twice: 32767 x 0.5 x 0.5 is 8191.75, cut to 8191. The
    // levels written, 7 and -5, must still give this full swing although -5 is no index into a
    // table.
    EXPECT_EQ(track.swing(), 8191);

    static constexpr s16 levels[] = {0, 400, 800, -1200};
    speaker_sh_init(0, levels);
    speaker_level_w(0, 3);
    // Entry 3 of the new table is -1200, and the same two halvings leave -300.
    EXPECT_THAT(settled(bench).samples, Each(-300));
}

TEST_P(ToneChip, Beeper) {
    static constexpr BeepInterface beeper = {.mixing_levels = {100}};
    SoundBench bench(rate, beeper);
    beep_set_state(0, true);
    // No frequency has been set yet, so this is the pitch the beeper starts with.
    EXPECT_THAT(settled(bench).pitch(), within_a_percent_of(3250));
    beep_set_frequency(0, 1000);
    beep_set_volume(0, 3);
    const Track track = settled(bench);
    EXPECT_THAT(track.pitch(), within_a_percent_of(1000));
    EXPECT_THAT(track.level(), within_a_percent_of(0.42 * 32767));
    beep_set_state(0, false);
    EXPECT_THAT(settled(bench).samples, Each(0));
}

TEST_P(ToneChip, Sn76496) {
    static constexpr Sn76496Interface psg = {.chips = {{.clock = 3579545, .mixing_level = 100}}};
    SoundBench bench(rate, psg);
    // All bytes go through one port. A byte with its top bit set picks a register and gives its
    // low four bits; a byte without it adds the upper bits to the register picked last, so the
    // order within a list matters.
    const auto send = [](std::initializer_list<int> bytes) {
        for (const int byte : bytes) SN76496_0_w(0, static_cast<u8>(byte));
    };
    send({0xCE, 0x0F, 0xD0, 0x3F}); // tone 2 at period 254; the last byte must change nothing
    const Track loudest = settled(bench);
    // 0xCE gives the low bits 14 and 0x0F the upper bits 15, so the period is 15 x 16 + 14 = 254
    // and the pitch about 440 Hz.
    EXPECT_THAT(loudest.pitch(), within_a_percent_of(3579545.0 / 32 / 254));
    EXPECT_EQ(loudest.swing(), 10922);
    send({0xD5});
    // 0xD5 sets attenuation 5 in steps of 2 dB, hence 10 dB below the loudest.
    EXPECT_NEAR(decibels(settled(bench).level(), loudest.level()), -10, 0.1);

    // Periodic noise is a ring of 15 bits, which shifts once a wave of tone 2 and follows when that is retuned.
    send({0xDF, 0xE3, 0xF0, 0xC0, 0x04});
    // 0xC0 and 0x04 retune tone 2 to period 64 after the noise has been tied to it by 0xE3. It
    // shifts about 1748 times a second, and 15 shifts make a turn of the ring: about 116.5 Hz.
    // Tone 2 itself is muted by 0xDF.
    const double ring_rate = 3579545.0 / 32 / 64 / 15;
    EXPECT_THAT(settled(bench).repetition_rate(70, 200), within_a_percent_of(ring_rate));

    // White noise crosses upwards at a quarter of its shifts.
    send({0xE6});
    // 0xE6 switches to a fixed shift rate, clock / 2048, which equals the earlier 32 x 64. A
    // quarter of that is about 437 Hz; as the noise is random, three seconds are averaged and 25
    // Hz allowed.
    EXPECT_NEAR(settled(bench, 3).pitch(), 3579545.0 / 2048 / 4, 25);
}

constexpr Ay8910Interface ay = {.clock = 1000000, .chips = {{.mixing_level = 100}}};
// The data port carries no register number, so the control write has to come first. The register
// stays selected afterwards, which the port test uses to read back the last one written.
void ay_write(int number, u8 value) {
    AY8910_control_port_0_w(0, static_cast<u8>(number));
    AY8910_write_port_0_w(0, value);
}

TEST_P(ToneChip, Ay8910TonesAndNoise) {
    SoundBench bench(rate, ay);
    program(ay_write, {{2, 0x1C}, {3, 0xF1}, {7, 0x3D}, {9, 15}});
    const Track loudest = settled(bench);
    // Register 3 keeps four bits, so 0xF1 counts as 1 and the period is 0x11C, or 284: about 220
    // Hz.
    EXPECT_THAT(loudest.pitch(), within_a_percent_of(1e6 / 16 / 0x11C));
    EXPECT_EQ(loudest.swing(), 32767);
    ay_write(9, 11);
    // Volume 11 is four steps below 15, at 3 dB a step.
    EXPECT_NEAR(decibels(settled(bench).level(), loudest.level()), -12, 0.1);

    // A tone far above hearing comes out as its average, not as an alias.
    program(ay_write, {{2, 1}, {3, 0}, {9, 15}});
    // Period 1 gives 62500 Hz, beyond half of either sample rate. A square wave spends half its
    // time at 32767, so its average is about 16384.
    EXPECT_THAT(settled(bench).mean(), within_a_percent_of(16384));
    EXPECT_LT(settled(bench).level(), 16384 / 3);

    // Noise lets the tone through half of the time.
    program(ay_write, {{2, 100}, {6, 9}, {7, 0x2D}});
    // With tone and noise both switched on, the output is high when both are, a quarter of the
    // time.
    EXPECT_NEAR(settled(bench, 2).mean(), 32767 / 4.0, 300);
    ay_write(7, 0x3F);
    // With every tone and noise switched off in register 7 the channel stays high, and its volume
    // comes out as a constant. The envelope test relies on this to hear the envelope by itself.
    EXPECT_THAT(settled(bench).samples, Each(32767));
}

TEST_P(ToneChip, Ay8910Envelopes) {
    SoundBench bench(rate, ay);
    constexpr int PERIOD = 391;
    // One ramp lasts 256 x 391 clocks of a microsecond, about 0.1 seconds, so the 0.35 seconds
    // listened to below hold three whole ramps.
    constexpr double RAMP = 256.0 * PERIOD / 1e6;
    program(ay_write, {{7, 0x3F}, {8, 0x10}, {11, PERIOD & 0xFF}, {12, PERIOD >> 8}});

    const std::string shapes[16] = {"\\__",   "\\__", "\\__",  "\\__", "/__", "/__", "/__",  "/__",
                                    "\\\\\\", "\\__", "\\/\\", "\\^^", "///", "/^^", "/\\/", "/__"};
    for (u8 shape = 0; shape < 16; ++shape) {
        // Writing the shape restarts the envelope, even from a finished one, so each track begins
        // with the first ramp.
        ay_write(13, shape);
        const Track track = bench.listen(0.35);
        std::string heard;
        for (int ramp = 0; ramp < 3; ++ramp) {
            const double early = track.part((ramp + 0.1) * RAMP, 0.001).mean();
            const double late = track.part((ramp + 0.9) * RAMP, 0.001).mean();
            // Compares the sound at a tenth and at nine tenths of the ramp, clear of the jumps at
            // its ends. A held level gives two equal means, and whether they are zero then tells _
            // from ^.
            heard += early < late ? '/' : early > late ? '\\' : early == 0 ? '_' : '^';
        }
        EXPECT_EQ(heard, shapes[shape]) << int{shape};
    }
    program(ay_write, {{11, 20}, {12, 0}, {13, 8}});
    EXPECT_THAT(settled(bench).pitch(), within_a_percent_of(1e6 / 256 / 20));
}

TEST(Ay8910, PortsFollowTheirDirection) {
    // Static, because a lambda without captures is what the interface takes as a handler, and it
    // can still reach a static variable.
    static std::vector<int> written;
    static constexpr Ay8910Interface wired = {
        .clock = 1000000,
        .chips = {{.port_b_read = constant_r<0x5A>, .port_a_write = [](Offset, u8 data) { written.push_back(data); }}},
    };
    SoundBench bench(0, wired);
    program(ay_write, {{14, 0x11}, {7, 0x40}, {7, 0x41}, {14, 0x22}, {7, 0x00}, {1, 0xFF}});
    // 0x11 is stored while port A is an input and reaches the handler when bit 6 of register 7
    // makes it an output. 0x41 leaves that bit as it was and sends nothing, 0x22 goes out at once,
    // and turning back to input sends 0xFF.
    EXPECT_THAT(written, ElementsAre(0xFF, 0x11, 0x22, 0xFF));
    // Register 1 is still selected from the last write, and it keeps four bits of the 0xFF.
    EXPECT_EQ(AY8910_read_port_0_r(0), 0x0F);
    EXPECT_EQ(AYReadReg(0, 14), 0x22);
    // The low four bits of 0x1F select register 15, port B, which is an input and so reads from
    // its handler.
    AY8910_control_port_0_w(0, 0x1F);
    EXPECT_EQ(AY8910_read_port_0_r(0), 0x5A);
}

TEST(Ay8910, EachOfFiveChipsHasItsHandlersOnEitherHalfOfAWord) {
    static constexpr Ay8910Interface five = {.clock = 1000000, .chips = {{}, {}, {}, {}, {}}};
    SoundBench bench(0, five);
    // The table below fills these members by position. Several share a type, so swapping two
    // entries would still compile and would test the wrong handler.
    struct Handlers {
        WriteHandler8 control, write;
        ReadHandler8 read;
        WriteHandler16 control_lsb, write_lsb, control_msb, write_msb;
        ReadHandler16 read_lsb, read_msb;
    };
    const Handlers chips[] = {
        {AY8910_control_port_0_w, AY8910_write_port_0_w, AY8910_read_port_0_r, AY8910_control_port_0_lsb_w,
         AY8910_write_port_0_lsb_w, AY8910_control_port_0_msb_w, AY8910_write_port_0_msb_w, AY8910_read_port_0_lsb_r,
         AY8910_read_port_0_msb_r},
        {AY8910_control_port_1_w, AY8910_write_port_1_w, AY8910_read_port_1_r, AY8910_control_port_1_lsb_w,
         AY8910_write_port_1_lsb_w, AY8910_control_port_1_msb_w, AY8910_write_port_1_msb_w, AY8910_read_port_1_lsb_r,
         AY8910_read_port_1_msb_r},
        {AY8910_control_port_2_w, AY8910_write_port_2_w, AY8910_read_port_2_r, AY8910_control_port_2_lsb_w,
         AY8910_write_port_2_lsb_w, AY8910_control_port_2_msb_w, AY8910_write_port_2_msb_w, AY8910_read_port_2_lsb_r,
         AY8910_read_port_2_msb_r},
        {AY8910_control_port_3_w, AY8910_write_port_3_w, AY8910_read_port_3_r, AY8910_control_port_3_lsb_w,
         AY8910_write_port_3_lsb_w, AY8910_control_port_3_msb_w, AY8910_write_port_3_msb_w, AY8910_read_port_3_lsb_r,
         AY8910_read_port_3_msb_r},
        {AY8910_control_port_4_w, AY8910_write_port_4_w, AY8910_read_port_4_r, AY8910_control_port_4_lsb_w,
         AY8910_write_port_4_lsb_w, AY8910_control_port_4_msb_w, AY8910_write_port_4_msb_w, AY8910_read_port_4_lsb_r,
         AY8910_read_port_4_msb_r},
    };
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const Handlers& chip = chips[n];
        // 0x01, 0x11, 0x21, 0x31 and 0x41: a different value for each chip, so a handler wired to
        // another chip shows up.
        const auto value = static_cast<u8>(0x10 * n + 1);
        chip.control(0, 0);
        chip.write(0, value);
        EXPECT_EQ(chip.read(0), value);

        // Set bits in the mask mark the part of the word that is not written. Here the low byte
        // counts, so register 2 is selected and not 0x0B.
        chip.control_lsb(0, 0x0B02, 0xFF00);
        chip.write_lsb(0, 0x3300 | value, 0xFF00);
        chip.write_lsb(0, 0x0044, 0x00FF); // the other half of the word
        EXPECT_EQ(chip.read_lsb(0, 0), value);
        EXPECT_EQ(chip.read_msb(0, 0), value << 8);

        // Now the high byte counts: register 11 is selected and takes 0x55, while the write of
        // 0x7766 is masked out. Register 0 must still hold the value from the first plain write.
        chip.control_msb(0, 0x0BFF, 0x00FF);
        chip.write_msb(0, 0x5566, 0x00FF);
        chip.write_msb(0, 0x7766, 0xFF00);
        EXPECT_EQ(AYReadReg(n, 11), 0x55);
        EXPECT_EQ(AYReadReg(n, 0), value);
    }
}

constexpr Saa1099Interface saa = {.chips = {{100, 100}}};
// Select, then write. The selection has an effect of its own: once an envelope is clocked from
// outside, choosing its register moves it on a step, as the triangle test below does on purpose.
void saa_write(int number, u8 value) {
    saa1099_control_port_0_w(0, static_cast<u8>(number));
    saa1099_write_port_0_w(0, value);
}

TEST(Saa1099, AnEnvelopeStepReachesItsChannelsTogether) {
    // The channel number doubles as the number of its amplitude register. Both runs start from a
    // fresh bench with equal settings, so any difference in the samples comes from the moment at
    // which the envelope reaches the channel.
    const auto play_only = [](int channel) {
        SoundBench bench(44100, saa, in_stereo);
        program(saa_write, {{channel, 0x0F}, {0x09, 200}, {0x14, 0x05}, {0x18, 0x86}, {0x1C, 1}});
        return bench.listen(0.3);
    };
    const Track first = play_only(0);
    // Two silent tracks would be equal as well, so the sound is checked first.
    EXPECT_GT(first.swing(), 0);
    EXPECT_EQ(first.samples, play_only(2).samples);
}

TEST_P(ToneChip, Saa1099) {
    SoundBench bench(rate, saa, in_stereo);
    program(saa_write, {{0x05, 0x0F}, {0x0D, 227}, {0x12, 0x30}, {0x14, 0x20}, {0x1C, 1}});
    const Track left = settled(bench);
    // Octave 3 multiplies by 8: 125000 / 284 is about 440 Hz. The amplitude 0x0F fills the low
    // half, which is the left side, so the right stays silent.
    EXPECT_THAT(left.pitch(), within_a_percent_of(15625.0 * 8 / (511 - 227)));
    EXPECT_EQ(left.swing(), 30719 / 6);
    EXPECT_EQ(bench.right_side().swing(), 0);

    // A single decay, inverted on the right, moves the tone across in sixteen half waves of channel 4, at 61 a second.
    program(saa_write, {{0x05, 0xFF}, {0x19, 0x85}});
    // Sixteen steps at 61 a second take about 0.26 seconds, so from 0.3 on the decay is over: the
    // left is at 0 and the right at 15 sixteenths.
    EXPECT_EQ(bench.listen(0.5).part(0.3).swing(), 0);
    EXPECT_EQ(bench.right_side().part(0.3).swing(), 30719 * 15 / 16 / 6);

    // Clocked from outside, a triangle is at its third step after three selections.
    saa_write(0x19, 0xAA);
    for (int i = 0; i < 3; ++i) saa1099_control_port_0_w(0, 0x19);
    EXPECT_EQ(settled(bench).swing(), 30719 * 3 / 16 / 6);

    program(saa_write, {{0x19, 0}, {0x14, 0}, {0x15, 0x20}, {0x16, 0x20}});
    const Track noise = bench.listen(0.5).part(0.1);
    EXPECT_EQ(noise.highest(), 0);
    // Noise swings between 0 and minus half the tone's range: 30719 / 2 / 6 is 2559 in whole
    // numbers.
    EXPECT_EQ(noise.lowest(), -30719 / 2 / 6);
}

TEST(Saa1099, TheSecondChipIsReachedOnTheLowByteOfAWord) {
    static constexpr Saa1099Interface two = {.chips = {{100, 100}, {100, 100}}};
    SoundBench bench(44100, two);
    for (const auto& [number, value] : {std::pair{0x00, 0x0F}, {0x08, 200}, {0x14, 0x01}, {0x1C, 0x01}}) {
        saa1099_control_port_1_lsb_w(0, 0xFF00 | number, 0xFF00);
        saa1099_write_port_1_lsb_w(0, 0xFF00 | value, 0xFF00);
    }
    EXPECT_EQ(settled(bench).swing(), 30719 / 6);
    // Register 0x1C, written last in the loop, is still selected. This zero would switch the chip
    // off if the mask did not exclude the low byte; the same write with the mask 0xFF00 does so.
    saa1099_write_port_1_lsb_w(0, 0x0000, 0x00FF);
    EXPECT_EQ(settled(bench).swing(), 30719 / 6) << "a write to the high byte leaves the chip alone";
    saa1099_write_port_1_lsb_w(0, 0x0000, 0xFF00);
    EXPECT_EQ(settled(bench).swing(), 0);
}

constexpr AstrocadeInterface astrocade = {.clock = NTSC, .mixing_levels = {100}};

// A rate of 0 means no sound. Each chip must then leave the mixer empty and still accept writes.
// The blocks end one bench before the next begins.
TEST(SoundChips, TakeNoMixerChannelWithTheSoundOff) {
    {
        SoundBench bench(0, saa);
        EXPECT_EQ(mixer_get_name(0), nullptr);
        saa_write(0x1C, 1);
    }
    {
        SoundBench bench(0, astrocade);
        EXPECT_EQ(mixer_get_name(0), nullptr);
        astrocade_sound1_w(6, 0xFF);
    }
    {
        static constexpr TiaInterface tia = {.clock = 31400, .mixing_level = 100, .gain = 16};
        SoundBench bench(0, tia);
        EXPECT_EQ(mixer_get_name(0), nullptr);
        tia_sound_w(0x19, 0x0F);
    }
    static constexpr NesInterface nes = {.chips = {{.mixing_level = 100}}};
    SoundBench bench(0, nes);
    EXPECT_EQ(mixer_get_name(0), nullptr);
    // Register 0x15 reads back which channels still have a length count, so the channel is enabled
    // first and the write to register 3 then loads its count.
    NESPSG_0_w(0x15, 0x01);
    NESPSG_0_w(0x03, 0x08);
    EXPECT_EQ(NESPSG_0_r(0x15), 0x01) << "the registers still work";
}

/// The chip counts its half waves in whole samples of whole clocks.
double astrocade_pitch(int clocks_per_half_wave, int rate) {
    // Each division drops its remainder, so their order matters. For 8000 clocks at 22050: the
    // rate rounds to 22020, a sample takes 81 clocks, and 8000 / 81 + 1 is 99 samples, giving
    // 111.4 Hz. At 44100 it is 201 samples and 109.7 Hz.
    const int samples_per_half_wave = clocks_per_half_wave / (NTSC / (rate / 60 * 60)) + 1;
    return rate / 2.0 / samples_per_half_wave;
}

TEST(Astrocade, ABlockTransferWritesTheRegisterThatBNames) {
    static constexpr ReadRange8 read_map[] = {{0, 0xFFFF, HANDLER_ROM}};
    SoundBench bench(22050, astrocade, [](MachineDescription& machine) {
        machine_add_cpu(machine, {.tag = "main", .cpu_type = CPU_Z80, .clock_hz = 10000, .read_map = read_map});
        new_memory_region(REGION_CPU1, 0x10000);
    });
    {
        // Register B is read from the active processor, so the processor is made active for both
        // the setting of BC and the write.
        const CpuScope z80(0);
        activecpu_set_reg(Z80_BC, 0x1518);
        astrocade_sound1_w(8, 0x07);
    }
    // B is 0x15, whose low three bits name register 5. The 7 lands there as a volume, at 256 a
    // step.
    EXPECT_EQ(settled(bench).highest(), 7 * 256);
}

TEST_P(ToneChip, AstrocadeVibratoAndNoise) {
    SoundBench bench(rate, astrocade);
    // The master divides by 200 and by 150 in turn, for 8 x 32768 clocks each.
    program(astrocade_sound1_w, {{0, 199}, {3, 39}, {4, 0xC0 | 50}, {5, 0x0F}});
    const Track track = bench.listen(0.3);
    // A phase lasts 262144 clocks, about 0.146 seconds. The two parts, 0 to 0.14 and 0.15 to 0.29,
    // each lie within one phase.
    EXPECT_THAT(track.part(0, 0.14).pitch(), within_a_percent_of(astrocade_pitch(200 * 40, rate)));
    EXPECT_THAT(track.part(0.15, 0.14).pitch(), within_a_percent_of(astrocade_pitch(150 * 40, rate)));

    program(astrocade_sound1_w, {{5, 0x20}, {7, 0xA0}});
    const Track noise = settled(bench, 1);
    // The noise volume is the upper half of 0xA0, which is 10. A random bit for each sample goes
    // from low to high once in four samples on average, hence a quarter of the rate.
    EXPECT_EQ(noise.swing(), 10 * 256);
    EXPECT_NEAR(noise.pitch(), rate / 4.0, rate / 100.0);
}

TEST_P(ToneChip, AstrocadeKeepsItsPitchAndNeverLags) {
    SoundBench bench(rate, astrocade);
    program(astrocade_sound1_w, {{0, 70}, {2, 56}, {6, 0xF0}});
    const Track track = settled(bench);
    EXPECT_NEAR(track.pitch(), astrocade_pitch(71 * 57, rate), 0.1);
    EXPECT_EQ(track.highest(), 15 * 256);

    // A long stretch passes without listening. If the sound had fallen behind the machine's time,
    // the silence written next would come late and the tone would still be heard.
    bench.run_for(50);
    astrocade_sound1_w(6, 0);
    EXPECT_LT(bench.listen(0.2).sounding_time(), 0.001);
}

/// The vibrato of depth 0 that is there from the start takes nothing from the master, even at its highest.
TEST_P(ToneChip, AstrocadeMasterOf255DividesBy256) {
    SoundBench bench(rate, astrocade);
    program(astrocade_sound1_w, {{0, 255}, {1, 39}, {6, 0x0F}});
    EXPECT_THAT(bench.listen(0.3).pitch(), within_a_percent_of(astrocade_pitch(256 * 40, rate)));
}

TEST_P(ToneChip, K051649) {
    static constexpr K051649Interface scc = {.clock = NTSC, .mixing_level = 100};
    SoundBench bench(rate, scc);
    const auto wave = sine_wave(32, 127, 32);
    for (int i = 0; i < 32; ++i) K052539_waveform_w(0x60 + i, static_cast<u8>(wave[i]));
    program(K051649_frequency_w, {{8, 253}, {9, 0xF0}});
    K051649_volume_w(4, 15);
    K051649_keyonoff_w(0, 0x10);
    // Through the K052539 handler, offsets from 0x60 do not reach voice 4, which is the one
    // switched on by 0x10. Through the K051649 handler below, the same offsets do give it a wave.
    EXPECT_EQ(settled(bench).swing(), 0);

    for (int i = 0; i < 32; ++i) K051649_waveform_w(0x60 + i, static_cast<u8>(wave[i]));
    const Track track = settled(bench);
    EXPECT_THAT(track.pitch(), within_a_percent_of(NTSC / 16.0 / 254));
    EXPECT_EQ(track.highest(), 238 * 128 / 5);
}

TEST_P(ToneChip, Tia) {
    static constexpr TiaInterface tia = {.clock = 31400, .mixing_level = 100};
    SoundBench bench(rate, tia);
    tia_sound_w(0x1A, 8);
    // With no mode chosen the voice holds steady, and the volume alone sets the sample: 8 x 1024.
    EXPECT_THAT(settled(bench).samples, Each(8192));

    // By mode: the ticks of the divider after which the wave repeats.
    for (const auto& [mode, frequency, ticks] :
         {std::array{4, 31, 2}, {12, 31, 6}, {6, 3, 31}, {14, 1, 93}, {1, 7, 15}, {9, 3, 31}, {2, 0, 465}}) {
        program(tia_sound_w, {{0x16, mode}, {0x18, frequency}});
        const double expected = 31400.0 / (frequency + 1) / ticks;
        // The search runs from 0.7 to 1.5 times the expected rate. A wave also repeats after two
        // periods, at half the rate, and that must not be taken for the answer.
        EXPECT_THAT(settled(bench).repetition_rate(0.7 * expected, 1.5 * expected), within_a_percent_of(expected))
            << mode;
    }
}

constexpr int POKEY_CLOCK = 1789790;
// Registers to write; the next line has those to read. The same offset can mean different things,
// as 8 is AUDCTL when written and ALLPOT when read.
constexpr int AUDCTL = 8, STIMER = 9, SKRES = 10, POTGO = 11, SEROUT = 13, IRQEN = 14, SKCTL = 15;
constexpr int ALLPOT = 8, KBCODE = 9, RANDOM = 10, IRQST = 14, SKSTAT = 15;

// Gathers each interrupt's sources and time for all tests that use the interface below, so a test
// that checks it must clear it first.
std::vector<std::pair<int, double>> pokey_interrupts;
constexpr PokeyInterface pokey = {
    .clock = POKEY_CLOCK,
    .chips = {{
        .mixing_level = 100,
        .pot_read = {constant_r<100>, constant_r<240>},
        .interrupt = [](u8 sources) { pokey_interrupts.emplace_back(sources, timer_get_time()); },
    }},
};

TEST_P(ToneChip, PokeyDividersAndPolynomials) {
    // low and high go to the frequency registers of the channel's pair, and clocks_per_repeat is
    // the expected wave. The first case counts 31 + 1 ticks of 28 clocks for each half: 1792
    // clocks, about 999 Hz. The third joins two channels into a 16-bit count at the full clock.
    struct Case {
        int audctl, channel, audc, low, high;
        double clocks_per_repeat;
    };
    for (const Case& each : {
             Case{0x00, 0, 0xA8, 31, 0, 2 * 32 * 28},
             Case{0x01, 3, 0xA8, 0, 9, 2 * 10 * 114},
             Case{0x50, 1, 0xA8, 0x34, 0x12, 2 * (0x1234 + 7)},
             Case{0x08, 3, 0xA8, 0x10, 0x01, 2 * 0x111 * 28},
             Case{0x00, 2, 0xC8, 15, 0, 15 * 16 * 28},
         }) {
        SoundBench bench(rate, pokey);
        // Frequency registers are two apart, so channels 0 and 1 start at register 0, channels 2
        // and 3 at register 4.
        const int pair = each.channel / 2 * 4;
        program(pokey1_w,
                {{AUDCTL, each.audctl}, {pair, each.low}, {pair + 2, each.high}, {2 * each.channel + 1, each.audc}});
        const Track track = settled(bench);
        const double expected = POKEY_CLOCK / each.clocks_per_repeat;
        EXPECT_THAT(each.audc == 0xA8 ? track.pitch() : track.repetition_rate(0.7 * expected, 1.5 * expected),
                    within_a_percent_of(expected));
        EXPECT_EQ(track.swing(), 8 * 744);
    }

    SoundBench bench(rate, pokey);
    pokey1_w(1, 0x1A);
    // Bit 4 of 0x1A makes the channel hold its volume as a level: 10 x 744 / 2 = 3720.
    EXPECT_THAT(settled(bench).samples, Each(3720));

    // The high-pass filter cuts channel 1 short at every edge of a silent channel 3.
    program(pokey1_w, {{0, 99}, {1, 0xA8}, {4, 6}});
    const double unfiltered = settled(bench).mean();
    pokey1_w(AUDCTL, 0x04);
    // Channel 3 counts 7 ticks against the 100 of channel 1, so only short pulses are left and the
    // mean collapses.
    EXPECT_LT(settled(bench).mean(), unfiltered / 5);
}

TEST(Pokey, TimersAndSerialPortInterruptOnTime) {
    SoundBench bench(0, pokey);
    pokey_interrupts.clear();
    program(pokey1_w, {{0, 31}, {2, 200}, {IRQEN, 0x39}, {STIMER, 0}, {SEROUT, 0}});
    pokey1_serin_ready(1000);
    // Stops between the end of the serial output at 2 ms and the fourth timer period at about
    // 2.0025 ms, so exactly three periods are seen. The second timer, at 201 x 28 clocks or 3.1
    // ms, has not fired.
    bench.run_for(2.001e-3);

    const auto at = [](int source, double time) { return testing::Pair(source, testing::DoubleNear(time, 1e-9)); };
    const double period = 896.0 / POKEY_CLOCK;
    EXPECT_THAT(pokey_interrupts, ElementsAre(at(0x10, 200e-6), at(0x01, period), at(0x20, 1000.0 / POKEY_CLOCK),
                                              at(0x01, 2 * period), at(0x01, 3 * period), at(0x08, 2e-3)));
    // A pending source reads as a 0 bit, so the four sources of 0x39 give 0xC6. Disabling a source
    // below also takes back its request, leaving just timer 1.
    EXPECT_EQ(pokey1_r(IRQST), 0xC6);
    pokey1_w(IRQEN, 0x01);
    EXPECT_EQ(pokey1_r(IRQST), 0xFE);
}

TEST(Pokey, PotsKeyboardAndRandomNumbers) {
    SoundBench bench(0, pokey);
    pokey1_w(POTGO, 0);
    bench.run_for(6.39e-3);
    EXPECT_EQ(pokey1_r(0), 99);
    // A set bit means that the pot is still counting. Bit 0 drops within the next 0.02 ms, when
    // the first pot reaches its 100.
    EXPECT_EQ(pokey1_r(ALLPOT), 0xFF);
    bench.run_for(0.02e-3);
    EXPECT_EQ(pokey1_r(ALLPOT), 0xFE);
    bench.run_for(0.01);
    EXPECT_EQ(pokey1_r(0), 100);
    // The second pot would read 240, but the count ends at 228.
    EXPECT_EQ(pokey1_r(1), 228);

    pokey1_w(IRQEN, 0x40);
    pokey1_kbcode_w(0x7F, true);
    EXPECT_EQ(pokey1_r(SKSTAT), 0xF3);
    pokey1_kbcode_w(0x21, true);
    EXPECT_EQ(pokey1_r(KBCODE), 0x21);
    // The first key's interrupt is still pending, so the second key also clears bit 5. Bit 3 is
    // back because 0x21 lacks the 0x40 of the first code. SKRES restores bit 5 and leaves bit 2
    // low while the key is down.
    EXPECT_EQ(pokey1_r(SKSTAT), 0xDB);
    pokey1_w(SKRES, 0);
    EXPECT_EQ(quad_pokey_r(0x27), 0xFB);

    // Out of reset, the 9-bit and the 17-bit counter each run through their first values.
    using Bytes = std::array<int, 4>;
    for (const auto& [audctl, bytes] : {std::pair{0x80, Bytes{0x80, 0x40, 0xA0, 0x50}}, {0, {0, 0x80, 0x40, 0x20}}}) {
        // Writing 0 to SKCTL holds the chip in reset, which restarts the counters for the second
        // pass as well and withdraws the pending keyboard interrupt.
        program(pokey1_w, {{AUDCTL, audctl}, {SKCTL, 0}});
        EXPECT_EQ(pokey1_r(IRQST), 0xFF);
        EXPECT_EQ(pokey1_r(RANDOM), 0xFF);
        pokey1_w(SKCTL, 3);
        for (const int expected : bytes) {
            bench.run_for(1.0 / POKEY_CLOCK);
            // RANDOM gives the counter's bits inverted, and the list holds them upright. It moves
            // on once each clock.
            EXPECT_EQ(pokey1_r(RANDOM), expected ^ 0xFF);
        }
    }
}

TEST(Pokey, TheFourthChipHasItsOwnHandlers) {
    static constexpr PokeyInterface four = {POKEY_CLOCK, {{}, {}, {}, {}}};
    SoundBench bench(0, four);
    pokey4_w(IRQEN, 0xA0);
    // The keyboard is not among the sources enabled by 0xA0, so this key must show in KBCODE but
    // not in IRQST.
    pokey4_kbcode_w(0x21, true);
    pokey4_break_w(true);
    pokey4_serin_ready(POKEY_CLOCK / 1000);
    EXPECT_EQ(pokey4_r(KBCODE), 0x21);
    EXPECT_EQ(pokey4_r(IRQST), 0x7F) << "the break key's interrupt";
    bench.run_for(0.002);
    EXPECT_EQ(pokey4_r(IRQST), 0x5F) << "and the serial byte's";
    EXPECT_EQ(pokey1_r(KBCODE), 0x09);
    EXPECT_EQ(pokey1_r(IRQST), 0xFF);
}

constexpr NesInterface apu = {.chips = {{.mixing_level = 100}}};

TEST_P(ToneChip, NesSquares) {
    SoundBench bench(rate, apu);
    // The channel is enabled before register 7 is written, because that write starts the note and
    // loads its length.
    program(NESPSG_0_w, {{0x15, 0x02}, {4, 0xBF}, {6, 253}, {7, 0}});
    const Track loudest = settled(bench);
    EXPECT_THAT(loudest.pitch(), within_a_percent_of(NTSC / 16.0 / 254));
    NESPSG_0_w(4, 0xB5);
    EXPECT_THAT(settled(bench).level(), within_a_percent_of(loudest.level() / 3));

    // The envelope takes fifteen steps of (volume + 1) / 240 seconds, less the first, which comes at once.
    program(NESPSG_0_w, {{4, 0x87}, {7, 0x08}});
    // 0x87 selects the envelope with a volume field of 7, so a step takes 8 / 240 seconds and the
    // whole fade about 0.48.
    EXPECT_NEAR(bench.listen(1).sounding_time(200), 14.5 * 8 / 240, 0.02);

    // A sweep that adds half the period every 8 / 120 seconds.
    program(NESPSG_0_w, {{4, 0xBF}, {6, 200}, {7, 0}, {5, 0xF1}});
    const Track swept = bench.listen(0.2);
    // The period goes from 200 to 300 at once and to 450 after 67 ms; the divider adds one to
    // each. The next step comes at 133 ms, so each window lies between two steps.
    EXPECT_THAT(swept.part(0.01, 0.05).pitch(), within_a_percent_of(NTSC / 16.0 / 301));
    EXPECT_THAT(swept.part(0.08, 0.05).pitch(), within_a_percent_of(NTSC / 16.0 / 451));
}

TEST(Sid, NamesOneChipSidAndTwoSid0AndSid1) {
    static constexpr Sid6581Interface one = {.chips = {{.mixing_level = 50}}, .clock = 1'000'000};
    static constexpr Sid6581Interface two = {.chips = {{.mixing_level = 50}, {.mixing_level = 50}}, .clock = 1'000'000};
    {
        const SoundBench bench(44100, one);
        EXPECT_STREQ(mixer_get_name(0), "SID");
    }
    const SoundBench bench(44100, two);
    EXPECT_STREQ(mixer_get_name(0), "SID0");
    EXPECT_STREQ(mixer_get_name(1), "SID1");
}

TEST(Sid, ASustainLevelRaisedWhileSustainingHoldsTheLevelWhenTheRatesChangeAgain) {
    static constexpr Sid6581Interface sid = {.chips = {{.mixing_level = 50}}, .clock = 1'000'000};
    SoundBench bench(44100, sid);
    // Voice 3 attacks and decays at once to its sustain level, 8 x 17.
    for (const auto& [reg, value] : {std::pair{0x0F, 0x10}, {0x13, 0x00}, {0x14, 0x80}, {0x18, 0x0F}, {0x12, 0x11}})
        sid6581_write(0, reg, value);
    bench.listen(0.1);
    // Register 0x1C reads back the envelope of voice 3. The gate is the last write of the setup,
    // so the rates are in place when the attack starts.
    EXPECT_EQ(sid6581_read(0, 0x1C), 136);
    sid6581_write(0, 0x14, 0xF0); // a higher sustain leaves the level where it is
    bench.listen(0.05);
    EXPECT_EQ(sid6581_read(0, 0x1C), 136);
    sid6581_write(0, 0x14, 0xF1); // and so does a new release rate with it
    bench.listen(0.2);
    EXPECT_EQ(sid6581_read(0, 0x1C), 136);
}

TEST(Nes, MixesItsExtensionAndTheChannelsThatAreOn) {
    static std::string calls;
    constexpr ApuExtension steady = {[] { calls += "init "; }, [] { calls += "shutdown"; }, [] { calls += "reset "; },
                                     [] { return 1024; }};
    // The extension's 1024 comes out as 2048. The first sample is filtered against a silent
    // predecessor: (0 + 2048) / 2 = 1024, or (0 + 3 x 2048) / 4 = 1536. The second must be 2048,
    // so the filter looks at the previous input and not at its own result.
    for (const auto& [filter, first] :
         {std::pair{ApuFilter::none, 2048}, {ApuFilter::average, 1024}, {ApuFilter::weighted, 1536}}) {
        SoundBench bench(0, apu);
        apu_setext(0, steady);
        apu_setfilter(0, filter);
        std::array<s16, 2> samples;
        apu_process(0, samples);
        EXPECT_THAT(samples, ElementsAre(first, 2048));
        std::array<u8, 1> bytes;
        apu_process_8(0, bytes);
        // The high byte of 2048 is 8, and unsigned samples are centred on 0x80.
        EXPECT_THAT(bytes, ElementsAre(0x88));
    }

    calls.clear();
    {
        SoundBench bench(22050, apu);
        apu_setext(0, steady);
        program(NESPSG_0_w, {{0x15, 0x02}, {4, 0xBF}, {6, 253}, {7, 0}});
        // The square is programmed and enabled, but with its channel switched off the extension's
        // steady level is all that remains.
        apu_setchan(0, APU_SQUARE_1, false);
        EXPECT_THAT(settled(bench).samples, Each(2048));
        apu_reset(0);
        EXPECT_EQ(NESPSG_0_r(0x15), 0);
    }
    // Checked after the block, because the shutdown comes when the bench is destroyed.
    EXPECT_EQ(calls, "init reset shutdown");
}

TEST_P(ToneChip, NesTriangleNoiseAndLengthCounters) {
    SoundBench bench(rate, apu);
    program(NESPSG_0_w, {{0x15, 0x04}, {8, 0xFF}, {0x0A, 253}, {0x0B, 0}});
    EXPECT_THAT(settled(bench).pitch(), within_a_percent_of(NTSC / 32.0 / 254));
    program(NESPSG_0_w, {{8, 48}, {0x0B, 0x08}});
    const Track note = bench.listen(0.5); // the linear counter ends it after 48 / 240 seconds
    // The last 12 ms before the end at 0.2 seconds still sound at full pitch, and nothing is left
    // from 0.201 on.
    EXPECT_THAT(note.part(0.188, 0.012).pitch(), within_a_percent_of(NTSC / 32.0 / 254));
    EXPECT_EQ(note.part(0.201).pitch(), 0);

    // The short noise sequence has 93 steps; length 10 is thirty frames.
    program(NESPSG_0_w, {{0x15, 0x08}, {0x0C, 0x1F}, {0x0E, 0x86}, {0x0F, 10 << 3}});
    // Bit 7 of 0x86 selects the short sequence, which then repeats about 150 times a second. The
    // 0.49 seconds listened to end just before thirty frames, or 0.5 seconds, and the 0.03 that
    // follow go past it.
    EXPECT_THAT(bench.listen(0.49).repetition_rate(100, 250), within_a_percent_of(NTSC / 128.0 / 93));
    EXPECT_EQ(NESPSG_0_r(0x15), 0x08);
    bench.run_for(0.03);
    EXPECT_EQ(NESPSG_0_r(0x15), 0);
}

} // namespace
