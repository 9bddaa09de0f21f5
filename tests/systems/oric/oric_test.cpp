// The Oric 1 and the Atmos, in the real program with a ROM of our own: the screen's serial attributes in text and
// high resolution, the keyboard read through the AY's port, the AY's tone driven through the 6522, the timer's
// interrupts and the memory dump at the end of a run; the tapes' waveform, read back by its cycles; and a sector read
// and written through the Microdisc and the Jasmin, on MFM images and plain sector dumps, and kept in the file however
// the run ends.
#include "base/spans.h"
#include "core/scheduler.h"
#include "input/port_list.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/occurrences.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/oric/oric.h"

#include <gmock/gmock.h>

#include <bit>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, RED = 0xFF0000, GREEN = 0x00FF00, YELLOW = 0xFFFF00, BLUE = 0x0000FF, CYAN = 0x00FFFF,
              WHITE = 0xFFFFFF;
constexpr int CELL = 6;

class Oric : public testing::Test {
protected:
    void SetUp() override {
        rom = read_guest("oric_rom");
        if (rom.empty()) GTEST_SKIP() << skip_reason();
        write_file("bios/oric1/basic10.rom", rom);
        write_file("bios/orica/basic11b.rom", rom);
    }

    static RunResult run(RunScript script, std::vector<std::string> extra = {}) {
        if (script.arguments.empty()) script.arguments = {"orica"};
        script.arguments.insert(script.arguments.end(), extra.begin(), extra.end());
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    Bytes rom;
    ScratchFolder folder;
};

/// Changes a configuration switch; it takes effect at the next reset.
void choose(std::string_view setting, u16 value) {
    for (InputPort& entry : input_ports())
        if (port_kind(entry.type) == CONFIG_NAME && entry.name == setting) entry.default_value = value;
}

/// The dots of one line of a cell, 1 for the colour given and 0 for any other.
std::string dots(const Picture& picture, int cell, int y, u32 colour) {
    std::string text;
    for (int x = cell * CELL; x < cell * CELL + CELL; ++x) text += picture.at(x, y) == colour ? '1' : '0';
    return text;
}

TEST_F(Oric, TextShowsEachAttributeFromItsCellToTheEndOfTheLine) {
    Picture picture;
    run({.frames = 11, .on_frame = [&](int frame) {
             if (frame == 10) picture = headless_picture();
         }});
    ASSERT_EQ(picture.width * 1000 + picture.height, 240'224);
    // Row 0: the attribute cells show the paper; 'A' rows have one dot each, r from the left.
    EXPECT_THAT((std::array{picture.at(0, 0), picture.at(CELL, 0), picture.at(CELL + 1, 0), picture.at(CELL, 1),
                            picture.at(2 * CELL, 0)}),
                ElementsAre(BLACK, RED, BLACK, BLACK, BLUE));
    for (int r = 0; r < 6; ++r) {
        std::string expected(6, '0');
        expected[r] = '1';
        EXPECT_EQ(dots(picture, 1, r, RED), expected) << r;
        EXPECT_EQ(dots(picture, 3, r, RED), expected) << r; // on blue paper
        expected = std::string(6, '1');
        expected[r] = '0';
        // Inverse: red ink on blue paper becomes cyan on yellow.
        EXPECT_EQ(dots(picture, 4, r, YELLOW), expected) << r;
    }
    EXPECT_EQ(dots(picture, 1, 6, RED), "111111");
    EXPECT_EQ(dots(picture, 3, 7, BLUE), "111111");
    EXPECT_EQ(dots(picture, 4, 7, CYAN), "000000");
    // The alternate set's 'A' is solid; a new line starts with white ink, black paper and the standard set.
    EXPECT_EQ(dots(picture, 6, 3, RED), "111111");
    EXPECT_EQ(picture.at(6 * CELL, 8), BLACK);
    // Double height: the even text row shows glyph rows 0-3, each twice, and the odd row above it 4-7.
    for (int line = 0; line < 8; ++line) {
        const int glyph_row = line / 2 + 4; // text row 1
        const std::string one = glyph_row < 6 ? std::string(std::size_t(glyph_row), '0') + "1" +
                                                    std::string(std::size_t(5 - glyph_row), '0')
                                : glyph_row == 6 ? "111111"
                                                 : "000000";
        EXPECT_EQ(dots(picture, 1, 8 + line, WHITE), one) << line;
        const int lower = line / 2; // text row 2
        EXPECT_EQ(dots(picture, 1, 16 + line, WHITE),
                  std::string(std::size_t(lower), '0') + "1" + std::string(std::size_t(5 - lower), '0'))
            << line;
    }
    // The bottom text rows.
    EXPECT_EQ(dots(picture, 1, 200, YELLOW), "100000");
}

TEST_F(Oric, FlashHidesTheInkForSixTenthsOfASecond) {
    // Row 3's 'A' is white while the phase is 0, from the start for 0.6 s (36 frames), then paper for as long.
    std::vector<bool> shown;
    run({.frames = 110, .on_frame = [&](int) { shown.push_back(headless_picture().at(CELL, 24) == WHITE); }});
    ASSERT_EQ(shown.size(), 110U);
    EXPECT_TRUE(shown[10]);
    EXPECT_TRUE(shown[33]);
    EXPECT_FALSE(shown[40]);
    EXPECT_FALSE(shown[68]);
    EXPECT_TRUE(shown[76]);
    EXPECT_TRUE(shown[104]);
}

TEST_F(Oric, AModeAttributeSwitchesTheRestOfItsLineToHighResolution) {
    std::vector<Picture> pictures;
    run({.frames = 135, .on_frame = [&](int frame) {
             if (frame >= 110) pictures.push_back(headless_picture());
         }});
    // The frame in which the attribute first shows: text above, and from cell 21 of line 32 high-resolution row 32.
    const auto first = std::ranges::find_if(pictures, [](const Picture& p) { return p.at(21 * CELL, 32) == WHITE; });
    ASSERT_NE(first, pictures.end());
    ASSERT_NE(first + 1, pictures.end());
    EXPECT_EQ(first->at(CELL, 0), RED);         // text row 0
    EXPECT_EQ(first->at(10 * CELL, 32), BLACK); // text row 4 before the attribute
    EXPECT_EQ(first->at(20 * CELL, 32), BLACK); // the attribute's cell
    // The next frame starts in high resolution.
    const Picture& hires = *(first + 1);
    EXPECT_EQ(dots(hires, 0, 0, BLACK), "111111"); // ink green, drawn in the black paper
    EXPECT_EQ(dots(hires, 1, 0, GREEN), "111111");
    EXPECT_EQ(dots(hires, 39, 0, GREEN), "111111");
    EXPECT_EQ(dots(hires, 0, 1, GREEN), "111111"); // paper green
    EXPECT_EQ(dots(hires, 5, 1, GREEN), "111111");
    EXPECT_EQ(dots(hires, 1, 2, WHITE), "010101"); // inverse of 101010 in white on black
    EXPECT_EQ(dots(hires, 2, 2, WHITE), "101010");
    EXPECT_EQ(dots(hires, 10, 32, WHITE), "111111");
    EXPECT_EQ(dots(hires, 10, 3, BLACK), "111111");
    // Below line 200 the text rows stay, with the high-resolution character set.
    EXPECT_EQ(dots(hires, 1, 200, YELLOW), "100000");
}

TEST_F(Oric, PortBBit3ReportsAKeyOfTheRowInAColumnWhoseAyBitIsLow) {
    struct Case {
        std::vector<KeyPress> presses;
        int sense, no_sense;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{{5, KEYCODE_SPACE, 20}}, 8, 0},
        {{{5, KEYCODE_STOP, 20}}, 0, 0}, // row 4, column 1
        {{{5, KEYCODE_Y, 20}}, 0, 0},    // row 6, column 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sense);
        int sense = -1, no_sense = -1;
        run({.frames = 16, .presses = c.presses, .on_frame = [&](int frame) {
                 const CpuScope scope(0);
                 if (frame != 15) return;
                 sense = peek(0x20);
                 no_sense = peek(0x21);
             }});
        EXPECT_EQ(sense, c.sense);
        EXPECT_EQ(no_sense, c.no_sense);
    }
}

TEST_F(Oric, TheAyPlaysItsToneAndTheTimerInterrupts100TimesASecond) {
    int ticks_at_30 = 0, ticks_at_90 = 0;
    const RunResult result = run({.frames = 91, .on_frame = [&](int frame) {
                                      const CpuScope scope(0);
                                      const int ticks = peek(0x10) | peek(0x11) << 8;
                                      if (frame == 30) ticks_at_30 = ticks;
                                      if (frame == 90) ticks_at_90 = ticks;
                                  }});
    EXPECT_NEAR(ticks_at_90 - ticks_at_30, 100, 1); // 60 frames at 60 Hz
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 500, 2);
}

