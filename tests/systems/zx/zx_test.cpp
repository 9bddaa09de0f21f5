// The ZX80 and ZX81 family with firmware of our own: the picture that the CPU makes through the display file, a
// key, memory images and tapes played to a LOAD, and the records.
#include "core/driver.h"
#include "core/scheduler.h"
#include "files/hash.h"
#include "frontend/listings/listings.h"
#include "support/archived_file.h"
#include "support/bytes_read.h"
#include "support/guests.h"
#include "support/occurrences.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/families.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using Bytes = std::vector<u8>;

constexpr u32 WHITE = 0xFFFFFF, BLACK = 0x000000;

const SystemDriver& record(std::string_view name) {
    const auto found = std::ranges::find(test_drivers, name, &SystemDriver::name);
    EXPECT_NE(found, test_drivers.end()) << name;
    return **found;
}

/// The firmware's font in RAM: row r of character n is n | (r & 3) << 6.
u8 ram_font(int code, int row) { return u8((code & 0x3F) | (row & 3) << 6); }

/// Codes of the firmware's display file: line 0 holds 0-31, line 1 32-63, line 2 0-31 inverted.
int code_at(int line, int column) {
    switch (line) {
    case 0: return column;
    case 1: return 32 + column;
    case 2: return 0x80 | column;
    default: return 0;
    }
}

/// After the sync the scan line counter stands at the last line, and the seven empty lines take 56 scan lines, so
/// that text line 0 starts at scan line 55.
constexpr int FIRST_TEXT_LINE = 55;

/// The eight dots of one character row as the host shows them.
std::array<u32, 8> dots(const Picture& picture, int top, int line, int column, int row) {
    std::array<u32, 8> result{};
    for (int x = 0; x < 8; ++x) result[x] = picture.at(column * 8 + x, FIRST_TEXT_LINE - top + line * 8 + row);
    return result;
}

std::array<u32, 8> expected(u8 pattern, u32 paper) {
    std::array<u32, 8> result{};
    for (int x = 0; x < 8; ++x) result[x] = pattern >> (7 - x) & 1 ? BLACK : paper;
    return result;
}

u8 shown(int code, int row, u8 (*font)(int, int)) {
    const u8 pattern = font(code, row);
    return code & 0x80 ? u8(~pattern) : pattern;
}

class Zx : public testing::Test {
protected:
    void SetUp() override {
        firmware = read_guest("zx_firmware");
        if (firmware.empty()) GTEST_SKIP() << skip_reason();
    }
    RunResult run(std::string_view system, std::vector<std::string> arguments = {}, std::vector<KeyPress> presses = {},
                  int frames = 40) {
        arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
        return run_program({.arguments = arguments,
                            .system = &record(system),
                            .frames = frames,
                            .presses = std::move(presses),
                            .capture_output = true});
    }
    ScratchFolder folder;
    Bytes firmware;
};

