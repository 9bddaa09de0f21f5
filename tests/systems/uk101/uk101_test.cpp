// The UK101 and the Superboard II, in the real program with a monitor of our own.
#include "core/machine.h"
#include "input/ports.h"
#include "support/gfx_elements.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/tandy_firmware.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

// Runs the real program as either machine and checks its picture, keyboard, tape, RAM and
// character decoding. The fixture builds a ROM image around the guest monitor before each test,
// and skips the test when there is no monitor. The tests then go through run(), whose result holds
// the last picture, the captured output and the memory named in peeks, in the order they were
// listed. Where a test must look or act in mid-run, it does so in a frame callback, with its peeks
// and pokes under a CpuScope.
constexpr u32 WHITE = 0xFFFFFF;

class Uk101 : public testing::Test {
protected:
    // A skip here also keeps the test's body from running, so the tests can count on both systems
    // being installed.
    void SetUp() override {
        const Bytes monitor = read_guest("uk101_monitor");
        if (monitor.empty()) GTEST_SKIP() << skip_reason();
        Bytes memory(64_KiB);
        // Only 2 KiB lie between 0xF800 and the end of the image, so the monitor must be no longer
        // than that.
        std::ranges::copy(monitor, memory.begin() + 0xF800);
        // 'A' is a full block, 'B' its left half.
        Bytes characters(2_KiB);
        // A character takes eight bytes with bit 7 leftmost, so code 0x41 fills 0x208 to 0x20F.
        std::fill_n(characters.begin() + 'A' * 8, 8, 0xFF);
        std::fill_n(characters.begin() + 'B' * 8, 8, 0xF0);
        // No two of its lines are alike, so a line lost, moved or not doubled shows in the
        // graphics viewer's test.
        for (int row = 0; row < 8; ++row) characters['C' * 8 + row] = u8(0x80 >> row); // a diagonal
        for (const char* system : {"uk101", "superbrd"}) install_rom_image(system, memory, characters);
    }

