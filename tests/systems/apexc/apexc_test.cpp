// The APEXC with drums of our own: a program that copies its reader tape to the punch, and the panel's switches.
#include "media/image.h"
#include "support/early_computer_programs.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "ui/glyphs.h"

#include <gmock/gmock.h>

namespace {

using namespace early_computer_programs;
using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 RED = 0xFF0000, DARK_RED = 0x320000, WHITE = 0xFFFFFF;
constexpr int NEWEST_LINE_Y = 176;

void expect_cell(const Picture& picture, int x, int y, char character) {
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 6; ++column) {
            const bool inked = ui_glyph_rows[std::size_t(u8(character)) * 8 + std::size_t(row)] & (0x80 >> column);
            EXPECT_EQ(picture.at(x + column, y + row), inked ? 0u : WHITE)
                << character << " at " << column << ", " << row;
        }
}

/// A drum word as the file holds it.
u32 word_of(const Bytes& drum, std::size_t address) {
    return u32(drum[4 * address]) << 24 | u32(drum[4 * address + 1]) << 16 | u32(drum[4 * address + 2]) << 8 |
           drum[4 * address + 3];
}

class Apexc : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Apexc, ADrumProgramCopiesTheReaderTapeToThePunchAndTheTeletyper) {
    // Letters shift, then "HELLO"; the top bits of each frame are not read.
    const Bytes tape = {31, 5, 4, 0xE9, 9, 3};
    write_file("copy.apc", apexc_drum(apexc_copy_tape(u32(tape.size()))));
    write_file("hello.tap", tape);
    const RunResult result = run_program({
        .arguments = {"apexc", "-cylinder", "./copy.apc", "-punchtape", "./hello.tap", "-punchtape", "./out.tap"},
        .frames = 120,
        .presses = {{5, KEYCODE_ENTER, 2}},
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(read_file("out.tap"), ElementsAre(31, 5, 4, 9, 9, 3));
    for (int column = 0; column < 5; ++column) expect_cell(result.picture, 8 * column, NEWEST_LINE_Y, "HELLO"[column]);
    // The program has stopped, and the drum went back to its file with the counter run up to 0.
    EXPECT_EQ(result.picture.at(3, 8 + 3), DARK_RED);
    EXPECT_EQ(result.picture.at(3, 3), RED);
    const Bytes drum = read_file("copy.apc");
    ASSERT_EQ(drum.size(), 4096u);
    EXPECT_EQ(word_of(drum, 30), 0u);
    EXPECT_EQ(word_of(drum, 0), word_of(apexc_drum(apexc_copy_tape(6)), 0));
}

TEST_F(Apexc, AReaderTapeTakenOutReadsAsBlank) {
    const Bytes tape(100, 31);
    write_file("copy.apc", apexc_drum(apexc_copy_tape(30)));
    write_file("long.tap", tape);
    run_program({
        .arguments = {"apexc", "-cylinder", "./copy.apc", "-punchtape", "./long.tap", "-punchtape", "./out.tap"},
        .frames = 240,
        .presses = {{5, KEYCODE_ENTER, 2}},
        .on_frame =
            [](int frame) {
                if (frame == 40) image_unload(image_from_devtype_and_index(DEVICE_PUNCHTAPE, 0));
            },
    });
    // The count was punched: some frames from the tape, then blanks.
    const Bytes punched = read_file("out.tap");
    ASSERT_EQ(punched.size(), 30u);
    const auto blank = std::ranges::find(punched, 0);
    ASSERT_NE(blank, punched.end());
    EXPECT_GT(blank - punched.begin(), 0);
    EXPECT_TRUE(std::all_of(punched.begin(), blank, [](u8 frame) { return frame == 31; }));
    EXPECT_TRUE(std::all_of(blank, punched.end(), [](u8 frame) { return frame == 0; }));
}

TEST_F(Apexc, ThePanelWritesARegisterAndReadsItBack) {
    // Bit #1 on, "Write instead of read" with "Read A"; bit #1 off again, so that the lamps go dark; then "Read A".
    const RunResult result = run_program({
        .arguments = {"apexc"},
        .frames = 40,
        .presses = {{5, KEYCODE_1},
                    {5, KEYCODE_X},
                    {10, KEYCODE_LSHIFT, 8},
                    {12, KEYCODE_2_PAD},
                    {20, KEYCODE_1},
                    {26, KEYCODE_2_PAD}},
    });
    const auto lamp = [&](int i) { return result.picture.at(8 * i + 3, 32 + 3); };
    EXPECT_EQ(lamp(0), RED);
    EXPECT_EQ(lamp(1), DARK_RED);
    EXPECT_EQ(lamp(31), RED);
}

TEST_F(Apexc, DrumsOfTheWrongSizeAreRefusedAndLeftAlone) {
    for (const std::size_t size : {0u, 4095u, 4097u}) {
        SCOPED_TRACE(size);
        const Bytes drum(size, 0x5A);
        write_file("bad.apc", drum);
        const RunResult refused =
            run_program({.arguments = {"apexc", "-cylinder", "./bad.apc"}, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.output + refused.errors, testing::HasSubstr("4096"));
        EXPECT_EQ(read_file("bad.apc"), drum);
    }
}

} // namespace
