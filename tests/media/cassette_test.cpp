// The tape deck, WAV files and synthesised tapes.
#include "base/bits.h"
#include "files/file.h"
#include "media/cassette.h"
#include "media/cassette_synthesis.h"
#include "support/bytes_read.h"
#include "support/media_bench.h"
#include "support/wav_file.h"
#include "support/zip_directory.h"
#include "video/bitmap.h"

#include <gmock/gmock.h>

#include <functional>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

/// Each byte is one second of its own level; 0xFF is an endless silence.
bool fill_steps(WaveWriter& wave, std::span<const u8> file) {
    for (const u8 byte : file) byte == 0xFF ? wave.silence(s64{1} << 40) : wave.level(byte << 8, 100);
    return !file.empty();
}

constexpr CassetteFormat STEP_FORMAT = cassette_legacy_format<100, fill_steps>("cas");
constexpr const CassetteFormat* FORMATS[] = {&wavfile_format, &STEP_FORMAT};

void one_deck(DeviceConfigBlock& config) { config.add(cassette_device_specify({.formats = FORMATS})); }

TEST(Cassette, ARecordedToneHasItsPitchInSox) {
    MediaBench bench(one_deck);
    ImageSlot& deck = cassette_slot();
    ASSERT_TRUE(image_load(deck, "./tape.wav"));
    EXPECT_TRUE(cassette_open(read_file("tape.wav"), wavfile_format)) << "a blank tape is a valid file";
    cassette_set_state(deck, CASSETTE_RECORD);
    for (int half = 0; half < 2400; ++half) {
        device_output(deck, half % 2 ? -32768 : 32767);
        bench.machine.run_for(1.0 / 2400);
    }
    image_unload(deck);

    ASSERT_EQ(shell("sox tape.wav -t raw -e signed -b 8 -r 48000 -D tape.raw vol 0.5").exit_code, 0);
    const std::vector<u8> sound = read_file("tape.raw");
    int falls = 0;
    for (std::size_t i = 1; i < sound.size(); ++i) falls += bit(sound[i], 7) && !bit(sound[i - 1], 7);
    EXPECT_NEAR(sound.size(), 48000, 2);
    EXPECT_NEAR(falls, 1200, 1);
}

TEST(Cassette, TheTapeOnlyMovesWhileTheMotorRuns) {
    MediaBench bench(one_deck);
    ImageSlot& deck = cassette_slot();
    ASSERT_TRUE(bench.mount(deck, "steps.cas", std::vector<u8>{1, 2, 0x90}));
    EXPECT_FALSE(image_is_writable(deck));
    bench.machine.run_for(1.5);
    cassette_set_motor(deck, false);
    bench.machine.run_for(10);
    EXPECT_EQ(device_input(deck), 0x200);
    cassette_set_motor(deck, true);
    cassette_output(deck, 1);
    bench.machine.run_for(1);
    EXPECT_NEAR(cassette_get_position(deck), 2.5, 1e-6);
    EXPECT_NEAR(cassette_input(deck), -0x70 / 128.0, 1e-6);

    cassette_seek(deck, -100, SeekFrom::CURRENT);
    EXPECT_EQ(device_input(deck), 0x100);
    cassette_seek(deck, 62.9, SeekFrom::END);
    EXPECT_EQ(device_input(deck), 0);
    EXPECT_EQ(cassette_get_length(deck), 3);

    static std::string counter;
    device_ui_hooks.draw_text = [](Bitmap&, std::string_view text, int, int) { counter = text; };
    Bitmap screen;
    devices_display(screen);
    device_ui_hooks = {};
    EXPECT_EQ(counter, "\2\3 \x10 01:05 (0065) [00:03 (0003)]");
}

