// The chips that play data: speech, ADPCM and PCM.
#include "base/bits.h"
#include "base/spans.h"
#include "chips/io/psx_dma.h"
#include "chips/sound/nes_apu.h"
#include "chips/sound/okim6295.h"
#include "chips/sound/psx_spu.h"
#include "chips/sound/qsound.h"
#include "chips/sound/tms5110.h"
#include "chips/sound/tms5220.h"
#include "chips/sound/wave.h"
#include "core/scripted_cpu.h"
#include "core/state.h"
#include "media/cassette.h"
#include "media/startup.h"
#include "sound/mixer.h"
#include "support/damaged_state.h"
#include "support/scratch.h"
#include "support/sound_bench.h"
#include "support/wav_file.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <deque>

using testing::ElementsAre;

namespace {

// The parameter is the output rate. Pitches and durations are expected in hertz and seconds, so
// the same figures must hold at both rates.
class SampledChip : public testing::TestWithParam<int> {
protected:
    const int rate = GetParam();
};
INSTANTIATE_TEST_SUITE_P(AtRate, SampledChip, testing::Values(22050, 44100));

/// Speech data as the chips read it.
struct SpeechBits {
    // The front is the bit that is read next. The chips' callbacks can't capture, so they share
    // the one global `speech`, and each test has to reset it before use.
    std::deque<bool> queue;

    // Queues the highest bit first: 12 in 4 bits goes in as 1, 1, 0, 0.
    void put(int value, int width) {
        while (width-- > 0) queue.push_back(value >> width & 1);
    }

    // When the queue runs dry, the missing low bits are zeros: with only 1, 0 left, taking 4 bits
    // gives 8.
    int take(int width) {
        int value = 0;
        for (; width > 0 && !queue.empty(); --width, queue.pop_front()) value = value << 1 | queue.front();
        return value << width;
    }

    /// The FIFO takes bits from the low end of each byte.
    u8 take_byte() {
        u8 byte = 0;
        // The first bit taken lands in bit 0. An utterance of pitch 28 in 6 bits begins 1100 0
        // 011, which makes the byte 0xC3.
        for (int i = 0; i < 8; ++i) byte |= take(1) << i;
        return byte;
    }