TEST_F(Zx, EveryModelDrawsTheDisplayFileWithItsFontAndPaper) {
    // The clones take their character rows from their own ROM, at the same index kept within its 512 bytes.
    static Bytes clone_font(512);
    for (std::size_t i = 0; i < clone_font.size(); ++i) clone_font[i] = u8(i * 7 + 3);

    struct Case {
        const char* name;
        const char* rom;
        std::size_t rom_size;
        const char* font;
        int top;
        u32 paper;
    };
    for (const Case& c :
         {Case{"zx80", "zx80.rom", 4096, nullptr, 48, WHITE}, Case{"aszmic", "aszmic.rom", 4096, nullptr, 48, WHITE},
          Case{"zx81", "zx81.rom", 8192, nullptr, 48, WHITE}, Case{"zx81a", "zx81a.rom", 8192, nullptr, 48, WHITE},
          Case{"zx81b", "zx81b.rom", 8192, nullptr, 48, WHITE},
          Case{"ts1000", "zx81a.rom", 8192, nullptr, 17, 0x40F4F4},
          Case{"pc8300", "8300_org.rom", 8192, "8300_fnt.bin", 17, WHITE},
          Case{"pow3000", "pow3000.rom", 8192, "pow3000.chr", 17, WHITE},
          Case{"lambda", "lambda.rom", 8192, "8300_fnt.bin", 17, WHITE}}) {
        SCOPED_TRACE(c.name);
        const std::string folder_name = std::string("bios/") + c.name + "/";
        write_file(folder_name + c.rom, Bytes(firmware.begin(), firmware.begin() + std::ptrdiff_t(c.rom_size)));
        if (c.font) write_file(folder_name + c.font, clone_font);
        const RunResult result = run(c.name);
        ASSERT_EQ(result.picture.width, 256);
        ASSERT_EQ(result.picture.height, 230);
        u8 (*font)(int, int) = ram_font;
        if (c.font) font = [](int code, int row) { return clone_font[std::size_t((code & 0x3F) << 3 | row)]; };
        for (int line = 0; line < 3; ++line)
            for (int column = 0; column < 32; ++column)
                for (int row = 0; row < 8; ++row)
                    ASSERT_EQ(dots(result.picture, c.top, line, column, row),
                              expected(shown(code_at(line, column), row, font), c.paper))
                        << "line " << line << " column " << column << " row " << row;
        // The empty lines above draw nothing.
        for (int y = FIRST_TEXT_LINE - c.top - 7; y < FIRST_TEXT_LINE - c.top; ++y)
            EXPECT_EQ(result.picture.at(100, y), c.paper) << y;
    }
}

TEST_F(Zx, AHeldKeyClearsItsBitOfTheHalfRow) {
    write_file("bios/zx81/zx81.rom", firmware);
    const auto key_code = [](const RunResult& result) {
        for (int code = 0; code < 0x20; ++code)
            if (dots(result.picture, 48, 3, 0, 1) == expected(ram_font(code, 1), WHITE)) return code;
        return -1;
    };
    EXPECT_EQ(key_code(run("zx81")), 0x1F);
    EXPECT_EQ(key_code(run("zx81", {}, {{32, KEYCODE_Z, 20}})), 0x1D);
    EXPECT_EQ(key_code(run("zx81", {}, {{32, KEYCODE_LSHIFT, 20}})), 0x1E);
    // A cursor key is SHIFT and its digit: "(UP)" holds SHIFT on this half-row.
    EXPECT_EQ(key_code(run("zx81", {}, {{32, KEYCODE_UP, 20}})), 0x1E);
}

/// The codes that line `line` shows in its first columns.
std::vector<int> codes_on(const RunResult& result, int line, int count) {
    std::vector<int> codes;
    for (int column = 0; column < count; ++column) {
        int found = -1;
        for (int code = 0; code < 0x100 && found < 0; ++code)
            if ((code & 0x40) == 0 &&
                dots(result.picture, 48, line, column, 0) == expected(shown(code, 0, ram_font), WHITE) &&
                dots(result.picture, 48, line, column, 1) == expected(shown(code, 1, ram_font), WHITE))
                found = code;
        codes.push_back(found);
    }
    return codes;
}

TEST_F(Zx, AMountedImageLandsAt4009AtTheFirstNmi) {
    write_file("bios/zx81/zx81.rom", firmware);
    write_file("game.p", Bytes{0x01, 0x02, 0x83, 0x24, 0x3F});
    const RunResult result = run("zx81", {"-cassette", "./game.p"});
    EXPECT_THAT(codes_on(result, 4, 6), testing::ElementsAre(0x01, 0x02, 0x83, 0x24, 0x3F, 0x00));
    // Without an image the area stays clear and the ROM's own NMI routine runs.
    EXPECT_THAT(codes_on(run("zx81"), 4, 2), testing::ElementsAre(0x00, 0x00));
}