TEST_F(Oric, EachStopLeavesTheProcessorsViewOfMemory) {
    run({.frames = 20});
    const Bytes dump = read_file(".hoxel/nvram/orica/oricram.bin");
    ASSERT_EQ(dump.size(), 64_KiB);
    EXPECT_EQ(dump[0xBB81], 0x41);                                          // the screen
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), dump.begin() + 0xC000)); // the ROM over the upper 16 KB
}

// ---- Tapes.

/// A file with a leader of three bytes, the marker, a header for 0x0500-0x0501, the name "A" and two data bytes.
Bytes tape_file() {
    return {0x16, 0x16, 0x16, 0x24, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x05, 0x00, 0x00, 'A', 0x00, 0x5A, 0xFF};
}

/// The tape read back as a 4,800 Hz listener would: after the leading silence, a cycle of two samples is a 1 and one
/// of three a 0, each starting high; silence ends the list.
std::vector<int> bits_of(const CassetteImage& tape, s64 from) {
    std::vector<int> bits;
    s64 at = from;
    while (at < tape.info().sample_count && tape.sample(0, at) > 0) {
        s64 low = 0;
        while (tape.sample(0, at + 1 + low) < 0) ++low;
        EXPECT_TRUE(low == 1 || low == 2) << at;
        bits.push_back(low == 1 ? 1 : 0);
        at += 1 + low;
    }
    return bits;
}