    /// A steady vowel with every coefficient in the middle of its range, and a stop code.
    void put_utterance(int frames, int pitch, int pitch_width) {
        // Only the first frame carries coefficients. The later ones set the repeat bit and leave
        // them out, so with a 6-bit pitch the first takes 50 bits and the others 11 each.
        for (int frame = 0; frame < frames; ++frame) {
            put(12, 4);
            put(frame > 0, 1);
            put(pitch, pitch_width);
            if (frame == 0)
                for (const int width : {5, 5, 4, 4, 4, 4, 4, 3, 3, 3}) put(1 << (width - 1), width);
        }
        // An energy of 15 is the stop code and has no further fields.
        put(15, 4);
    }
} speech;

constexpr int SPEECH_CLOCK = 680000;
// 8500 samples a second and 200 samples a frame, or about 23.5 ms.
constexpr double SPEECH_RATE = SPEECH_CLOCK / 80.0, SPEECH_FRAME = 200 / SPEECH_RATE;
constexpr u8 TALKING = 0x80, BUFFER_LOW = 0x40, BUFFER_EMPTY = 0x20;

// Records the address nibbles in the order in which the chip hands them over.
std::vector<int> nibbles_loaded;
constexpr Tms5220Interface tms5220 = {
    .clock = SPEECH_CLOCK,
    .mixing_level = 100,
    .read = [](int count) { return speech.take(count); },
    .load_address = [](int nibble) { nibbles_loaded.push_back(nibble); },
};

TEST_P(SampledChip, Tms5220SpeaksFromItsFifo) {
    SoundBench bench(rate, tms5220);
    speech = {};
    speech.put_utterance(20, 28, 6);
    tms5220_data_w(0, 0x60);
    // Eight bytes leave the FIFO low and the chip silent; the ninth lifts it over the mark and
    // starts the speech.
    for (int i = 0; i < 8; ++i) tms5220_data_w(0, speech.take_byte());
    EXPECT_EQ(tms5220_status_r(0), BUFFER_LOW);
    tms5220_data_w(0, speech.take_byte());
    EXPECT_EQ(tms5220_status_r(0), TALKING);

    // Tops up the FIFO every 5 ms for 0.6 s. The utterance is 263 bits, or 33 bytes, the last one
    // padded with zeros.
    const Track track = bench.listen_to(120, 0.005, [](int) {
        while (!speech.queue.empty() && tms5220_ready_r()) tms5220_data_w(0, speech.take_byte());
    });
    // Pitch code 28 stands for a period of 43 samples, so the voice repeats 8500 / 43 = 197.7
    // times a second. The tolerance is about one percent.
    EXPECT_NEAR(track.part(0.05, 0.3).repetition_rate(130, 300), SPEECH_RATE / 43, 1.9);
    EXPECT_NEAR(track.sounding_time(), 21 * SPEECH_FRAME, 0.005); // with one in which it fades
    EXPECT_TRUE(tms5220_int_r());
    // Reading the status also withdraws the interrupt, so the line must be checked before this
    // read and again after it.
    EXPECT_EQ(tms5220_status_r(0), BUFFER_LOW | BUFFER_EMPTY);
    EXPECT_FALSE(tms5220_int_r());
}

TEST(Tms5220, AFullFifoSaysWhenItHasRoomAndAnEmptyOneEndsTheSpeech) {
    SoundBench bench(22050, tms5220);
    speech = {};
    speech.put_utterance(40, 0, 6);
    tms5220_data_w(0, 0x60);
    // 15 of the utterance's 61 bytes go in and no more follow, so the chip runs dry long before
    // the stop code.
    for (int i = 0; i < 15; ++i) tms5220_data_w(0, speech.take_byte());
    EXPECT_FALSE(tms5220_ready_r());
    bench.run_for(tms5220_time_to_ready());
    EXPECT_TRUE(tms5220_ready_r());
    EXPECT_GT(bench.listen(0.5).level(), 0);
    // BUFFER_LOW is masked out; what counts is that the FIFO is empty and the talking has stopped.
    EXPECT_EQ(tms5220_status_r(0) & (TALKING | BUFFER_EMPTY), BUFFER_EMPTY);
}

TEST(Tms5220, ReadsAndSpeaksItsRom) {
    SoundBench bench(22050, tms5220);
    speech = {};
    speech.put(1, 1); // taken by the dummy read
    // 0x5A reads the same from either end, so this value doesn't depend on the order of the bits.
    speech.put(0x5A, 8);
    speech.put_utterance(10, 10, 6);
    // The first two commands each pass their low nibble on as part of an address, and the third
    // reads a byte. The next status read returns that byte in place of the flags.
    for (const u8 command : {0x43, 0x4C, 0x10}) tms5220_data_w(0, command);
    EXPECT_THAT(nibbles_loaded, ElementsAre(3, 12));
    EXPECT_EQ(tms5220_status_r(0), 0x5A);

    tms5220_data_w(0, 0x50);
    // Ten frames last 235 ms, so the chip is still talking after these 0.2 s and has finished 0.1
    // s later, fading included.
    EXPECT_NEAR(bench.listen(0.2).part(0.05).repetition_rate(250, 500), SPEECH_RATE / 25, 3.4);
    EXPECT_TRUE(tms5220_status_r(0) & TALKING);
    bench.run_for(0.1);
    EXPECT_FALSE(tms5220_status_r(0) & TALKING);
}

TEST_P(SampledChip, Tms5110SpeaksOnTheStrobesFallingEdge) {
    static constexpr Tms5110Interface tms5110 = {SPEECH_CLOCK, 100, [] { return speech.take(1) != 0; }};
    SoundBench bench(rate, tms5110);
    speech = {};
    speech.put(1, 1); // taken by the dummy read
    speech.put_utterance(20, 14, 5);
    tms5110_CTL_w(0, 0x0A);
    // Raising the strobe must not start anything yet, hence the silence expected before it falls.
    tms5110_PDC_w(0, 1);
    EXPECT_EQ(bench.listen(0.1).swing(), 0);
    tms5110_PDC_w(0, 0);
    // 20 frames and the fade last 494 ms: the chip talks at 0.4 s and is done at 0.5 s.
    EXPECT_NEAR(bench.listen(0.4).part(0.05).repetition_rate(130, 300), SPEECH_RATE / 43, 1.9);
    EXPECT_EQ(tms5110_status_r(0), 1);
    bench.run_for(0.1);
    EXPECT_EQ(tms5110_status_r(0), 0);
    // All bits up to the stop code were read. Reads beyond it wouldn't show here, as `take` gives
    // zeros from an empty queue.
    EXPECT_TRUE(speech.queue.empty());
}

/// Dialogic ADPCM, as its application note describes the encoder.
std::vector<u8> encode_adpcm(const std::vector<s16>& wave) {
    // Two samples share a byte, so the wave must have an even length.
    std::vector<u8> bytes(wave.size() / 2);
    int estimate = 0, index = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        // Steps grow by a tenth for each index, from 16 at index 0 to 1552 at index 48.
        const int step = static_cast<int>(16 * std::pow(1.1, index));
        // `change` repeats the decoder's arithmetic, including the eighth of a step that it always
        // adds, so that the estimate stays equal to what the chip will reach. With a step of 16
        // and a difference of 21, the parts 16 and 4 fit, the code is 5 and the estimate moves by
        // 2 + 16 + 4 = 22.
        int code = 0, change = step / 8;
        for (int weight = 4, rest = std::abs(wave[i] - estimate); weight > 0; weight /= 2) {
            const int part = step * weight / 4;
            if (rest < part) continue;
            code |= weight;
            rest -= part;
            change += part;
        }
        const bool falls = wave[i] < estimate;
        estimate += falls ? -change : change;
        // Codes 0 to 3 lower the index by 1; codes 4 to 7 raise it by 2, 4, 6 and 8.
        index = std::clamp(index + (code < 4 ? -1 : 2 * (code - 3)), 0, 48);
        // The first sample of a pair goes into the high nibble, with the sign in the nibble's top
        // bit.
        bytes[i / 2] |= (falls << 3 | code) << (i % 2 ? 0 : 4);
    }
    return bytes;
}