TEST_F(Zx, LoadPlaysTheNamedFileOfTheSystemFolderAfterItsName) {
    write_file("bios/zx81/zx81.rom", firmware);
    write_file("bios/zx81/AB.P", Bytes{0x10, 0x81, 0x3E});
    const RunResult result = run("zx81", {}, {{4, KEYCODE_L, 10}}, 260);
    // The name's codes come first, the last with bit 7 set, then the file's bytes.
    EXPECT_THAT(codes_on(result, 5, 6), testing::ElementsAre(0x26, 0xA7, 0x10, 0x81, 0x3E, 0x00));
}

// A file is read as it is found, and one far longer than memory is read no further than a program can reach.
TEST_F(Zx, LoadReadsALongFileOnlyAsFarAsMemoryReaches) {
    write_file("bios/zx81/zx81.rom", firmware);
    write_file("bios/zx81/AB.P", Bytes{0x10, 0x81, 0x3E});
    std::filesystem::resize_file("bios/zx81/AB.P", 512_MiB); // sparse: it takes no room
    const u64 before = bytes_read();
    const RunResult result = run("zx81", {}, {{4, KEYCODE_L, 10}}, 260);
    EXPECT_LT(bytes_read() - before, 1_MiB);
    EXPECT_THAT(codes_on(result, 5, 6), testing::ElementsAre(0x26, 0xA7, 0x10, 0x81, 0x3E, 0x00));
}

// One in the system's archive is inflated only as far as memory reaches: a longer member is told as too long and
// passed over as a file that is not there, so that nothing is played.
TEST_F(Zx, LoadTellsOfAnArchivedFileLongerThanMemoryReaches) {
    write_file("bios/zx81/zx81.rom", firmware);
    constexpr std::size_t LONGEST = 0x10000 - 0x4009;
    for (const std::size_t length : {LONGEST, LONGEST + 1}) {
        SCOPED_TRACE(length);
        std::filesystem::remove("bios/zx81.zip");
        Bytes program{0x10, 0x81, 0x3E};
        program.resize(length);
        write_file("AB.P", program);
        ASSERT_EQ(shell("zip -qjm bios/zx81.zip AB.P").exit_code, 0);
        const RunResult result = run("zx81", {}, {{4, KEYCODE_L, 10}}, 260);
        const bool longer = length > LONGEST;
        EXPECT_THAT(codes_on(result, 5, 3),
                    longer ? testing::ElementsAre(0x00, 0x00, 0x00) : testing::ElementsAre(0x26, 0xA7, 0x10));
        const std::string word = too_long_word("program", "zx81.zip/AB.P", length, LONGEST);
        EXPECT_EQ(count_of(result.errors, word), longer ? 1u : 0u) << result.errors;
    }
}

TEST_F(Zx, ThePlayerFallsIdleAfterItsTrailerSoThatASecondLoadPlaysAgain) {
    write_file("bios/zx81/zx81.rom", firmware);
    write_file("bios/zx81/AB.P", Bytes{0x10, 0x81, 0x3E});
    // The first file's header, bytes and trailer are over by frame 200; by then the file holds other bytes.
    const RunResult result = run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                                          .system = &record("zx81"),
                                          .frames = 420,
                                          .presses = {{4, KEYCODE_L, 10}, {230, KEYCODE_L, 10}},
                                          .on_frame =
                                              [](int frame) {
                                                  if (frame == 200) write_file("bios/zx81/AB.P", Bytes{0x22, 0x05});
                                              },
                                          .capture_output = true});
    EXPECT_THAT(codes_on(result, 5, 5), testing::ElementsAre(0x26, 0xA7, 0x22, 0x05, 0x3E));
}