/// The bits of whole bytes: start, eight data bits from the lowest, odd parity, four stop bits.
std::vector<int> framed(std::initializer_list<std::pair<u8, int>> runs) {
    std::vector<int> bits;
    for (const auto& [value, count] : runs)
        for (int n = 0; n < count; ++n) {
            bits.push_back(0);
            int ones = 0;
            for (int i = 0; i < 8; ++i) {
                bits.push_back(value >> i & 1);
                ones += value >> i & 1;
            }
            bits.push_back((ones + 1) & 1);
            bits.insert(bits.end(), 4, 1);
        }
    return bits;
}

TEST(OricTape, IsSilenceThenTheLeaderHeaderNameAndDataInCyclesOf2400And1600Hz) {
    const std::optional<CassetteImage> tape = cassette_open(tape_file(), oric::oric_tap_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_frequency, 4800);
    constexpr s64 silence = 3000 + 1200;
    for (const s64 at : {s64{0}, silence / 2, silence - 1}) EXPECT_EQ(tape->sample(0, at), 0) << at;

    std::vector<int> expected =
        framed({{0x16, 512}, {0x24, 1}, {0x00, 4}, {0x05, 1}, {0x01, 1}, {0x05, 1}, {0x00, 2}, {'A', 1}, {0x00, 1}});
    expected.insert(expected.end(), 100, 1);
    const std::vector<int> data = framed({{0x5A, 1}, {0xFF, 1}});
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(bits_of(*tape, silence), expected);
    // The byte 0x00 takes 37 samples, 0x16 35; the tape ends in 1,000 samples of silence.
    const s64 ones = 100 * 2;
    const auto samples = [](u8 value) { return 35 - std::popcount(value) + ((1 + std::popcount(value)) & 1 ? 2 : 3); };
    s64 length = silence + ones + 1000;
    for (const u8 value : tape_file()) length += value == 0x16 ? 0 : samples(value);
    length += 512 * samples(0x16);
    EXPECT_EQ(samples(0x00), 37);
    EXPECT_EQ(tape->info().sample_count, length);
}

TEST(OricTape, EachFileHasItsOwnPauseAndLeaderAndAFileWithoutSyncIsSilence) {
    Bytes two = tape_file();
    const Bytes second = tape_file();
    two.insert(two.end(), second.begin(), second.end());
    const std::optional<CassetteImage> one_tape = cassette_open(tape_file(), oric::oric_tap_format);
    const std::optional<CassetteImage> two_tapes = cassette_open(two, oric::oric_tap_format);
    ASSERT_TRUE(one_tape && two_tapes);
    const s64 one_file = one_tape->info().sample_count - 4000;
    EXPECT_EQ(two_tapes->info().sample_count, 4000 + 2 * one_file);
    // The second file starts with its own 1,200 samples of silence.
    const s64 second_start = 3000 + one_file;
    EXPECT_EQ(two_tapes->sample(0, second_start), 0);
    EXPECT_EQ(two_tapes->sample(0, second_start + 1199), 0);
    EXPECT_GT(two_tapes->sample(0, second_start + 1200), 0);

    const std::optional<CassetteImage> silent = cassette_open(Bytes{1, 2, 3}, oric::oric_tap_format);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->info().sample_count, 4000);
}

TEST_F(Oric, TheTapeReachesCb1WhileTheMotorRuns) {
    // The leader's 0x16 is 14 cycles in 35 samples: 1,920 falling edges a second.
    write_file("a.tap", tape_file());
    int edges_at_60 = 0, edges_at_120 = 0;
    run({.frames = 121,
         .on_frame =
             [&](int frame) {
                 const CpuScope scope(0);
                 const int edges = peek(0x12) | peek(0x13) << 8;
                 if (frame == 60) edges_at_60 = edges;
                 if (frame == 120) edges_at_120 = edges;
             }},
        {"-cass", "./a.tap"});
    EXPECT_NEAR(edges_at_120 - edges_at_60, 1920, 20);
}

TEST_F(Oric, AnEmptyTapeIsTurnedDownAndOneWithoutAFileIsSilence) {
    for (const auto& [bytes, taken] : {std::pair{Bytes{}, false}, {Bytes{0x00}, true}, {Bytes{0x16}, true}}) {
        SCOPED_TRACE(bytes.size());
        write_file("a.tap", bytes);
        const RunResult result = run({.frames = 3}, {"-cass", "./a.tap"});
        EXPECT_EQ(result.exit_code == 0, taken) << result.output << result.errors;
        if (!taken) {
            EXPECT_THAT(result.output + result.errors, testing::HasSubstr("a.tap"));
        }
        EXPECT_EQ(read_file("a.tap"), bytes);
    }
}