constexpr int OKI_RATE = 6061;
constexpr Okim6295Interface oki = {.chips = {{OKI_RATE, REGION_SOUND1, 100}}};

/// Phrase 1 is 512 samples of a sine, phrase 2 runs off the end and phrase 3 starts beyond it.
void make_phrase_rom(MachineDescription&) {
    const auto rom = new_memory_region(REGION_SOUND1, 0x200);
    // An entry has 8 bytes: a 3-byte start, a 3-byte end that is itself played, and 2 unused.
    // Phrase 1 is 0x100 to 0x1FF, phrase 2 is 0x180 to 0x30000 and phrase 3 starts at 0x200, just
    // past the region. Copying to offset 8 leaves entry 0 as it was.
    const u8 table[] = {0, 1, 0, 0, 1, 0xFF, 0, 0, 0, 1, 0x80, 3, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0};
    copy_bytes(rom.subspan(8), table);
    copy_bytes(rom.subspan(0x100), encode_adpcm(sine_wave(20, 1000, 512)));
}

// A command takes two bytes: the phrase with the top bit set, then a mask of voices in the high
// nibble and the attenuation in the low one.
void play_phrase(int phrase, u8 voices_and_attenuation) {
    OKIM6295_data_0_w(0, static_cast<u8>(0x80 | phrase));
    OKIM6295_data_0_w(0, voices_and_attenuation);
}