    // The script is a copy, so the options can be added after the caller's own; the refusal test
    // needs the captured output.
    static RunResult run(RunScript script) {
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    ScratchFolder folder;
};

TEST_F(Uk101, BothShowTheirScreensReadKeysAndTheTape) {
    write_file("game.bas", "10 PRINT\r");
    for (const std::string system : {"uk101", "superbrd"}) {
        SCOPED_TRACE(system);
        // The monitor's counter at 0xF2 has its low byte first. Taking it at frame 20 and again
        // after the run leaves the start-up time out of the difference.
        int ticks_at_20 = 0;
        const auto step = [&](int frame) {
            const CpuScope scope(0);
            if (frame == 20) ticks_at_20 = peek(0xF2) | peek(0xF3) << 8;
        };
        const RunResult result = run({.arguments = {system, "-cassette", "./game.bas"},
                                      .frames = 50,
                                      .presses = {{40, KEYCODE_1, 10}, {40, KEYCODE_A, 10}},
                                      .peeks = {{0, 0xF2, 2}, {0, 0x0280, 8}, {0, 0xF0}, {0, 0x0300, 9}},
                                      .on_frame = step});
        const Picture& screen = result.picture;
        if (system == "uk101") {
            // Width and height in one number: 256 by 400, or 32 by 25 cells of 8 by 16 pixels.
            ASSERT_EQ(screen.width * 1000 + screen.height, 256'400);
            // 'A' from 0xD084 in the first cell, each line twice; the held 1 shows another beside it.
            EXPECT_THAT((std::array{screen.at(0, 0), screen.at(7, 15), screen.at(8, 0), screen.at(15, 15),
                                    screen.at(16, 0), screen.at(0, 16)}),
                        ElementsAre(WHITE, WHITE, WHITE, WHITE, 0, 0));
        } else {
            // With 64 cells to a row, offset 0x84 is 2 * 64 + 4, so that cell starts at x 4 * 8 =
            // 32 and y 2 * 16 = 32. The held 1 fills the next one, from x 40 to 47.
            ASSERT_EQ(screen.width * 1000 + screen.height, 512'256);
            // 'B' in the first cell; 0xD084 is the fifth cell of the third row.
            EXPECT_THAT((std::array{screen.at(0, 0), screen.at(3, 15), screen.at(4, 0), screen.at(32, 32),
                                    screen.at(40, 47), screen.at(48, 32)}),
                        ElementsAre(WHITE, WHITE, 0, WHITE, WHITE, 0));
        }
        const int ticks = result.memory[0][0] | result.memory[0][1] << 8;
        EXPECT_EQ(ticks - ticks_at_20, 30); // one a frame
        // 1 in the first row, A in the seventh; the keyless bit 0 reads 1.
        EXPECT_THAT(result.memory[1], ElementsAre(0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBF, 0xFF));
        // The tape's nine characters, counting the carriage return.
        EXPECT_THAT(result.memory[2], ElementsAre(9));
        EXPECT_EQ(as_text(result.memory[3]), "10 PRINT\r");
    }
}

TEST_F(Uk101, ACProgramForTheSuperboardRunsFromTape) {
    const Bytes loader = read_guest("uk101_loader"), program = read_guest("superbrd_hello");
    if (loader.empty() || program.empty()) GTEST_SKIP() << skip_reason();
    Bytes memory(64_KiB);
    std::ranges::copy(loader, memory.begin() + 0xF800);
    // Installed under the same name as in SetUp, so the loader takes the monitor's place for this
    // test.
    install_rom_image("superbrd", memory);
    write_file("hello.bas", program);
    // The library keeps its stack below 32 KiB.
    const RunResult result = run({.arguments = {"superbrd", "-ramsize", "40k", "-cassette", "./hello.bas"},
                                  .frames = 20,
                                  .peeks = {{0, 0x0280}, {0, 0xD000, 0x800}}});
    ASSERT_EQ(result.memory.size(), 2u);
    EXPECT_EQ(result.memory[0], Bytes{0x5A});
    EXPECT_THAT(as_text(result.memory[1]), HasSubstr("HELLO"));
}

TEST_F(Uk101, BothDecodeTheirCharactersWithEachLineTwiceForTheGraphicsViewer) {
    for (const std::string system : {"uk101", "superbrd"}) {
        std::vector<u32> rows;
        // A failed ASSERT leaves only this callback, not the test. If it fails from the first
        // frame, rows stays empty and the comparison below fails too.
        run({.arguments = {system}, .frames = 2, .on_frame = [&](int) {
                 ASSERT_NE(Machine->gfx_sets[0], nullptr);
                 const GfxSet& characters = *Machine->gfx_sets[0];
                 ASSERT_EQ(characters.element_count, 256U);
                 ASSERT_EQ(characters.width * 100 + characters.height, 816);
                 rows = element_rows(characters, 'C');
             }});
        std::vector<u32> diagonal;
        // Gives 0x80, 0x80, 0x40, 0x40 and so on to 0x01, 0x01: sixteen rows from eight stored
        // lines.
        for (int row = 0; row < 8; ++row) diagonal.insert(diagonal.end(), 2, 0x80U >> row);
        EXPECT_EQ(rows, diagonal) << system;
    }
}

TEST_F(Uk101, TheRamSizeDecidesWhichBanksHoldMemory) {
    // The addresses sit at the edges: 0x0800 is inside 4 KiB, 0x1000 is the first byte beyond it,
    // and 0x9FFF is the last of 40 KiB. A write where there is no RAM reads back as 0.
    for (const auto& [size, expected] :
         {std::pair{"4k", Bytes{0x11, 0, 0}}, {"8k", Bytes{0x11, 0x22, 0}}, {"40k", Bytes{0x11, 0x22, 0x33}}}) {
        SCOPED_TRACE(size);
        const auto step = [](int frame) {
            if (frame != 3) return;
            const CpuScope scope(0);
            poke(0x0800, 0x11);
            poke(0x1000, 0x22);
            poke(0x9FFF, 0x33);
        };
        const RunResult result = run({.arguments = {"uk101", "-ramsize", size},
                                      .frames = 5,
                                      .peeks = {{0, 0x0800}, {0, 0x1000}, {0, 0x9FFF}},
                                      .on_frame = step});
        ASSERT_EQ(result.memory.size(), 3u);
        EXPECT_EQ((Bytes{result.memory[0][0], result.memory[1][0], result.memory[2][0]}), expected);
    }
}

/// A shifted character is typed with the left shift key, row 7 bit 2, held down with its key: 1 is row 0 bit 7.
TEST_F(Uk101, TypingAShiftedCharacterHoldsShift) {
    bool together = false;
    // Both keys must be down in the same frame; seeing them in different frames does not count.
    const auto look = [&](int) { together |= (readinputport(7) & 0x04) == 0 && (readinputport(0) & 0x80) == 0; };
    run({.arguments = {"uk101"}, .frames = 30, .typing = {{5, "!"}}, .on_frame = look});
    EXPECT_TRUE(together);
}

TEST_F(Uk101, TheLatchSelectsRowsAndAnEmptyTapeIsRefused) {
    const auto step = [](int frame) {
        if (frame != 5) return;
        const CpuScope scope(0);
        // A 0 bit selects a row and a held key reads as 0. The first two answers equal the bytes
        // written, as plain memory would give; the third, 0x7F & 0xBF = 0x3F, can only come from
        // the keys.
        poke(0xDF00, 0x7F);
        EXPECT_EQ(peek(0xDF00), 0x7F);
        poke(0xDF00, 0xFF);
        EXPECT_EQ(peek(0xDF00), 0xFF);
        poke(0xDF00, 0x00); // every row: 1 and A together
        EXPECT_EQ(peek(0xDF00), 0x3F);
        EXPECT_EQ(peek(0xF000), 0); // no tape
        EXPECT_EQ(peek(0xF001), 0);
    };
    run({.arguments = {"uk101"}, .frames = 6, .presses = {{1, KEYCODE_1, 10}, {1, KEYCODE_A, 10}}, .on_frame = step});

    write_file("empty.bas", Bytes{});
    const RunResult refused = run({.arguments = {"uk101", "-cassette", "./empty.bas"}});
    // Both streams are searched, so it does not matter which one carries the message.
    EXPECT_THAT(refused.output + refused.errors, HasSubstr("empty.bas: the tape is empty"));
}

} // namespace