TEST_F(Oric, WithTheVsyncCableCb1FollowsTheVerticalBlankInsteadOfTheTape) {
    write_file("a.tap", tape_file());
    int edges_at_60 = 0, edges_at_120 = 0;
    run({.frames = 121,
         .on_frame =
             [&](int frame) {
                 if (frame == 1) {
                     choose("Vsync cable hardware", 8);
                     machine_reset();
                 }
                 const CpuScope scope(0);
                 const int edges = peek(0x12) | peek(0x13) << 8;
                 if (frame == 60) edges_at_60 = edges;
                 if (frame == 120) edges_at_120 = edges;
             }},
        {"-cass", "./a.tap"});
    EXPECT_NEAR(edges_at_120 - edges_at_60, 60, 1); // one a frame
}

// ---- Discs.

u16 crc_ccitt(std::span<const u8> bytes) {
    u16 crc = 0xFFFF;
    for (const u8 byte : bytes) {
        crc ^= u16(byte << 8);
        for (int bit = 0; bit < 8; ++bit) crc = u16(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

u8 sector_byte(int track, int side, int sector, int i) { return u8(track * 31 + side * 17 + sector * 7 + i); }

constexpr std::size_t TRACK_BYTES = 6400;

/// An MFM image of 42 tracks on two sides, each track 17 sectors of 256 bytes numbered from 1, and where the data
/// field of each sector lies in it.
struct MfmImage {
    Bytes bytes;
    std::map<std::tuple<int, int, int>, std::size_t> data_at;
};

MfmImage mfm_image(u32 sides = 2, u32 layout = 2) {
    MfmImage image;
    Bytes& file = image.bytes;
    file.resize(256);
    std::ranges::copy(std::string_view("MFM_DISK"), file.begin());
    for (const auto& [at, value] : {std::pair{8, sides}, {12, 42u}, {16, layout}})
        for (int i = 0; i < 4; ++i) file[std::size_t(at + i)] = u8(value >> 8 * i);
    for (int track = 0; track < 42; ++track)
        for (int side = 0; side < int(layout); ++side) {
            Bytes t(60, 0x4E);
            for (int sector = 1; sector <= 17; ++sector) {
                const auto field = [&](Bytes body) {
                    t.insert(t.end(), 12, 0x00);
                    Bytes crc_of = {0xA1, 0xA1, 0xA1};
                    crc_of.insert(crc_of.end(), body.begin(), body.end());
                    const u16 crc = crc_ccitt(crc_of);
                    t.insert(t.end(), {0xA1, 0xA1, 0xA1});
                    t.insert(t.end(), body.begin(), body.end());
                    t.insert(t.end(), {u8(crc >> 8), u8(crc)});
                    t.insert(t.end(), 22, 0x4E);
                };
                field({0xFE, u8(track), u8(side), u8(sector), 1});
                image.data_at[{track, side, sector}] = file.size() + t.size() + 12 + 3 + 1;
                Bytes data = {0xFB};
                for (int i = 0; i < 256; ++i) data.push_back(sector_byte(track, side, sector, i));
                field(data);
            }
            t.resize(TRACK_BYTES, 0x4E);
            file.insert(file.end(), t.begin(), t.end());
        }
    return image;
}

/// The image once the disc ROM has written sector 4 of track 2 with i ^ 0x5A, with a CRC that says so.
Bytes with_written_sector(const MfmImage& image) {
    Bytes written = image.bytes;
    const std::size_t at = image.data_at.at({2, 0, 4});
    Bytes field = {0xA1, 0xA1, 0xA1, 0xFB};
    for (int i = 0; i < 256; ++i) {
        written[at + std::size_t(i)] = u8(i ^ 0x5A);
        field.push_back(u8(i ^ 0x5A));
    }
    const u16 crc = crc_ccitt(field);
    written[at + 256] = u8(crc >> 8);
    written[at + 257] = u8(crc);
    return written;
}

struct DiscInterface {
    const char* name;
    u16 setting;
    const char* guest;
    const char* rom;
};

class OricDisc : public Oric, public testing::WithParamInterface<DiscInterface> {
protected:
    void SetUp() override {
        Oric::SetUp();
        const Bytes guest = read_guest(GetParam().guest);
        if (guest.empty()) GTEST_SKIP() << skip_reason();
        write_file(std::string("bios/orica/") + GetParam().rom, guest);
    }

    static RunResult run_disc(const std::string& image, int frames = 30) {
        return run({.frames = frames,
                    .peeks = {{0, 0x30, 5}, {0, 0x0400, 256}},
                    .on_frame =
                        [](int frame) {
                            if (frame != 1) return;
                            choose("Floppy disc interface", GetParam().setting);
                            machine_reset();
                        }},
                   {"-flop", image});
    }
};

TEST_P(OricDisc, ReadsASectorAndWritesAnotherAtItsPlaceInAnMfmImage) {
    const MfmImage image = mfm_image();
    write_file("disk.dsk", image.bytes);
    const RunResult result = run_disc("./disk.dsk");
    ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
    const Bytes& zero = result.memory[0];
    EXPECT_THAT(zero, ElementsAre(0, 0, 0, 0x42, 1)); // both commands ended without an error, and the overlay RAM
    Bytes expected;
    for (int i = 0; i < 256; ++i) expected.push_back(sector_byte(2, 0, 3, i));
    EXPECT_EQ(result.memory[1], expected);

    // Sector 4 of track 2 has the new bytes and a CRC that says so; nothing else changed.
    const Bytes written = with_written_sector(image);
    const Bytes after = read_file("disk.dsk");
    ASSERT_EQ(after.size(), written.size());
    EXPECT_TRUE(after == written);
}

TEST_P(OricDisc, TakesAPlainSectorDumpThatIsNoMfmImage) {
    // 80 tracks of 9 sectors of 512 bytes on two sides, from sector 1; this one stops after track 3.
    Bytes dump(4 * 2 * 9 * 512);
    for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = u8(i * 7 + i / 512);
    write_file("dump.dsk", dump);
    const RunResult result = run_disc("./dump.dsk");
    ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
    EXPECT_THAT(result.memory[0], ElementsAre(0, 0, 0, 0x42, 1));
    const std::size_t read_at = ((2 * 2 + 0) * 9 + 3 - 1) * 512, write_at = read_at + 512;
    // The ROM's buffer of 256 bytes ends with the second half of the sector.
    EXPECT_EQ(result.memory[1], Bytes(dump.begin() + long(read_at) + 256, dump.begin() + long(read_at) + 512));
    Bytes written = dump;
    for (int i = 0; i < 512; ++i) written[write_at + std::size_t(i)] = u8(i ^ 0x5A);
    EXPECT_TRUE(read_file("dump.dsk") == written);
}

TEST_P(OricDisc, ReadsAndWritesSectorForSectorADumpThatDsktransMade) {
    if (std::system("command -v dsktrans >/dev/null 2>&1") != 0) GTEST_SKIP() << "dsktrans is not installed";
    const auto dsktrans = [](const std::string& arguments) {
        return std::system(("dsktrans " + arguments + " >/dev/null 2>&1").c_str());
    };
    // A whole disc in which each sector's bytes count up from its number, turned by dsktrans into its own format and
    // back, so that the dump is one that dsktrans wrote.
    Bytes pattern;
    for (int sector = 0; sector < 80 * 2 * 9; ++sector)
        for (int i = 0; i < 512; ++i) pattern.push_back(u8(sector * 3 + i));
    write_file("pattern.img", pattern);
    ASSERT_EQ(dsktrans("-itype raw -format pcw720 pattern.img -otype edsk made.dsk"), 0);
    ASSERT_EQ(dsktrans("-itype edsk made.dsk -otype raw -format pcw720 dump.dsk"), 0);
    ASSERT_EQ(read_file("dump.dsk"), pattern);

    const RunResult result = run_disc("./dump.dsk");
    ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
    EXPECT_THAT(result.memory[0], ElementsAre(0, 0, 0, 0x42, 1));
    // Track 2, side 0, sector 3 is the 39th of the disc, after two tracks of both sides; the ROM's buffer holds its
    // second half.
    const std::size_t read_at = ((2 * 2 + 0) * 9 + 3 - 1) * 512, write_at = read_at + 512;
    EXPECT_EQ(result.memory[1], Bytes(pattern.begin() + long(read_at) + 256, pattern.begin() + long(read_at) + 512));
    Bytes written = pattern;
    for (int i = 0; i < 512; ++i) written[write_at + std::size_t(i)] = u8(i ^ 0x5A);
    EXPECT_TRUE(read_file("dump.dsk") == written);
    // dsktrans reads the written disc as the same sectors.
    ASSERT_EQ(dsktrans("-itype raw -format pcw720 dump.dsk -otype edsk back.dsk"), 0);
    ASSERT_EQ(dsktrans("-itype edsk back.dsk -otype raw -format pcw720 back.img"), 0);
    EXPECT_TRUE(read_file("back.img") == written);
}

TEST_P(OricDisc, ADiskThatCannotBeWrittenSaysSoAndKeepsItsBytes) {
    write_file("disk.dsk", mfm_image().bytes);
    ASSERT_EQ(shell("zip -q disk.zip disk.dsk").exit_code, 0);
    const Bytes zip = read_file("disk.zip");
    const RunResult result = run_disc("./disk.zip");
    ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
    EXPECT_EQ(result.memory[0][0], 0);
    EXPECT_EQ(result.memory[0][1] & 0x40, 0x40); // write protected
    EXPECT_EQ(read_file("disk.zip"), zip);
}

TEST_P(OricDisc, TheWrittenSectorSurvivesEachWayOfEndingOrChanging) {
    const MfmImage image = mfm_image(), other_image = mfm_image(2, 1);
    const Bytes written = with_written_sector(image);
    struct Ending {
        const char* name;
        std::function<void()> event;
    };
    const Ending endings[] = {
        {"the run goes on", [] {}},
        {"the disk is taken out", [] { image_unload(floppy_slot(0)); }},
        {"another disk goes in", [] { EXPECT_TRUE(image_load(floppy_slot(0), "./other.dsk")); }},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }},
    };
    for (const auto& [name, event] : endings) {
        SCOPED_TRACE(name);
        write_file("disk.dsk", image.bytes);
        write_file("other.dsk", other_image.bytes);
        int done_at = -1;
        Bytes seen;
        const RunResult result = run({.frames = 40,
                                      .on_frame =
                                          [&, &event = event](int frame) {
                                              if (frame == 1) {
                                                  choose("Floppy disc interface", GetParam().setting);
                                                  machine_reset();
                                              }
                                              const CpuScope scope(0);
                                              if (frame > 1 && done_at < 0 && peek(0x34) == 1) {
                                                  done_at = frame;
                                                  seen = read_file("disk.dsk");
                                                  event();
                                              }
                                          }},
                                     {"-flop", "./disk.dsk"});
        ASSERT_GE(done_at, 0);
        EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
        EXPECT_TRUE(seen == written); // in the file as soon as the command has ended
        EXPECT_TRUE(read_file("disk.dsk") == written);
        EXPECT_TRUE(read_file("other.dsk") == other_image.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, OricDisc,
                         testing::Values(DiscInterface{"Microdisc", 1, "oric_microdisc", "microdis.rom"},
                                         DiscInterface{"Jasmin", 2, "oric_jasmin", "jasmin.rom"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Oric, TheMicrodiscShowsItsControllersInterruptInBit7Of0314) {
    write_file("bios/orica/microdis.rom", read_guest("oric_microdisc"));
    write_file("disk.dsk", mfm_image().bytes);
    std::vector<int> seen;
    run({.frames = 30,
         .on_frame =
             [&](int frame) {
                 if (frame == 1) {
                     choose("Floppy disc interface", 1);
                     machine_reset();
                 }
                 const CpuScope scope(0);
                 if (frame == 25) poke(0x0310, 0x00); // restore, which interrupts at its end
                 if (frame != 28) return;
                 seen.push_back(peek(0x0314));
                 seen.push_back(peek(0x0318));
                 seen.push_back(peek(0x0310) & 0x01); // done; reading the status also clears the request
                 seen.push_back(peek(0x0314));
             }},
        {"-flop", "./disk.dsk"});
    EXPECT_THAT(seen, ElementsAre(0x7F, 0xFF, 0, 0xFF));
}

TEST_F(Oric, RefusesAnMfmImageThatIsCutOrLiesAndADumpOfPartSectors) {
    Bytes cut = mfm_image().bytes;
    cut.resize(cut.size() - 100);
    Bytes lying = mfm_image().bytes;
    lying[12] = 43; // one track more than there is
    Bytes sides = mfm_image().bytes;
    sides[8] = 3;
    Bytes header_only(100);
    std::ranges::copy(std::string_view("MFM_DISK"), header_only.begin());
    const std::pair<const char*, Bytes> cases[] = {
        {"cut.dsk", cut},
        {"lying.dsk", lying},
        {"sides.dsk", sides},
        {"short.dsk", header_only},
        {"part.dsk", Bytes(1000)},
        {"empty.dsk", Bytes{}},
        {"long.dsk", Bytes(80 * 2 * 9 * 512 + 512)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        write_file(name, bytes);
        const RunResult result = run({.frames = 5}, {"-flop", std::string("./") + name});
        EXPECT_NE(result.exit_code, 0);
        EXPECT_THAT(result.output + result.errors, testing::HasSubstr(name));
        EXPECT_EQ(read_file(name), bytes);
    }
}

// The log of the 6522's accesses begins when the tape's motor first starts, and goes on through a reset: the first
// start of our ROM writes its data direction registers before the motor runs, the start after the reset after it.
TEST_F(Oric, TheLogOfTheViaGoesOnThroughAReset) {
    run({.frames = 20,
         .on_frame =
             [](int frame) {
                 if (frame == 10) machine_reset();
             }},
        {"-log", "log"});
    const std::string log = read_text_file("log");
    EXPECT_EQ(count_of(log, "via 0 w: 0003 ff "), 1U);
}

TEST_F(Oric, WithoutADiscInterfaceTheViaAnswersThroughoutPageThree) {
    std::vector<int> seen;
    run({.frames = 20, .on_frame = [&](int frame) {
             const CpuScope scope(0);
             if (frame == 19) seen = {peek(0x0302), peek(0x0312), peek(0x03F2), peek(0x0303)};
         }});
    EXPECT_THAT(seen, ElementsAre(0xF7, 0xF7, 0xF7, 0xFF)); // the data direction registers our ROM set
}

TEST_F(Oric, TheMicrodiscAndTheJasminShowBasicTheirRomOrTheOverlayRamAsTheirLatchesSay) {
    // Each ROM starts with a loop for the processor to idle in, to which its reset vector points.
    Bytes eprom(0x2000), jasmin(0x800);
    for (std::size_t i = 0; i < eprom.size(); ++i) eprom[i] = u8(0xA0 ^ i);
    for (std::size_t i = 0; i < jasmin.size(); ++i) jasmin[i] = u8(0x50 + i);
    for (const auto& [image, start] : {std::pair{&eprom, 0xE000}, {&jasmin, 0xF800}}) {
        Bytes& bytes = *image;
        std::ranges::copy(Bytes{0x4C, 0x00, u8(start >> 8)}, bytes.begin());
        std::ranges::copy(Bytes{0x00, u8(start >> 8)}, bytes.end() - 4);
    }
    write_file("bios/orica/microdis.rom", eprom);
    write_file("bios/orica/jasmin.rom", jasmin);
    const u8 basic[] = {rom[0x10], rom[0x2010], rom[0x3810]};

    /// Writes to a latch; then, when `write` says so, 0x11, 0x12 and 0x13 to 0xC010, 0xE010 and 0xF810 in the first
    /// step, 0x21, 0x22 and 0x23 in the second and so on; and what the three read then. The overlay RAM starts empty.
    struct Step {
        Offset latch;
        u8 value;
        bool write;
        std::array<int, 3> shown;
    };
    struct Case {
        const char* name;
        u16 setting;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"Microdisc",
         1,
         {
             {0x0314, 0x7D, true, {0x11, eprom[0x10], eprom[0x1810]}}, // as installed: overlay RAM, then the EPROM
             {0x0314, 0x7F, true, {basic[0], basic[1], basic[2]}},     // BASIC, which takes no writes
             {0x0314, 0xFD, false, {0x11, 0, 0}},                      // the overlay RAM throughout
             {0x0314, 0xFD, true, {0x41, 0x42, 0x43}},
             {0x0314, 0x7D, false, {0x41, eprom[0x10], eprom[0x1810]}},
         }},
        {"Jasmin",
         2,
         {
             {0x03FB, 0x01, true, {0, 0, jasmin[0x10]}},  // as installed: nothing, then the Jasmin's ROM
             {0x03FA, 0x01, false, {0, 0, jasmin[0x10]}}, // the overlay RAM below the ROM
             {0x03FA, 0x01, true, {0x31, 0x32, jasmin[0x10]}},
             {0x03FB, 0x00, false, {0x31, 0x32, 0}}, // the overlay RAM throughout
             {0x03FB, 0x00, true, {0x51, 0x52, 0x53}},
             {0x03FA, 0x00, true, {basic[0], basic[1], basic[2]}}, // BASIC, which takes no writes
             {0x03FA, 0x01, false, {0x51, 0x52, 0x53}},
             {0x03FB, 0x01, false, {0x51, 0x52, jasmin[0x10]}},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<int, 3>> seen;
        run({.frames = 10, .on_frame = [&](int frame) {
                 if (frame == 1) {
                     choose("Floppy disc interface", c.setting);
                     machine_reset();
                 }
                 if (frame != 8) return;
                 // All at once, while the processor stands in its loop.
                 const CpuScope scope(0);
                 for (std::size_t index = 0; index < c.steps.size(); ++index) {
                     const Step& step = c.steps[index];
                     poke(step.latch, step.value);
                     u8 value = u8(0x10 * index + 0x11);
                     if (step.write)
                         for (const Offset at : {0xC010, 0xE010, 0xF810}) poke(at, value++);
                     seen.push_back({peek(0xC010), peek(0xE010), peek(0xF810)});
                 }
             }});
        std::vector<std::array<int, 3>> expected;
        for (const Step& step : c.steps) expected.push_back(step.shown);
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(Oric, ThePravetzHighDosSwitchesItsRomPageAndTheOverlayRam) {
    write_file("bios/prav8d/pravetzt.rom", rom);
    Bytes low(0x100), high(0x200);
    for (int i = 0; i < 0x100; ++i) low[std::size_t(i)] = u8(0x40 + i);
    for (int i = 0; i < 0x200; ++i) high[std::size_t(i)] = u8(i < 0x100 ? 0x10 + i : 0x80 + i);
    write_file("bios/prav8d/8ddoslo.rom", low);
    write_file("bios/prav8d/8ddoshi.rom", high);
    struct Case {
        u16 setting;
        std::vector<int> expected;
    };
    // 0x0320 and 0x03FF before the switch, 0xC000 after a write of 0x42 there, then 0x0320 and 0xC000 after a write
    // to 0x0383, and 0xC000 after a write of 0x42 there.
    const Case cases[] = {
        {3, {0x60, 0x3F, rom[0], 0x60, rom[0], rom[0]}}, // the low DOS: its ROM from 0x14000 + 0x20
        // The high DOS: page 0, then page 1; writes go to the overlay RAM even while BASIC shows.
        {4, {0x10, 0xEF, rom[0], 0x80, 0x42, 0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::vector<int> seen;
        run({.arguments = {"prav8d"}, .frames = 10, .on_frame = [&](int frame) {
                 if (frame == 1) {
                     choose("Floppy disc interface", c.setting);
                     machine_reset();
                 }
                 if (frame != 8) return;
                 const CpuScope scope(0);
                 seen.push_back(peek(0x0320));
                 seen.push_back(peek(0x03FF));
                 poke(0xC000, 0x42);
                 seen.push_back(peek(0xC000));
                 poke(0x0383, 0);
                 seen.push_back(peek(0x0320));
                 seen.push_back(peek(0xC000));
                 poke(0xC000, 0x42);
                 seen.push_back(peek(0xC000));
             }});
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(Oric, ThePravetzDosReadsTheDiskIisBytesAt0310) {
    write_file("bios/prav8d/pravetzt.rom", rom);
    write_file("disk.dsk", Bytes(35 * 16 * 256));
    Bytes stream;
    run({.arguments = {"prav8d"},
         .frames = 6,
         .on_frame =
             [&](int frame) {
                 if (frame == 1) {
                     choose("Floppy disc interface", 3);
                     machine_reset();
                 }
                 if (frame != 5) return;
                 const CpuScope scope(0);
                 peek(0x0319); // motor on
                 peek(0x031E); // reading
                 for (int i = 0; i < 7000; ++i) stream.push_back(u8(peek(0x031C)));
             }},
        {"-flop", "./disk.dsk"});
    // An address field: its prologue, the volume and the track, each byte in two halves, the head on track 17.
    const Bytes prologue = {0xD5, 0xAA, 0x96};
    const auto field = std::ranges::search(stream, prologue);
    ASSERT_FALSE(field.empty());
    const auto at = std::size_t(field.begin() - stream.begin());
    ASSERT_LT(at + 7, stream.size());
    EXPECT_EQ((stream[at + 5] << 1 | 1) & stream[at + 6], 17);
}

// ---- The Telestrat, whose monitor ROM is the Microdisc's ROM of our own, 8 KB into the bank.

class Telestrat : public Oric {
protected:
    void SetUp() override {
        Oric::SetUp();
        const Bytes disc = read_guest("oric_microdisc");
        if (disc.empty()) GTEST_SKIP() << skip_reason();
        monitor.assign(0x2000, 0x77);
        monitor.insert(monitor.end(), disc.begin(), disc.end());
        Bytes telematic(0x2000);
        for (std::size_t i = 0; i < telematic.size(); ++i) telematic[i] = u8(i + 1);
        write_file("bios/telstrat/telmatic.rom", telematic);
        write_file("bios/telstrat/teleass.rom", Bytes(0x4000, 0x11));
        write_file("bios/telstrat/hyperbas.rom", Bytes(0x4000, 0x22));
        write_file("bios/telstrat/telmon24.rom", monitor);
    }
    Bytes monitor;
};

TEST_F(Telestrat, ItsOwnControllerReadsAndWritesASector) {
    const MfmImage image = mfm_image();
    write_file("disk.dsk", image.bytes);
    const RunResult result = run({.arguments = {"telstrat"}, .frames = 30, .peeks = {{0, 0x30, 5}, {0, 0x0400, 256}}},
                                 {"-flop", "./disk.dsk"});
    ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
    EXPECT_THAT(result.memory[0], ElementsAre(0, 0, 0x77, 0x77, 1)); // 0xC000 is the monitor ROM, which keeps its byte
    Bytes expected;
    for (int i = 0; i < 256; ++i) expected.push_back(sector_byte(2, 0, 3, i));
    EXPECT_EQ(result.memory[1], expected);
    const Bytes after = read_file("disk.dsk");
    const std::size_t at = image.data_at.at({2, 0, 4});
    for (int i = 0; i < 256; i += 85) EXPECT_EQ(after[at + std::size_t(i)], u8(i ^ 0x5A)) << i;
}

TEST_F(Telestrat, TheSecondViaChoosesTheBankAtC000AndReadsTheJoysticks) {
    std::vector<int> seen;
    run({.arguments = {"telstrat"}, .frames = 10, .on_frame = [&](int frame) {
             if (frame != 8) return;
             const CpuScope scope(0);
             seen.push_back(peek(0xC000));
             poke(0x0323, 0xFF); // VIA 2: port A all out
             poke(0x0321, 0x00); // RAM bank 0
             poke(0xC000, 0x99);
             seen.push_back(peek(0xC000));
             poke(0x0321, 0x03); // the telematic ROM, then 8 KB that no ROM fills
             seen.push_back(peek(0xC001));
             seen.push_back(peek(0xE000));
             poke(0xC001, 0x55); // ROM ignores writes
             seen.push_back(peek(0xC001));
             poke(0x0321, 0x00);
             seen.push_back(peek(0xC000)); // bank 0 kept its byte
             poke(0x0322, 0xC0);           // VIA 2: port B bits 6 and 7 out
             poke(0x0320, 0xC0);
             seen.push_back(peek(0x0320));
             poke(0x0320, 0x00);
             seen.push_back(peek(0x0320));
             seen.push_back(peek(0x0330));
             seen.push_back(peek(0x03FF));
         }});
    EXPECT_THAT(seen, ElementsAre(0x77, 0x99, 0x02, 0x00, 0x02, 0x99, 0xDF, 0x1F, 0xFF, 0xFF));
}

} // namespace
