// The Apple I, with a monitor of our own that fills the terminal, scrolls it by a line and echoes the keys.
#include "base/byte_writer.h"
#include "core/scheduler.h"
#include "support/guests.h"
#include "support/run_program.h"
#include "support/skip_reason.h"
#include "support/switches.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr Offset KEYS = 0x0200, KEYCOUNT = 0x0300;
constexpr int COLUMNS = 40, ROWS = 24;
// The keyboard's notice covers the screen for the first frames.
constexpr int READY = 120;

class Apple1 : public testing::Test {
protected:
    void SetUp() override {
        const Bytes monitor = read_guest("apple1_monitor");
        if (monitor.size() != 256) GTEST_SKIP() << skip_reason();
        Bytes memory(64_KiB);
        std::ranges::copy(monitor, memory.begin() + 0xFF00);
        // Each character shows its own code on each of its lines, the first dot from bit 0.
        Bytes font(0x400);
        for (std::size_t i = 0; i < font.size(); ++i) font[i] = u8(i / 8);
        install_rom_image("apple1", memory, font);
    }

    /// The character in a cell, read back from its dots on one line.
    static int cell(const RunResult& run, int column, int row) {
        int code = 0;
        for (int k = 0; k < 7; ++k)
            if (run.picture.at(7 * column + k, 8 * row + 3) == 0x00FF00)
                code |= 1 << k;
            else
                EXPECT_EQ(run.picture.at(7 * column + k, 8 * row + 3), 0x000000u);
        return code;
    }

    static RunResult run(std::vector<KeyPress> presses, std::function<void(int)> on_frame = {}) {
        return run_program({.arguments = {"apple1"},
                            .frames = READY + 40,
                            .presses = std::move(presses),
                            .peeks = {{0, KEYS, 4}, {0, KEYCOUNT, 2}},
                            .on_frame = std::move(on_frame)});
    }

    ScratchFolder folder;
};

TEST_F(Apple1, TheTerminalWrapsScrollsAndEchoesAKey) {
    const RunResult result = run({{READY, KEYCODE_Q}});
    ASSERT_EQ(result.exit_code, 0);
    // 961 letters from A: the 40th of a line lands in its last column, and the 961st scrolled the screen by a line.
    for (int row = 0; row < ROWS - 1; ++row)
        for (int column : {0, 1, 38, 39})
            EXPECT_EQ(cell(result, column, row), 'A' + ((row + 1) * COLUMNS + column) % 26) << column << ", " << row;
    EXPECT_EQ(cell(result, 0, 23), 'A' + 960 % 26);
    EXPECT_EQ(cell(result, 1, 23), 'Q');
    EXPECT_EQ(cell(result, 2, 23), 1); // the cursor
    EXPECT_EQ(cell(result, 3, 23), 0);
    // The key reads with bit 7 set. With 8 KB, $2000 keeps nothing.
    EXPECT_THAT(result.memory[0], ElementsAre(0xD1, 0, 0, 0));
    EXPECT_THAT(result.memory[1], ElementsAre(1, 0x00));
}

TEST_F(Apple1, TheTerminalComesBackWhenTheKeyboardsNoticeGoes) {
    // The monitor has long filled the screen and waits for a key when the notice goes and the screen is blackened.
    const RunResult result = run({});
    EXPECT_EQ(cell(result, 0, 0), 'A' + COLUMNS % 26);
    EXPECT_EQ(cell(result, 1, 23), 1); // the cursor
}

TEST_F(Apple1, EachKeyGivesTheCharacterOnItsLabel) {
    const RunResult result = run({{READY, KEYCODE_BACKSLASH2},
                                  {READY + 6, KEYCODE_BACKSLASH},
                                  {READY + 12, KEYCODE_LSHIFT, 4},
                                  {READY + 12, KEYCODE_QUOTE, 4},
                                  {READY + 18, KEYCODE_LSHIFT, 4},
                                  {READY + 18, KEYCODE_3, 4}});
    EXPECT_THAT(result.memory[0], ElementsAre(0x80 | '#', 0x80 | '\\', 0x80 | '@', 0x80 | '3'));
}

