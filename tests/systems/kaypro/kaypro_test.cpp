// The Kaypro 2x with a stand-in of our own for its command processor: a disk made by the CP/M tools is read through
// the host's BIOS, a file written through it is read back by those tools, keys are echoed and the bell rings.
#include "core/scheduler.h"
#include "files/file.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/kaypro/kaypro.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

namespace {

using Bytes = std::vector<u8>;
using testing::HasSubstr;

constexpr std::size_t KAY2_SIZE = 80 * 10 * 512;

bool have_cpm_tools() {
    if (std::system("command -v mkfs.cpm cpmcp cpmls > /dev/null 2>&1") == 0) return true;
    note_missing("cpmtools is not installed: scripts/install-packages test");
    return false;
}

std::string command_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (const std::size_t count = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

/// Each glyph's top row is its own code, so that the screen's text can be read back from its pixels.
Bytes font() {
    Bytes glyphs(0x1000);
    for (int code = 0; code < 256; ++code) glyphs[std::size_t(code) * 16] = u8(code);
    return glyphs;
}

/// The characters of a row, from the top line of its cells: lit dots are green.
std::string row_text(const Picture& screen, int row, int count) {
    std::string text;
    for (int cell = 0; cell < count; ++cell) {
        u8 code = 0;
        for (int dot = 0; dot < 8; ++dot)
            if (screen.at(cell * 8 + dot, row * 16) != 0) code |= u8(0x80 >> dot);
        text += char(code);
    }
    return text;
}

TEST(Kaypro, ReadsACpmToolsDiskThroughItsBiosWritesAFileTheToolsReadBackEchoesAKeyAndRings) {
    if (read_guest("kaypro_ccp").empty() || !have_cpm_tools()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    write_file("bios/kaypro/kaypro2x.fnt", font());
    write_file("bios/kaypro/cpm62k.sys", read_guest("kaypro_ccp"));
    write_file("hello.txt", std::string_view("HELLO FROM TOOLS\r\n"));
    ASSERT_EQ(std::system("mkfs.cpm -f kpiv disk.dsk && cpmcp -f kpiv disk.dsk hello.txt 0:HELLO.TXT"), 0);
    Bytes disk = read_file("disk.dsk");
    ASSERT_LE(disk.size(), KAY2_SIZE);
    disk.resize(KAY2_SIZE, 0xE5);
    write_file("disk.dsk", disk);

    const RunResult result =
        run_program({.arguments = {"kaypro", "-flop", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                     .frames = 90,
                     .presses = {{60, KEYCODE_K, 63}},
                     .peeks = {{0, 0x8100, 5}}});
    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_EQ(std::string(result.memory[0].begin(), result.memory[0].end()), "HELLO");
    EXPECT_EQ(row_text(result.picture, 0, 16), "HELLO FROM TOOLS");
    EXPECT_EQ(row_text(result.picture, 1, 1), "k");

    // The directory's second entry, at track 1 of the image, and the file that the tools read from the disk.
    const Bytes written = read_file("disk.dsk");
    ASSERT_EQ(written.size(), KAY2_SIZE);
    EXPECT_EQ(std::string(written.begin() + 5120 + 33, written.begin() + 5120 + 44), "OUT     TXT");
    EXPECT_THAT(command_output("cpmls -f kpiv disk.dsk"), HasSubstr("out.txt"));
    ASSERT_EQ(std::system("cpmcp -f kpiv disk.dsk 0:OUT.TXT out.txt"), 0);
    const Bytes out = read_file("out.txt");
    EXPECT_EQ(std::string(out.begin(), out.begin() + 23), "WRITTEN BY THE KAYPRO\r\n");

    // The bell after the echo: a square wave of 500 Hz.
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(1.05, 0.15).pitch(), 500, 5);
}

/// A stand-in for the command processor that asks for record 40 of track 1, one past the track's last, then writes
/// the record at 0xFFC0, which runs past the top of memory, to track 1, sector 0; it keeps both results at 0x9000.
Bytes bounds_program() {
    // clang-format off
    Bytes program = {
        0x00, 0x00, 0x00,       // 0xDE00
        0x31, 0xF0, 0xDD,       // ld sp, 0xDDF0
        0x0E, 0x00,             // ld c, 0
        0xCD, 0x1B, 0xF4,       // call SELDSK
        0x01, 0x01, 0x00,       // ld bc, 1
        0xCD, 0x1E, 0xF4,       // call SETTRK
        0x0E, 0x28,             // ld c, 40
        0xCD, 0x21, 0xF4,       // call SETSEC
        0x01, 0x00, 0x80,       // ld bc, 0x8000
        0xCD, 0x24, 0xF4,       // call SETDMA
        0xCD, 0x27, 0xF4,       // call READ
        0x32, 0x00, 0x90,       // ld (0x9000), a
        0x0E, 0x00,             // ld c, 0
        0xCD, 0x21, 0xF4,       // call SETSEC
        0x01, 0xC0, 0xFF,       // ld bc, 0xFFC0
        0xCD, 0x24, 0xF4,       // call SETDMA
        0xCD, 0x2A, 0xF4,       // call WRITE
        0x32, 0x01, 0x90,       // ld (0x9001), a
        0x18, 0xFE,             // jr $
    };
    // clang-format on
    program.resize(0x1600);
    return program;
}

TEST(Kaypro, RefusesARecordPastTheTrackWrapsTheDmaAddressAndKeepsItsDiskAcrossAReset) {
    const ScratchFolder folder;
    write_file("bios/kaypro/kaypro2x.fnt", font());
    write_file("bios/kaypro/cpm62k.sys", bounds_program());
    write_file("disk.dsk", Bytes(KAY2_SIZE, 0xE5));

    // The reset fills memory anew, so the results read at the end are those of the second run.
    const RunResult result = run_program({.arguments = {"kaypro", "-flop", "./disk.dsk", "-nothrottle"},
                                          .frames = 20,
                                          .peeks = {{0, 0x9000, 2}},
                                          .on_frame = [](int frame) {
                                              if (frame == 10) machine_reset();
                                          }});
    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_EQ(result.memory[0][0], 0xFF) << "record 40 of a track of 40";
    EXPECT_EQ(result.memory[0][1], 0x00) << "the write after the reset";

    // Track 1, sector 0: the stubs from 0xFFC0, then page zero from 0x0000 with the return at 0x0038.
    const Bytes disk = read_file("disk.dsk");
    ASSERT_EQ(disk.size(), KAY2_SIZE);
    const auto record = disk.begin() + 5120;
    EXPECT_EQ(Bytes(record, record + 4), (Bytes{0x3E, 0x04, 0x18, 0x34}));
    EXPECT_EQ(Bytes(record + 64, record + 72), (Bytes{0xC3, 0x03, 0xF4, 0x80, 0x00, 0xC3, 0x06, 0xE6}));
    EXPECT_EQ(record[64 + 0x38], 0xC9);
    EXPECT_EQ(disk[5120 + 128], 0xE5);

    // The start-up banner, which nothing here clears: the title, and block dots in the same columns of four rows.
    EXPECT_EQ(row_text(result.picture, 0, 32), "hoxel KAYPRO Terminal Emulator  ");
    for (const auto& [row, blocks] : {std::pair{0, '\x8F'}, {1, '\xB3'}, {2, '\xCC'}, {3, '\xF0'}})
        EXPECT_EQ(row_text(result.picture, row, 41).substr(32), std::string(8, blocks) + ' ') << row;
    EXPECT_EQ(row_text(result.picture, 4, 23), "hoxel CP/M 2.2 Emulator");
}

// A disk of any other length is refused with its own: one that is longer than a KAY2 disk by 4 GiB is not told as
// being of the very length it must have.
TEST(Kaypro, ADiskOfAnotherLengthIsRefusedWithItsWholeLength) {
    const ScratchFolder folder;
    write_file("bios/kaypro/kaypro2x.fnt", font());
    write_file("bios/kaypro/cpm62k.sys", bounds_program());
    write_file("disk.dsk", Bytes{});
    std::filesystem::resize_file("disk.dsk", (u64{1} << 32) + KAY2_SIZE); // sparse: nothing is written
    const RunResult result =
        run_program({.arguments = {"kaypro", "-flop", "./disk.dsk"}, .frames = 1, .capture_output = true});
    EXPECT_NE(result.exit_code, 0);
    EXPECT_THAT(result.output + result.errors, HasSubstr("a disk has 409600 bytes, not 4295376896"));
}

TEST(Kaypro, AHeldKeyRepeatsThirtyFramesOnThenEveryFiveAndKeysOfOneFrameComeOnePerFrame) {
    const ScratchFolder folder;
    Bytes idle = {0x00, 0x00, 0x00, 0x18, 0xFE}; // jr $
    idle.resize(0x1600);
    write_file("bios/kaypro/kaypro2x.fnt", font());
    write_file("bios/kaypro/cpm62k.sys", idle);

    // The queue is emptied after every frame, noting the frame of each code.
    std::vector<std::pair<int, u8>> codes;
    run_program({.arguments = {"kaypro", "-nothrottle"},
                 .frames = 90,
                 .presses = {{10, KEYCODE_K, 52}, {10, KEYCODE_J, 52}},
                 .on_frame = [&](int frame) {
                     while (kaypro::kaypro_const_r(0)) codes.emplace_back(frame, kaypro::kaypro_conin_r(0));
                 }});
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0].second, 'j');
    std::vector<int> gaps;
    for (std::size_t i = 1; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].second, 'k') << i;
        gaps.push_back(codes[i].first - codes[i - 1].first);
    }
    // J and K went down in one frame: J first, then K in the next frame, then the repeats of K, the last taken.
    EXPECT_THAT(gaps, testing::ElementsAre(1, 30, 5, 5, 5, 5));
}