TEST_F(Zx, AResetLeavesAPlayingTapePlaying) {
    write_file("bios/zx81/zx81.rom", firmware);
    write_file("bios/zx81/AB.P", Bytes{0x10, 0x81, 0x3E});
    // The header of the first LOAD runs until about frame 147; the reset at 100 restarts the firmware, whose second
    // LOAD takes the rest of that header and the bytes after it. A player started afresh would still be in the
    // header of the second LOAD at frame 200.
    const RunResult result = run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                                          .system = &record("zx81"),
                                          .frames = 200,
                                          .presses = {{4, KEYCODE_L, 10}, {110, KEYCODE_L, 10}},
                                          .on_frame =
                                              [](int frame) {
                                                  if (frame == 100) machine_reset();
                                              },
                                          .capture_output = true});
    EXPECT_THAT(codes_on(result, 5, 6), testing::ElementsAre(0x26, 0xA7, 0x10, 0x81, 0x3E, 0x00));
}

// The played signal also sounds, each change of level a step of the speaker. A 1 bit is eight changes, 0.348 ms
// after the level rose and 0.298 ms after it fell, a tone of 1,548 Hz; each bit ends with a pause of 1.648 ms before
// the next bit's first change, which a 1 bit makes 0.348 ms later still.
TEST_F(Zx, ThePlayedTapesToneAndPausesLastAsLongAsTheyShould) {
    write_file("bios/zx81/zx81.rom", firmware);
    Bytes file(16);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = u8(i * 37 + 0x5A);
    write_file("bios/zx81/AB.P", file);
    const RunResult result = run("zx81", {}, {{4, KEYCODE_L, 10}}, 260);
    const Track track = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    ASSERT_GT(track.swing(), 0);
    const double middle = (track.lowest() + track.highest()) / 2.0;
    std::vector<std::vector<double>> bursts; // the times of the steps, in runs less than 0.5 ms apart
    double last = -1;
    for (std::size_t i = 1; i < track.samples.size(); ++i) {
        if ((track.samples[i - 1] < middle) == (track.samples[i] < middle)) continue;
        const double now = double(i) / track.sample_rate;
        if (bursts.empty() || now - last > 0.0005) bursts.emplace_back();
        bursts.back().push_back(last = now);
    }

    double tone = 0, pauses[2] = {};
    int ones = 0, pause_counts[2] = {};
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        if (bursts[i].size() == 8) { // a 1 bit: three whole periods from its first change
            tone += 3 / (bursts[i][6] - bursts[i][0]);
            ++ones;
        }
        const auto is_bit = [](const std::vector<double>& burst) { return burst.size() == 4 || burst.size() == 8; };
        if (i == 0 || !is_bit(bursts[i]) || !is_bit(bursts[i - 1])) continue;
        const double pause = bursts[i].front() - bursts[i - 1].back();
        if (pause > 0.003) continue; // a byte that came later, or none
        const bool before_a_one = bursts[i].size() == 8;
        pauses[before_a_one] += pause;
        ++pause_counts[before_a_one];
    }
    ASSERT_GT(ones, 40);
    ASSERT_GT(pause_counts[0], 20);
    ASSERT_GT(pause_counts[1], 20);
    EXPECT_NEAR(tone / ones, 1 / 0.000646, 1 / 0.000646 / 100);
    EXPECT_NEAR(pauses[0] / pause_counts[0], 0.001648, 0.001648 / 100);
    EXPECT_NEAR(pauses[1] / pause_counts[1], 0.001996, 0.001996 / 100);
}