TEST_F(Apple1, RuboutErasesAndClearEmptiesTheScreen) {
    const RunResult rubout = run({{READY, KEYCODE_Q}, {READY + 6, KEYCODE_BACKSPACE}});
    EXPECT_EQ(cell(rubout, 0, 23), 'A' + 960 % 26);
    EXPECT_EQ(cell(rubout, 1, 23), 1); // the cursor, back where Q was
    EXPECT_EQ(cell(rubout, 2, 23), 0);
    EXPECT_THAT(rubout.memory[1], ElementsAre(2, 0x00));

    const RunResult cleared = run({{READY, KEYCODE_F2}, {READY + 6, KEYCODE_Q}});
    EXPECT_EQ(cell(cleared, 0, 0), 'Q');
    EXPECT_EQ(cell(cleared, 1, 0), 1);
    for (int row = 1; row < ROWS; ++row) EXPECT_EQ(cell(cleared, 5, row), 0) << row;
}

TEST_F(Apple1, ResetClearsTheMemoryAndStartsTheMonitor) {
    const RunResult result = run({{READY - 40, KEYCODE_Q}, {READY - 30, KEYCODE_F1}, {READY + 10, KEYCODE_W}});
    // The keys before the reset are gone; the screen is filled again.
    EXPECT_THAT(result.memory[0], ElementsAre(0x80 | 'W', 0, 0, 0));
    EXPECT_EQ(cell(result, 0, 0), 'A' + COLUMNS % 26);
    EXPECT_EQ(cell(result, 1, 23), 'W');
}

TEST_F(Apple1, With52KbTheMemoryAt2000Answers) {
    const RunResult result = run({}, [](int frame) {
        if (frame == 1) {
            set_switch("RAM Size", 0x01);
            machine_reset();
        }
    });
    EXPECT_THAT(result.memory[1], ElementsAre(0, 0x55));
}

TEST_F(Apple1, ASnapshotLandsAtItsAddressAndABadOneIsRefused) {
    const auto snapshot = [](std::string_view start, u16 address, std::string_view data_mark, std::size_t size) {
        ByteWriter file;
        file.text(start).be16(address).text(data_mark);
        for (int i = 0; file.data.size() < size; ++i) file.byte(u8(i * 3 + 1));
        return file.data;
    };
    write_file("good.snp", snapshot("LOAD:", 0x0280, "DATA:", 4096));
    write_file("cut.snp", snapshot("LOAD:", 0x0280, "DATA:", 4095));
    write_file("long.snp", snapshot("LOAD:", 0x0280, "DATA:", 4097));
    write_file("wrong.snp", snapshot("SAVE:", 0x0280, "DATA:", 4096));
    write_file("high.snp", snapshot("LOAD:", 0xF800, "DATA:", 4096));

    // Only the first 4,096 bytes of a longer file are read: its data ends at 0x0280 + 4,084.
    for (const char* name : {"./good.snp", "./long.snp"}) {
        SCOPED_TRACE(name);
        const RunResult good = run_program({.arguments = {"apple1", "-snapshot", name},
                                            .frames = 5,
                                            .peeks = {{0, 0x0280, 4}, {0, 0x027F}, {0, 0x0280 + 4083, 2}}});
        EXPECT_EQ(good.exit_code, 0);
        EXPECT_THAT(good.memory[0], ElementsAre(1, 4, 7, 10));
        EXPECT_THAT(good.memory[1], ElementsAre(0));
        EXPECT_THAT(good.memory[2], ElementsAre(u8(4083 * 3 + 1), 0));
    }
    for (const char* name : {"./cut.snp", "./wrong.snp", "./high.snp"}) {
        SCOPED_TRACE(name);
        const RunResult refused = run_program({.arguments = {"apple1", "-snapshot", name},
                                               .frames = 5,
                                               .peeks = {{0, 0xF800, 4}},
                                               .capture_output = true});
        EXPECT_THAT(refused.output + refused.errors, testing::HasSubstr("snapshot"));
        if (!refused.memory.empty()) {
            EXPECT_THAT(refused.memory[0], ElementsAre(0, 0, 0, 0));
        }
    }
}

} // namespace