TEST_P(SampledChip, Okim6295PlaysPhrases) {
    SoundBench bench(rate, oki, make_phrase_rom);
    play_phrase(1, 0x20);
    // The low nibble has a bit for each playing voice, and the high nibble reads as ones.
    EXPECT_EQ(OKIM6295_status_0_r(0), 0xF2);
    const Track track = bench.listen(0.2);
    EXPECT_NEAR(track.part(0.01, 0.07).pitch(), OKI_RATE / 20.0, 3);
    // The samples are scaled by 16 on output, so the amplitude of 1000 becomes 16000; its
    // effective value is that over the square root of 2.
    EXPECT_NEAR(track.part(0.01, 0.07).level(), 16000 / M_SQRT2, 300);
    EXPECT_NEAR(track.sounding_time(), 512.0 / OKI_RATE, 0.0005);
    EXPECT_EQ(OKIM6295_status_0_r(0), 0xF0);

    // Attenuation 2 halves the amplitude.
    play_phrase(1, 0x82);
    EXPECT_NEAR(bench.listen(0.05).part(0.01).level(), 8000 / M_SQRT2, 150);
    // Without the top bit the byte stops voices, whose mask starts at bit 3 here, so 0x40 stops
    // the voice that 0x80 started.
    OKIM6295_data_0_w(0, 0x40);
    EXPECT_EQ(OKIM6295_status_0_r(0), 0xF0);
}

TEST(Okim6295, TheThirdChipIsReachedOnEitherHalfOfAWord) {
    static constexpr Okim6295Interface three = {
        .chips = {{OKI_RATE, REGION_SOUND1, 100}, {OKI_RATE, REGION_SOUND1, 100}, {OKI_RATE, REGION_SOUND1, 100}}};
    SoundBench bench(22050, three, make_phrase_rom);
    // The last argument marks the bits that are not written: 0x00FF lets only the high byte
    // through.
    OKIM6295_data_2_msb_w(0, 0x8100, 0x00FF);
    OKIM6295_data_2_lsb_w(0, 0x0010, 0x00FF); // the low byte is not written
    OKIM6295_data_2_lsb_w(0, 0x0020, 0xFF00);
    // Had the masked write been taken, it would have started the first voice and this would read
    // 0xF1.
    EXPECT_EQ(OKIM6295_status_2_r(0), 0xF2);
    EXPECT_EQ(OKIM6295_status_2_lsb_r(0, 0), 0xF2);
    EXPECT_EQ(OKIM6295_status_2_msb_r(0, 0), 0xF200);
    EXPECT_EQ(OKIM6295_status_0_r(0), 0xF0);
    EXPECT_EQ(OKIM6295_status_1_r(0), 0xF0);
    OKIM6295_data_1_w(0, 0x81);
    OKIM6295_data_1_w(0, 0x10);
    EXPECT_EQ(OKIM6295_status_1_r(0), 0xF1);
}

TEST(Okim6295, StaysWithinItsRegionAndResumesFromAState) {
    SoundBench bench(22050, oki, make_phrase_rom);
    // None of these may start a voice: entry 0 was never filled in, phrase 3 starts at the
    // region's end, and entry 0x7F would lie at 0x3F8, outside it.
    for (const int phrase : {0, 3, 0x7F}) play_phrase(phrase, 0x10);
    EXPECT_EQ(OKIM6295_status_0_r(0), 0xF0);
    play_phrase(2, 0x10);
    // Cut off at the region's end, phrase 2 has 0x80 bytes left, which are 256 samples.
    EXPECT_NEAR(bench.listen(0.2).sounding_time(), 256.0 / OKI_RATE, 0.0005);

    play_phrase(1, 0x10);
    // Two frames in, the phrase of 84 ms is still playing, so the state holds a voice in
    // mid-phrase.
    bench.run_for(2.0 / 60);
    const auto state = state_save_capture();
    const Track first = bench.listen(0.1);
    ASSERT_TRUE(state_save_restore(state));
    // Guards the comparison below, which two silent tracks would pass.
    EXPECT_GT(first.level(), 1000);
    EXPECT_EQ(bench.listen(0.1).part(0.001).samples, first.part(0.001).samples);

    // Whatever a file puts into the voices, they stay within their tables and the region.
    for (u32 seed = 0; seed < 20; ++seed) {
        auto damaged = without_check(state);
        copy_bytes(std::span(damaged).last(100), random_bytes(100, seed));
        ASSERT_TRUE(state_save_restore(damaged));
        bench.run_for(0.05);
    }
}