TEST_F(Zx, LoadTakesTheFileOfTheParentsFolderButNoNameWithADot) {
    write_file("bios/zx81a/zx81a.rom", firmware);
    write_file("bios/zx81/AB.81", Bytes{0x05});
    EXPECT_THAT(codes_on(run("zx81a", {}, {{4, KEYCODE_L, 10}}, 240), 5, 4),
                testing::ElementsAre(0x26, 0xA7, 0x05, 0x00));

    // A name with a "." (or a "/") is no plain file name, so "A.B" finds no file, though "A.B.P" stands in the
    // folder: the firmware keeps waiting for a signal and the line for the tape's bytes stays as it was.
    write_file("bios/zx81/zx81.rom", firmware);
    write_file("bios/zx81/A.B.P", Bytes{0x06});
    const RunResult dotted = run("zx81", {}, {{4, KEYCODE_K, 10}}, 240);
    EXPECT_THAT(codes_on(dotted, 5, 2), testing::ElementsAre(0x00, 0x00));

    // The name follows the first 0xEF near DE only if a quote follows that: a later pair is not looked for.
    write_file("bios/zx81/AB.P", Bytes{0x06});
    const RunResult stray = run("zx81", {}, {{4, KEYCODE_J, 10}}, 240);
    EXPECT_THAT(codes_on(stray, 5, 2), testing::ElementsAre(0x00, 0x00));
}

TEST(ZxRecords, AreKnownByTheirRomsButCannotBeRun) {
    for (const char* name : {"zx80", "aszmic", "zx81", "zx81a", "zx81b", "ts1000", "pc8300", "pow3000", "lambda"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::ranges::find(drivers, std::string_view(name), &SystemDriver::name), drivers.end());
        const SystemDriver& system = record(name);
        EXPECT_EQ(system.flags, 0x8008u);
        EXPECT_STREQ(system.source_file, "systems/zx");
    }
    EXPECT_EQ(record("ts1000").parent, &record("zx81"));
    EXPECT_EQ(record("aszmic").parent, &record("zx80"));
    EXPECT_EQ(record("zx81").parent, &driver_0);
}

/// `size` bytes whose CRC-32 is `crc`: zeros, then the four bytes that bring the CRC there.
Bytes with_crc(std::size_t size, u32 crc) {
    Bytes data(size - 4);
    u32 wanted = ~crc;
    for (int bit = 0; bit < 32; ++bit) wanted = wanted & 0x80000000 ? (wanted ^ 0xEDB88320) << 1 | 1 : wanted << 1;
    wanted ^= ~compute_crc32(data);
    for (int byte = 0; byte < 4; ++byte) data.push_back(u8(wanted >> 8 * byte));
    return data;
}

TEST(ZxRecords, RomIdentificationNamesEachDumpsRecords) {
    const ScratchFolder folder;
    const struct {
        u32 crc;
        std::size_t size;
        std::vector<std::string> names; ///< the file's name in each record that holds it, and the record's description
    } cases[] = {
        {0x4C7FC597, 4096, {"zx80.rom", "ZX-80"}},
        {0x6C123536, 4096, {"aszmic.rom", "ZX.Aszmic"}},
        {0xFCBBD617, 8192, {"zx81.rom", "ZX-81"}},
        {0x4B1DD6EB, 8192, {"zx81a.rom", "ZX-81 (2nd rev)", "Timex Sinclair 1000"}},
        {0x522C37B8, 8192, {"zx81b.rom", "ZX-81 (3rd rev)"}},
        {0xA350F2B1, 8192, {"8300_org.rom", "PC8300"}},
        {0x8A49B2C3, 8192, {"pow3000.rom", "Power 3000", "lambda.rom", "Lambda 8300"}},
        {0x6BD0408C, 512, {"8300_fnt.bin", "PC8300", "Lambda 8300"}},
        {0x1C42FE46, 512, {"pow3000.chr", "Power 3000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        const Bytes dump = with_crc(c.size, c.crc);
        ASSERT_EQ(compute_crc32(dump), c.crc);
        write_file("dump", dump);
        listing_options.ident_mode = IDENT_FILES;
        testing::internal::CaptureStdout();
        frontend_ident("dump");
        const std::string shown = testing::internal::GetCapturedStdout();
        listing_options = {};
        for (const std::string& name : c.names) EXPECT_THAT(shown, testing::HasSubstr(name));
    }
}

} // namespace