TEST(Kaypro, TheTerminalKeepsItsStatusLineClampsTheCursorTabsAndDrawsGraphicsPairsAndDots) {
    const ScratchFolder folder;
    // A stand-in that writes its text to the console port and stops.
    Bytes program = {0x00, 0x00, 0x00, 0x21, 0x11, 0xDE,                   // ld hl, text
                     0x7E, 0xB7, 0x28, 0x05, 0xD3, 0x6E, 0x23, 0x18, 0xF7, // out each byte up to a 0
                     0x18, 0xFE};                                          // jr $
    constexpr std::string_view pieces[] = {
        "\x1A",                  // clear the screen
        "\033=8 STATUS",         // row 24
        "\033B7\x1A",            // preserve the status line, and clear the rest
        "\033=7%\tT\nB",         // a tab from column 5 of row 23, then a line feed that scrolls rows 0-23 alone
        "\033=>\x84Z",           // row 30 and column 100 are row 24 and column 79
        "\033=  \033B5\x80\x85", // a graphics pair at row 0
        "\033C5Q",               // then a letter
        "\033* \"\033* $",       // dots on the letter and on the space beside it
        "\033C4",                // no cursor
    };
    for (const std::string_view piece : pieces) program.insert(program.end(), piece.begin(), piece.end());
    program.push_back(0);
    program.resize(0x1600);
    write_file("bios/kaypro/kaypro2x.fnt", font());
    write_file("bios/kaypro/cpm62k.sys", program);

    const RunResult result = run_program({.arguments = {"kaypro", "-nothrottle"}, .frames = 10});
    EXPECT_EQ(row_text(result.picture, 0, 4), "\x85Q\x82 ");
    EXPECT_EQ(row_text(result.picture, 22, 10), "        T ");
    EXPECT_EQ(row_text(result.picture, 23, 10), std::string(9, ' ') + "B");
    EXPECT_EQ(row_text(result.picture, 24, 80), "STATUS" + std::string(73, ' ') + "Z");
}

TEST(Kaypro, TheKeyQueueHoldsFifteenCodesAndDropsTheSixteenthWithABell) {
    const ScratchFolder folder;
    Bytes idle = {0x00, 0x00, 0x00, 0x18, 0xFE}; // jr $
    idle.resize(0x1600);
    write_file("bios/kaypro/kaypro2x.fnt", font());
    write_file("bios/kaypro/cpm62k.sys", idle);
    std::vector<u8> codes;
    const RunResult result =
        run_program({.arguments = {"kaypro", "-nothrottle"}, .frames = 30, .on_frame = [&](int frame) {
                         if (frame == 2)
                             for (u8 code = 1; code <= 16; ++code) kaypro::kaypro_conin_w(0, code);
                         if (frame == 3)
                             while (kaypro::kaypro_const_r(0)) codes.push_back(kaypro::kaypro_conin_r(0));
                     }});
    std::vector<u8> first_fifteen(15);
    std::iota(first_fifteen.begin(), first_fifteen.end(), u8(1));
    EXPECT_EQ(codes, first_fifteen);
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.1, 0.2).pitch(), 500, 5);
}

} // namespace
