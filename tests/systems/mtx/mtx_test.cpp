// The MTX 512 with firmware of our own: its paging, screen, interrupts, sound, keyboard and tape files.
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

class Mtx512 : public testing::Test {
protected:
    void SetUp() override {
        const Bytes os = read_guest("mtx_firmware");
        if (os.empty()) GTEST_SKIP() << skip_reason();
        write_file("bios/mtx512/osrom", os);
        write_file("bios/mtx512/basicrom", Bytes(8_KiB, 0xBA));
        write_file("bios/mtx512/assemrom", Bytes(8_KiB, 0xA5));
        std::filesystem::create_directories("software/mtx512");
    }

    static RunResult run(RunScript script) {
        script.arguments = {"mtx512", "-noautoframeskip", "-nothrottle"};
        script.capture_output = true;
        return run_program(script);
    }

    ScratchFolder folder;
};

TEST_F(Mtx512, CountsItsCtcShowsPlaysReadsKeysAndSavesAndLoadsThroughTheTapeRoutine) {
    int ticks_at_20 = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 20) ticks_at_20 = peek(0xE000) | peek(0xE001) << 8;
    };
    const RunResult result = run({.frames = 70,
                                  .presses = {{40, KEYCODE_A, 40}, {40, KEYCODE_F7, 40}},
                                  .peeks = {{0, 0xE000, 2}, {0, 0xE010, 16}, {0, 0xE200, 9}},
                                  .on_frame = step});
    ASSERT_EQ(result.memory.size(), 3u);
    // 4 MHz / 256 / 125 over 50 frames of a 50 Hz machine.
    EXPECT_NEAR((result.memory[0][0] | result.memory[0][1] << 8) - ticks_at_20, 125, 1);
    // A is row 5 bit 0; F7 is bit 1 of the extra port of rows 4-7, and so bit 1 of row 4's extra bits.
    EXPECT_THAT(result.memory[1], ElementsAre(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xF3, 0xF3, 0xF3, 0xF3,
                                              0xF1, 0xF3, 0xF3, 0xF3));
    // The nine bytes come back, but the ninth: each block's last byte is the next one's first.
    EXPECT_THAT(Bytes(result.memory[2].begin(), result.memory[2].begin() + 8),
                ElementsAre(0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88));
    EXPECT_THAT(result.errors, HasSubstr("the tape file GAME was saved in ./software/mtx512"));
    const Bytes saved = read_file("software/mtx512/GAME");
    ASSERT_EQ(saved.size(), 27u);
    EXPECT_EQ(std::string(saved.begin() + 1, saved.begin() + 5), "GAME");
    EXPECT_THAT(Bytes(saved.begin() + 18, saved.begin() + 26),
                ElementsAre(0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88));

    // The 256 x 192 picture at x 15 and y 9: each cell's top row white, the rest dark blue.
    const Picture& screen = result.picture;
    constexpr u32 WHITE = 0xFFFFFF;
    const u32 blue = screen.at(15, 10);
    EXPECT_NE(blue, WHITE);
    EXPECT_THAT((std::array{screen.at(15, 9), screen.at(22, 9), screen.at(15, 17), screen.at(15 + 255, 9 + 184)}),
                ElementsAre(WHITE, WHITE, WHITE, WHITE));
    EXPECT_EQ(std::ranges::count(screen.pixels, WHITE), 8 * 32 * 24);

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 4'000'000.0 / (32 * 284), 2);
}

TEST_F(Mtx512, SaysWhyASaveHadNoFolderToGoTo) {
    std::filesystem::remove_all("software");
    const RunResult result = run({.frames = 70, .presses = {{40, KEYCODE_A, 40}, {40, KEYCODE_F7, 40}}});
    EXPECT_THAT(result.errors,
                HasSubstr("the tape file GAME was not saved: it goes into a folder mtx512, and ./software"));
    EXPECT_FALSE(std::filesystem::exists("software"));
}

/// The firmware with another name for its file, padded with blanks to the 16 bytes of the header's field.
void name_the_file(std::string name) {
    Bytes os = read_guest("mtx_firmware");
    const std::string field = "GAME            ";
    const auto at = std::search(os.begin(), os.end(), field.begin(), field.end());
    ASSERT_NE(at, os.end());
    name.resize(field.size(), ' ');
    std::ranges::copy(name, at);
    write_file("bios/mtx512/osrom", os);
}

TEST_F(Mtx512, TheTapeNameBecomesAFileOfTheImageFolderOrNothing) {
    write_file("software/GAME", "kept");
    for (const auto& [name, file] :
         {std::pair{"../../GAME", "GAME"}, {"sub/GAME", "GAME"}, {"a\\..\\b:PROG", "PROG"}}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all("software/mtx512");
        std::filesystem::create_directories("software/mtx512");
        name_the_file(name);
        const RunResult result = run({.frames = 20, .peeks = {{0, 0xE200, 8}}});
        EXPECT_THAT(result.memory.at(0), ElementsAre(0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88));
        EXPECT_EQ(read_file(std::string("software/mtx512/") + file).size(), 27u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("software/mtx512"), {}), 1);
    }
    for (const char* name : {"..", "../", "GA\tME"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all("software/mtx512");
        std::filesystem::create_directories("software/mtx512");
        name_the_file(name);
        const RunResult result = run({.frames = 20, .peeks = {{0, 0xE200, 8}}});
        EXPECT_THAT(result.memory.at(0), testing::Each(0));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("software/mtx512"), {}), 0);
    }
    EXPECT_EQ(as_text(read_file("software/GAME")), "kept");
}