TEST(Adpcm, PlainVoicesFollowTheChipsVoices) {
    static constexpr AdpcmInterface voices = {.frequency = 8000, .region = REGION_SOUND1, .mixing_levels = {100}};
    static constexpr CustomSoundInterface custom = {
        .start = [](const SoundSlot& slot) { return ADPCM_sh_start(slot, voices); },
        .stop = ADPCM_sh_stop,
    };
    SoundBench bench(22050, oki, [](MachineDescription& machine) {
        make_phrase_rom(machine);
        machine_add_sound(machine, "adpcm", custom);
    });
    // The length asked for is far more than the region holds. Only 512 samples remain from 0x100,
    // so the voice ends after 64 ms at 8000 Hz.
    ADPCM_play(0, 0x100, 100000);
    EXPECT_TRUE(ADPCM_playing(0));
    EXPECT_FALSE(ADPCM_playing(1));
    // The voices are separate from those of the chip that shares the region.
    EXPECT_EQ(OKIM6295_status_0_r(0), 0xF0);
    EXPECT_NEAR(bench.listen(0.1).part(0.01, 0.05).pitch(), 400, 4);
    EXPECT_FALSE(ADPCM_playing(0));
}

TEST(QSound, TakesNoMixerChannelWithTheSoundOff) {
    static constexpr QSoundInterface qsound = {4000000, REGION_SOUND1, 100, 100};
    SoundBench bench(0, qsound);
    EXPECT_EQ(mixer_get_name(0), nullptr);
    qsound_data_h_w(0, 0x12);
    qsound_data_l_w(0, 0x34);
    qsound_cmd_w(0, 0x00);
    EXPECT_EQ(qsound_status_r(0), 0x80);
}

TEST_P(SampledChip, QSound) {
    static constexpr QSoundInterface qsound = {4000000, REGION_SOUND1, 100, 100};
    SoundBench bench(rate, qsound, [](MachineDescription& machine) {
        in_stereo(machine);
        // The bytes are signed samples, 64 to a period, placed 0x40 into the second 64 KiB bank.
        std::ranges::copy(sine_wave(64, 100, 64), &new_memory_region(REGION_SOUND1, 0x10100)[0x10040]);
    });
    const auto set = [](std::initializer_list<std::pair<u8, u16>> registers) {
        for (const auto& [number, value] : registers) {
            // Both halves of the value have to be in place before the command write, which carries
            // them to the register.
            qsound_data_h_w(0, high_byte(value));
            qsound_data_l_w(0, low_byte(value));
            qsound_cmd_w(0, number);
        }
    };
    set({{0x78, 1}, {1, 0x40}, {2, 0x1000}, {4, 64}, {5, 0x80}, {0x80, 0x10}, {6, 0x1000}});
    const Track left = bench.listen(0.3);
    EXPECT_NEAR(left.pitch(), 4e6 / 166 / 64, 3.7);
    // The volume 0x1000 scales the peak of 100 to 6400. Pitch 0x1000 steps one sample at a time,
    // hence the 376.5 Hz above.
    EXPECT_EQ(left.highest(), 100 * 0x1000 / 64);
    EXPECT_EQ(bench.right_side().swing(), 0);

    // Too loud a channel clips; if it wrapped around, it would cross its mean more often.
    set({{6, 0xFFFF}, {0x80, 0x20}});
    EXPECT_NEAR(bench.listen(0.3).pitch(), 4e6 / 166 / 64, 3.7);
    // The peak would be over 100000 at this volume, so both ends of the 16-bit range are reached.
    EXPECT_EQ(bench.right_side().swing(), 65535);

    set({{4, 0}});
    // Without a loop the voice stops at its end address, at most one period of 2.7 ms later.
    EXPECT_LT(bench.listen(0.1).sounding_time(), 0.003);
}