TEST(Cassette, BadTapesAreRefusedAndLeftAlone) {
    MediaBench bench(one_deck);
    const auto patched = [](std::initializer_list<std::pair<int, u32>> words) {
        std::vector<u8> file = wav_file(std::vector<s16>(10, 5), 8000);
        for (const auto& [offset, value] : words) store_le<u32>(&file[offset], value);
        return file;
    };
    const std::pair<const char*, std::vector<u8>> cases[] = {
        {"no-channels.wav", patched({{20, 1}, {28, 0}})},
        {"huge-frames.wav", patched({{20, 0x2000'0001}, {28, 8000 * 0x4000}})},
        {"no-rate.wav", patched({{24, 0}, {28, 0}})},
        {"compressed.wav", patched({{20, 0x1'0002}})},
        {"long-data.wav", patched({{40, 0x7FFFFFFF}})},
        {"cut.wav", patched({{4, 1000}})},
        {"empty.wav", {}},
        {"other.txt", patched({})},
        {"endless.cas", {1, 0xFF}},
    };
    for (const auto& [name, file] : cases) {
        EXPECT_FALSE(bench.mount(cassette_slot(), name, file));
        EXPECT_THAT(bench.messages(), HasSubstr(name));
        EXPECT_EQ(read_file(name), file);
    }
    EXPECT_TRUE(bench.mount(cassette_slot(), "good.wav", patched({})));
}

/// Makes its tapes from at most 1 KiB of steps.
constexpr CassetteFormat SHORT_STEP_FORMAT = cassette_legacy_format<100, fill_steps>("cas", 1_KiB);
constexpr const CassetteFormat* SHORT_FORMATS[] = {&wavfile_format, &SHORT_STEP_FORMAT};

// A tape in an archive is weighed by its name and by its first bytes before the rest of it is inflated for the deck:
// one that no format takes by its name, and one that is no recording and longer than the format of bytes takes, are
// refused having read the archive's member no more than once, as it is checked to its end, a piece at a time. One
// whose stored bytes end before its length is told of as such.
TEST(Cassette, AnArchivedTapeIsRefusedFromItsNameAndItsFirstBytes) {
    MediaBench bench(
        [](DeviceConfigBlock& config) { config.add(cassette_device_specify({.formats = SHORT_FORMATS})); });
    const std::vector<u8> noise = random_bytes(16_MiB, 7);
    for (const char* name : {"tape", "tape.txt"}) write_file(name, noise);
    write_file("short.cas", std::vector<u8>(100, 3));
    ASSERT_EQ(shell("zip -q -X -m tapes.zip tape tape.txt && zip -q -X -m short.zip short.cas").exit_code, 0);
    declare_member_size("short.zip", 101);
    const std::pair<const char*, const char*> cases[] = {
        {"./tapes.zip/tape", "the file is too large (16777216 bytes, where this device takes at most 1024)"},
        {"./tapes.zip/tape.txt", "not a tape in a format that this system reads"},
        {"./short.zip/short.cas", "the archive's member is shorter than the archive says (101 bytes)"},
    };
    for (const auto& [name, told] : cases) {
        SCOPED_TRACE(name);
        const u64 before = bytes_read();
        EXPECT_FALSE(image_load(cassette_slot(), name));
        EXPECT_THAT(bench.messages(), HasSubstr(told));
        EXPECT_LT(bytes_read() - before, noise.size() + 2_MiB) << "the tape was read more than once";
    }
}

/// A WAV file of a kind that the tapes do not read is told as such, with what it is.
TEST(Cassette, WavFilesThatCannotBePlayedSayWhy) {
    MediaBench bench(one_deck);
    const auto patched = [](std::initializer_list<std::pair<int, u32>> words) {
        std::vector<u8> file = wav_file(std::vector<s16>(12, 5), 8000);
        for (const auto& [offset, value] : words) store_le<u32>(&file[offset], value);
        return file;
    };
    const std::pair<std::vector<u8>, const char*> cases[] = {
        {patched({{28, 8000 * 3}, {32, 24 << 16 | 3}}), "it has 24 bits to a sample, where 8, 16 or 32 are read"},
        {patched({{20, 1 << 16 | 3}, {28, 8000 * 4}, {32, 32 << 16 | 4}}), "its samples are floating-point numbers"},
        {patched({{20, 1 << 16 | 0xFFFE}}), "it has the extended format chunk"},
        {patched({{4, 0xFFFFFFFF}, {40, 0xFFFFFFFF}}), "its header gives no length (0xffffffff)"},
        {patched({{4, 1000}}), "it is 68 bytes long, shorter than its header says (1008)"},
        {patched({{40, 0x7FFFFFFF}}), "its chunk \"data\" runs past the end of the file"},
        {patched({{12, 0x61746164}}), "its data comes before its format chunk"}, // "fmt " renamed "data"
        {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "it has no format chunk"},
    };
    for (const auto& [file, why] : cases) {
        EXPECT_FALSE(bench.mount(cassette_slot(), "bad.wav", file));
        EXPECT_THAT(bench.messages(), HasSubstr(std::string("bad.wav: the WAV file cannot be played: ") + why));
    }
    // What is no WAV file at all is told as a tape of no format that the system reads.
    EXPECT_FALSE(bench.mount(cassette_slot(), "other.wav", std::vector<u8>(64, 0x55)));
    EXPECT_THAT(bench.messages(), HasSubstr("other.wav: not a tape in a format that this system reads"));
}

TEST(Cassette, WavFilesOfSoxLoadExactly) {
    const ScratchFolder folder;
    ASSERT_EQ(shell("sox -D -n -r 22050 -c 2 -b 16 a.wav synth 13 sine 441 sine 100").exit_code, 0);
    const auto tape = cassette_open(read_file("a.wav"), wavfile_format);
    ASSERT_TRUE(tape);
    ASSERT_TRUE(cassette_dump(*tape, "b.wav"));
    EXPECT_TRUE(read_file("a.wav") == read_file("b.wav"));

    const auto bytes = cassette_open(wav_file(std::vector<s16>{0, 0x7F00, -0x8000}, 3, 8), wavfile_format);
    std::array<s8, 6> samples{};
    cassette_get_samples<s8>(bytes.value(), CASSETTE_ALL_CHANNELS, 0, 1, samples);
    EXPECT_THAT(samples, ElementsAre(0, 0, 127, 127, -128, -128));
}

/// Each data chunk is recorded from the start of the tape: the second plays over the first, which goes on after it.
TEST(Cassette, EachDataChunkOfAWavFileLoadsFromTheStart) {
    std::vector<u8> file = wav_file(std::vector<s16>{1, 2, 3, 4}, 8000);
    const u8 second_chunk[] = {'d', 'a', 't', 'a', 4, 0, 0, 0, 9, 0, 8, 0};
    file.insert(file.end(), std::begin(second_chunk), std::end(second_chunk));
    store_le<u32>(&file[4], u32(file.size() - 8));
    const auto tape = cassette_open(file, wavfile_format);
    ASSERT_TRUE(tape);
    std::vector<s32> samples(tape->info().sample_count);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = tape->sample(0, s64(i)) >> 16;
    EXPECT_THAT(samples, ElementsAre(9, 8, 3, 4));
}

TEST(Cassette, AChangedTapeIsWrittenInItsNewFileAndFormat) {
    MediaBench bench(one_deck);
    ImageSlot& deck = cassette_slot();
    const std::vector<u8> steps = {1, 2};
    FileHandle wav = {.kind = FILE_BUFFER};
    EXPECT_FALSE(cassette_change(deck, wav, wavfile_format, false)) << "no tape";

    // A tape of a format that cannot be written, changed into a WAV file: as it comes out, the WAV file has it.
    ASSERT_TRUE(bench.mount(deck, "steps.cas", steps));
    ASSERT_TRUE(cassette_change(deck, wav, wavfile_format, false));
    image_unload(deck);
    EXPECT_EQ(read_file("steps.cas"), steps);
    const auto tape = cassette_open(wav.data, wavfile_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_count, 200);
    EXPECT_EQ(tape->sample(0, 99), 0x100 << 16);
    EXPECT_EQ(tape->sample(0, 100), 0x200 << 16);

    // Changed to be read-only, it is written nowhere, and as nothing was lost nothing is told.
    FileHandle untouched = {.kind = FILE_BUFFER};
    ASSERT_TRUE(bench.mount(deck, "steps.cas", steps));
    bench.messages();
    ASSERT_TRUE(cassette_change(deck, untouched, wavfile_format, true));
    image_unload(deck);
    EXPECT_TRUE(untouched.data.empty());
    EXPECT_EQ(bench.messages(), "");
    // A recording on it is not written there either, and its loss is told.
    ASSERT_TRUE(bench.mount(deck, "steps.cas", steps));
    ASSERT_TRUE(cassette_change(deck, untouched, wavfile_format, true));
    cassette_set_state(deck, CASSETTE_RECORD);
    cassette_output(deck, 1);
    bench.machine.run_for(0.5);
    image_unload(deck);
    EXPECT_TRUE(untouched.data.empty());
    EXPECT_THAT(bench.messages(), HasSubstr("could not be written"));
    EXPECT_EQ(read_file("steps.cas"), steps);
}

TEST(Cassette, EightAndThirtyTwoBitWavFilesOfSoxLoadAtFullScale) {
    const ScratchFolder folder;
    write_file("bytes.raw", std::vector<u8>{128, 255, 0, 200, 1});
    write_file("words.raw", std::vector<u8>{0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x78, 0x56, 0x34, 0x12});
    ASSERT_EQ(shell("sox -t raw -e unsigned -b 8 -c 1 -r 8000 bytes.raw -D a.wav").exit_code, 0);
    ASSERT_EQ(shell("sox -t raw -e signed -b 32 -L -c 1 -r 11025 words.raw -D -t wavpcm b.wav").exit_code, 0);
    const struct {
        const char* file;
        int rate;
        std::vector<s32> samples;
    } cases[] = {
        {"a.wav", 8000, {0, 127 << 24, INT32_MIN, 72 << 24, -127 * (1 << 24)}},
        {"b.wav", 11025, {INT32_MIN, INT32_MAX, 0x12345678}},
    };
    for (const auto& [file, rate, expected] : cases) {
        const auto tape = cassette_open(read_file(file), wavfile_format);
        ASSERT_TRUE(tape) << file;
        EXPECT_EQ(tape->info().sample_frequency, rate);
        std::vector<s32> samples(tape->info().sample_count);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = tape->sample(0, i);
        EXPECT_EQ(samples, expected) << file;
    }
}

/// Short runs, silences and runs longer than the writer gathers, in an order that comes from the file; past the first
/// block of the tape's memory.
void each_run(std::span<const u8> file, const std::function<void(s16, s64)>& run) {
    for (std::size_t i = 0; i < file.size(); ++i) {
        const u8 byte = file[i];
        run(s16((byte - 128) * 256), 1 + byte % 7);
        if (i % 13 == 0) run(0, 3);
        if (i % 50 == 0) run(s16(byte * 100), 5000 + byte);
    }
}

bool fill_runs(WaveWriter& wave, std::span<const u8> file) {
    each_run(file, [&](s16 value, s64 count) { wave.level(value, count); });
    return true;
}

TEST(Cassette, AWrittenWaveHoldsEveryRunInItsPlace) {
    const std::vector<u8> file = random_bytes(20000, 2);
    std::vector<s32> expected;
    each_run(file, [&](s16 value, s64 count) { expected.insert(expected.end(), count, s32{value} * 65536); });
    ASSERT_GT(expected.size(), std::size_t{1} << 19);

    CassetteImage tape(cassette_legacy_identify(4800));
    ASSERT_TRUE(cassette_legacy_construct(tape, file, fill_runs));
    ASSERT_EQ(tape.info().sample_count, std::ssize(expected));
    std::vector<s32> samples(expected.size());
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = tape.sample(0, s64(i));
    EXPECT_EQ(samples, expected);
}

TEST(Cassette, ModulatedBytesDecodeByCycleLength) {
    constexpr CassetteModulation MODULATION = {CassetteModulation::SINE, {600, 1200, 1500}, {1500, 2400, 3000}};
    CassetteImage tape(cassette_modulation_identify(MODULATION));
    ASSERT_EQ(tape.info().sample_frequency, 96000);
    const std::vector<u8> data = random_bytes(300, 1);
    double time = 0;
    ASSERT_TRUE(cassette_put_modulated_data(tape, time, data, MODULATION));

    std::vector<u8> decoded(data.size());
    for (int i = 0, cycle_start = 0, bit_number = 0; i < tape.info().sample_count; ++i) {
        if (tape.sample(0, i) >= 0 || tape.sample(0, i + 1) < 0) continue;
        decoded.at(bit_number / 8) |= (i - cycle_start < 60) << bit_number % 8;
        ++bit_number;
        cycle_start = i;
    }
    EXPECT_EQ(decoded, data);
}

} // namespace