TEST_F(Mtx512, ATapeFileThatCannotBeWrittenIsToldOnceAndEndsTheRunInError) {
    std::filesystem::create_directories("software/mtx512/GAME"); // a folder, which the file cannot replace
    const RunResult result = run({.frames = 20});
    EXPECT_EQ(result.exit_code, 3);
    const std::string told = "the tape file GAME could not be written";
    const auto first = result.errors.find(told);
    ASSERT_NE(first, std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find(told, first + 1), std::string::npos) << result.errors;
    EXPECT_TRUE(std::filesystem::is_directory("software/mtx512/GAME"));
}

/// The firmware made to only load: its nine bytes go to 0xE200 first, where the load then puts the file's, and the
/// save is jumped over, so that "GAME" is the file the test wrote.
void only_load() {
    Bytes os = read_guest("mtx_firmware");
    const auto find = [&](Bytes bytes) {
        const auto at = std::search(os.begin(), os.end(), bytes.begin(), bytes.end());
        EXPECT_NE(at, os.end());
        return at;
    };
    find({0x11, 0x00, 0xE1})[2] = 0xE2;                     // LD DE,0xE100 of the copy
    const auto save = find({0xAF, 0x32, 0x68, 0xFD});       // XOR A; LD (0xFD68),A
    const auto load = find({0x3E, 0x01, 0x32, 0x68, 0xFD}); // LD A,1; LD (0xFD68),A
    save[0] = 0x18;                                         // JR to the load
    save[1] = u8(load - save - 2);
    write_file("bios/mtx512/osrom", os);
}

TEST_F(Mtx512, ATapeFileTooLongOrTooShortForTheBlocksLoadsNoneOfThemAndIsTold) {
    only_load();
    Bytes header(18), data(9);
    for (u8 i = 0; i < 18; ++i) header[i] = u8(0x40 + i);
    for (u8 i = 0; i < 9; ++i) data[i] = u8(0xA1 + i);
    Bytes whole = header;
    whole.insert(whole.end(), data.begin(), data.end());
    Bytes oversized = whole;
    oversized.resize(64_KiB, 0x5A);
    const Bytes unloaded_header(17, 0), unloaded_data{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const struct {
        const char* name;
        Bytes file;
        bool header_loaded, data_loaded;
        const char* told;
    } cases[] = {
        {"whole", whole, true, true, nullptr},
        {"cut inside the data", Bytes(whole.begin(), whole.begin() + 20), true, false,
         "ends 2 bytes into a block of 9"},
        {"cut inside the header", Bytes(whole.begin(), whole.begin() + 10), false, false, "GAME is too short"},
        {"64 KiB", oversized, false, false, "GAME is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("software/mtx512/GAME", c.file);
        const RunResult result = run({.frames = 5, .peeks = {{0, 0xC012, 17}, {0, 0xE200, 8}}});
        ASSERT_EQ(result.memory.size(), 2u);
        // The header goes to 0xC011, where the name's last blank is.
        EXPECT_EQ(result.memory[0], c.header_loaded ? Bytes(header.begin() + 1, header.end()) : unloaded_header);
        EXPECT_EQ(result.memory[1], c.data_loaded ? Bytes(data.begin(), data.begin() + 8) : unloaded_data);
        if (c.told)
            EXPECT_THAT(result.errors, testing::HasSubstr(c.told));
        else
            EXPECT_THAT(result.errors, testing::Not(testing::HasSubstr("tape")));
        EXPECT_EQ(read_file("software/mtx512/GAME"), c.file);
    }
}

TEST_F(Mtx512, PagesRomAndRamAndReadsTheKeyboardOnlyForOneRow) {
    probe({"mtx512"}, {[] {
              EXPECT_EQ(peek(0x2000), 0xBA);
              port_out(0x00, {0x10});
              EXPECT_EQ(peek(0x2000), 0xA5);
              port_out(0x00, {0x20});
              EXPECT_EQ(peek(0x2000), peek(0x0000));
              // Page 1's first byte is at 0xA000, its last 8 KB at 0x4000; page 0 is elsewhere.
              port_out(0x00, {0x01});
              poke(0xA000, 0x12);
              poke(0x4000, 0x34);
              poke(0xC000, 0x56);
              port_out(0x00, {0x00});
              EXPECT_THAT((std::array{peek(0xA000), peek(0x4000), peek(0xC000)}),
                          ElementsAre(0xCD, 0xCD, 0x56)); // the RAM's first fill
              port_out(0x00, {0x01});
              EXPECT_THAT((std::array{peek(0xA000), peek(0x4000)}), ElementsAre(0x12, 0x34));
              // Writes to the ROMs change nothing.
              poke(0x0100, 0x99);
              poke(0x2100, 0x99);
              EXPECT_NE(peek(0x0100), 0x99);
              EXPECT_NE(peek(0x2100), 0x99);
              port_out(0x05, {0xFC}); // two rows driven
              EXPECT_EQ(port_in(0x05), 0);
              EXPECT_EQ(port_in(0x06), 0xF0);
          }});
}

} // namespace