TEST(QSound, StepsAtThePitchOfItsSinglePrecisionRatio) {
    static constexpr QSoundInterface qsound = {4000000, REGION_SOUND1, 100, 100};
    constexpr int STEP_AT = 10000; // silence up to this sample
    SoundBench bench(22050, qsound, [](MachineDescription& machine) {
        in_stereo(machine);
        std::fill_n(&new_memory_region(REGION_SOUND1, 0x10000)[STEP_AT], 0x10000 - STEP_AT, 0x40);
    });
    for (const auto& [number, value] : std::initializer_list<std::pair<u8, u16>>{
             {0x78, 0}, {1, 0}, {2, 530}, {4, 0}, {5, 0xFFFF}, {0x80, 0x10}, {6, 0x1000}}) {
        qsound_data_h_w(0, high_byte(value));
        qsound_data_l_w(0, low_byte(value));
        qsound_cmd_w(0, number);
    }
    // The ratio 16 x 4 MHz / 166 / 22,050 Hz times 530 rounds to 9267.0 in single precision, a step of 9267 in 16.16;
    // in double precision it is 9266.99997, which truncates to 9266 and puts the step 8 samples later.
    constexpr double pitch = 9267;
    const Track left = bench.listen(3.5);
    const auto heard = std::ranges::find_if(left.samples, [](s16 sample) { return sample != 0; });
    // Without a step in the track, the distance below would mean nothing.
    ASSERT_NE(heard, left.samples.end());
    // The step is due at sample 70720, within the 77175 samples of 3.5 s. The tolerance of 2 is
    // narrow enough to reject a result 8 samples late.
    EXPECT_NEAR(heard - left.samples.begin(), std::ceil(STEP_AT * 65536 / pitch), 2);
}

TEST_P(SampledChip, NesPlaysSamplesFromItsProcessorsMemory) {
    static constexpr NesInterface apu = {.chips = {{.mixing_level = 100}}};
    static constexpr ReadRange8 read_map[] = {{0x8000, 0xFFFF, HANDLER_ROM}};
    // Declared before the bench so that it outlives the machine that uses it.
    const ScriptedCore core;
    SoundBench bench(rate, apu, [](MachineDescription& machine) {
        machine_add_cpu(machine,
                        {.tag = "main", .cpu_type = ScriptedCore::type, .clock_hz = 10000, .read_map = read_map});
        const auto memory = new_memory_region(REGION_CPU1, 0x10000);
        // Bytes alternate between 0x00 and 0xFF, so the output rises for 8 bits and falls for 8, a
        // period of 16 bits.
        for (int address = 0x8001; address < 0x10000; address += 2) memory[address] = 0xFF;
    });

    // 1025 bytes from 0xFFC0, which go on at 0x8000, at 254 cycles a bit.
    const auto play = [](u8 control) {
        // The address is 0xC000 + 0xFF * 64 = 0xFFC0 and the length 64 * 16 + 1 = 1025 bytes. 64
        // is also the level the output starts from.
        for (const auto& [number, value] : {std::pair<u8, u8>{0x10, control}, {0x11, 64}, {0x12, 0xFF}, {0x13, 64}})
            NESPSG_0_w(number, value);
        NESPSG_0_w(0x15, 0x10);
    };
    constexpr double BIT_RATE = 1789772.7 / 254;
    play(0x85);
    // Stops listening 20 ms before the sample's end, so the status still shows it playing.
    EXPECT_NEAR(bench.listen(1025 * 8 / BIT_RATE - 0.02).part(0.1).pitch(), BIT_RATE / 16, 1);
    EXPECT_EQ(NESPSG_0_r(0x15), 0x10);
    bench.run_for(0.05);
    // At its end the playing bit is gone and the interrupt, enabled by the top bit of the control
    // value, is raised.
    EXPECT_EQ(NESPSG_0_r(0x15), 0x80);

    // Bit 0x40 makes the sample loop. It lasts 1.16 s, so a pitch heard after 1.5 s comes from a
    // repetition, and no interrupt is raised.
    play(0xC5);
    EXPECT_NEAR(bench.listen(2).part(1.5).pitch(), BIT_RATE / 16, 1);
    EXPECT_EQ(NESPSG_0_r(0x15), 0x10);
}

TEST_P(SampledChip, ATapeIsHeardOnlyWhileItPlays) {
    const ScratchFolder folder;
    // 40 samples to a period at 48000 Hz make 1200 Hz, and the tape lasts two seconds, longer than
    // all the listening below.
    write_file("tone.wav", wav_file(sine_wave(40, 20000, 96000), 48000));
    SystemDriver system = {.name = "deck"};
    system.device_config_constructor = [](DeviceConfigBlock& config) { config.add(cassette_device_specify()); };
    SoundBench bench(rate, default_wave_interface, [&](MachineDescription&) { ASSERT_TRUE(devices_init(system, {})); });
    EXPECT_EQ(bench.listen(0.1).swing(), 0);

    ImageSlot& deck = cassette_slot();
    ASSERT_TRUE(image_load(deck, folder.path() + "/tone.wav"));
    const Track track = bench.listen(0.5);
    EXPECT_NEAR(track.pitch(), 1200, 12);
    // The tape is mixed in at a quarter of its amplitude.
    EXPECT_NEAR(track.level(), 20000 / M_SQRT2 / 4, 100);

    // Each state lacks one thing the sound needs: a playing tape, a running motor or an open
    // speaker.
    for (const CassetteState state :
         {CASSETTE_STOPPED, CASSETTE_PLAY | CASSETTE_MOTOR_DISABLED, CASSETTE_PLAY | CASSETTE_SPEAKER_MUTED}) {
        cassette_set_state(deck, state);
        EXPECT_EQ(bench.listen(0.1).part(0.001).swing(), 0) << state;
    }
    devices_exit();
}

TEST(PsxSpu, RegistersAndDma) {
    static constexpr PsxSpuInterface spu;
    SoundBench bench(22050, spu, [](MachineDescription&) { new_memory_region(REGION_CPU1, 2_MiB); });
    psx_spu_w(4 * 23 + 3, 0x12345678, 0);
    psx_spu_w(4 * 23 + 3, 0xABCDEF01, 0x0000FFFF);
    // A write of a single byte leaves this register alone, so 0x78 stays. Register 0x62 below does
    // take one.
    psx_spu_w(4 * 23 + 3, 0, 0xFFFFFF00);
    EXPECT_EQ(psx_spu_r(4 * 23 + 3, 0), 0xABCD5678u);
    psx_spu_w(0x62, 0x12345678, 0xFFFF00FF);
    EXPECT_EQ(psx_spu_r(0x62, 0), 0x5600u);
    psx_spu_w(0x69, 0xFFFF1234, 0);
    // Only the upper half of this register reads back.
    EXPECT_EQ(psx_spu_r(0x69, 0), 0xFFFF0000u);

    // The block passes the end of both memories.
    const auto ram = memory_region(REGION_CPU1);
    const auto block = random_bytes(64, 1);
    // The block's first 16 bytes lie at the very end of the memory and the rest at its start,
    // where the transfer has to wrap to.
    copy_bytes(ram.last(16), block);
    copy_bytes(ram, std::span(block).subspan(16));
    // Sizes are in words of 4 bytes, so 16 covers the 64-byte block.
    psx_dma_devices[4].write(2_MiB - 16, 16);
    psx_dma_devices[4].read(0x1000, 16);
    EXPECT_EQ(std::vector(&ram[0x1000], &ram[0x1040]), block);
    // No result is checked for these sizes; the calls have to return without leaving either
    // memory.
    psx_dma_devices[4].write(0, 0xFFFFFFFF);
    psx_dma_devices[4].read(0, 0xFFFFFFFF);
}

} // namespace
