// The PDP-1 with programs of our own on read-in tapes, started from the console.
#include "frontend/quit.h"
#include "media/image.h"
#include "support/early_computer_programs.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "systems/pdp1/machine.h"
#include "ui/glyphs.h"

#include <gmock/gmock.h>

namespace {

using namespace early_computer_programs;
using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 rgb(u32 red, u32 green, u32 blue) { return red << 16 | green << 8 | blue; }

// Where the panel and the paper's newest line are on the screen.
constexpr int PANEL_X = 512, PAPER_LINE_Y = 512 + 152;

/// Types "hi", punches 0252 and plots one point at the centre of the CRT, then halts.
const std::map<u32, u32> hello = {
    {0100, LIO | 0120}, {0101, TYO},        {0102, LIO | 0121}, {0103, TYO}, {0104, LIO | 0122}, {0105, PPA},
    {0106, LAC | 0123}, {0107, LIO | 0124}, {0110, DPY},        {0111, HLT}, {0120, 070}, // "h"
    {0121, 071},                                                                          // "i"
    {0122, 0252},                                                                         // the frame to punch
    {0123, 0}, // x and y at the centre: the display takes the top ten bits with the sign inverted
    {0124, 0},
};

/// The console's read-in key, with the control panel key held.
const std::vector<KeyPress> read_in_at_5 = {{5, KEYCODE_LCONTROL, 3}, {5, KEYCODE_ENTER, 3}};

/// Checks the 6 by 8 cell at (x, y) against the dots of the characters, struck over each other.
void expect_cell(const Picture& picture, int x, int y, std::string_view characters, u32 ink) {
    for (int row = 0; row < 8; ++row) {
        u8 dots = 0;
        for (const char c : characters) dots |= ui_glyph_rows[std::size_t(u8(c)) * 8 + std::size_t(row)];
        for (int column = 0; column < 6; ++column) {
            const bool inked = dots & (0x80 >> column);
            EXPECT_EQ(picture.at(x + column, y + row), inked ? ink : 0xFFFFFFu)
                << characters << " at " << column << ", " << row;
        }
    }
}

class Pdp1 : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Pdp1, AReadInTapeTypesPunchesAndPlotsAPointThatFades) {
    const Bytes tape = pdp1_read_in_tape(hello, 0100);
    write_file("hello.tap", tape);
    std::vector<u32> centre;
    const RunResult result = run_program({
        .arguments = {"pdp1", "-punchtape", "./hello.tap", "-punchtape", "./out.tap", "-printer", "./paper.typ"},
        .frames = 100,
        .presses = read_in_at_5,
        .on_frame = [&](int) { centre.push_back(pixel(256, 255)); },
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(read_file("paper.typ"), ElementsAre(070, 071));
    EXPECT_THAT(read_file("out.tap"), ElementsAre(0252));
    expect_cell(result.picture, 0, PAPER_LINE_Y, "h", 0);
    expect_cell(result.picture, 8, PAPER_LINE_Y, "i", 0);

    // The reader takes a frame of tape every 2.5 ms, leader included, so the point cannot show sooner than that
    // after the read-in key; the processor asks for each word once it has the last, which may lose up to a frame
    // time each. The point shows at full brightness, then fades a level a frame, blue first.
    const auto lit = std::ranges::find(centre, rgb(204, 204, 255));
    ASSERT_NE(lit, centre.end());
    const double tape_frames = double(tape.size()), words = tape_frames / 3;
    EXPECT_GE(std::distance(centre.begin(), lit), 5 + tape_frames * 0.0025 * 60);
    EXPECT_LE(std::distance(centre.begin(), lit), 6 + (tape_frames + words) * 0.0025 * 60);
    ASSERT_GT(std::distance(lit, centre.end()), 69);
    EXPECT_THAT(
        (std::array{lit[1], lit[2], lit[10], lit[30], lit[67], lit[68]}),
        ElementsAre(rgb(189, 189, 205), rgb(175, 175, 166), rgb(103, 103, 34), rgb(32, 32, 4), rgb(4, 4, 0), 0u));
    EXPECT_EQ(centre.back(), 0u);
}

TEST_F(Pdp1, ThePrintedFilesSurviveAClosedWindow) {
    write_file("hello.tap", pdp1_read_in_tape(hello, 0100));
    const RunResult result = run_program({
        .arguments = {"pdp1", "-punchtape", "./hello.tap", "-punchtape", "./out.tap", "-printer", "./paper.typ"},
        .frames = 0,
        .presses = read_in_at_5,
        .on_frame =
            [](int frame) {
                if (frame == 40) frontend::request_quit();
            },
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(read_file("paper.typ"), ElementsAre(070, 071));
    EXPECT_THAT(read_file("out.tap"), ElementsAre(0252));
}

TEST_F(Pdp1, AReaderWhoseTapeIsTakenOutStops) {
    write_file("hello.tap", pdp1_read_in_tape(hello, 0100));
    const RunResult result = run_program({
        .arguments = {"pdp1", "-punchtape", "./hello.tap", "-printer", "./paper.typ"},
        .frames = 40,
        .presses = read_in_at_5,
        .peeks = {{0, 4 * 0100, 4}, {0, 4 * 0111, 4}},
        .on_frame =
            [](int frame) {
                if (frame == 10) image_unload(image_from_devtype_and_index(DEVICE_PUNCHTAPE, 0));
            },
    });
    EXPECT_EQ(result.exit_code, 0);
    // The first words came in; the halt at the end never did, and nothing was typed.
    EXPECT_THAT(result.memory[0], ElementsAre(0, 0x01, 0x20, 0x50));
    EXPECT_THAT(result.memory[1], ElementsAre(0, 0, 0, 0));
    EXPECT_TRUE(read_file("paper.typ").empty());
}

TEST_F(Pdp1, TheLightPenStrikesAPointUnderItOnlyWhileItIsDown) {
    // Plots the bottom left corner, where the pen starts, over and over, and keeps the status word at 0121.
    constexpr u32 CKS = 0720033, DIO = 0320000;
    const std::map<u32, u32> corner = {{0100, LAC | 0120}, {0101, LIO | 0120}, {0102, DPY},    {0103, CKS},
                                       {0104, DIO | 0121}, {0105, JMP | 0100}, {0120, 0400000}};
    write_file("corner.tap", pdp1_read_in_tape(corner, 0100));
    const auto status_with = [&](std::vector<KeyPress> presses) {
        presses.insert(presses.end(), read_in_at_5.begin(), read_in_at_5.end());
        const RunResult result = run_program({.arguments = {"pdp1", "-punchtape", "./corner.tap"},
                                              .frames = 70,
                                              .presses = presses,
                                              .peeks = {{0, 4 * 0121, 4}}});
        return u32(result.memory[0][1]) << 16 | u32(result.memory[0][2]) << 8 | result.memory[0][3];
    };
    // The option goes on with keypad Enter; the pen's button is the first button, on the left control key.
    constexpr u32 STRUCK = 0400000;
    EXPECT_EQ(status_with({{30, KEYCODE_ENTER_PAD, 2}, {40, KEYCODE_LCONTROL, 40}}) & STRUCK, STRUCK);
    EXPECT_EQ(status_with({{30, KEYCODE_ENTER_PAD, 2}}) & STRUCK, 0u);
    EXPECT_EQ(status_with({{40, KEYCODE_LCONTROL, 40}}) & STRUCK, 0u);
}

TEST_F(Pdp1, TheConsoleDepositsAndExaminesThroughItsSwitches) {
    // With the control panel key held: test address switch 12 (0100), test word switch 3 (0100000), deposit; test
    // word switch 3 again, which turns it off; examine.
    const RunResult result = run_program({
        .arguments = {"pdp1"},
        .frames = 40,
        .presses = {{5, KEYCODE_LCONTROL, 30},
                    {8, KEYCODE_0},
                    {8, KEYCODE_D},
                    {14, KEYCODE_CLOSEBRACE},
                    {20, KEYCODE_D},
                    {26, KEYCODE_OPENBRACE, 10}},
        .peeks = {{0, 4 * 0100, 4}},
    });
    EXPECT_THAT(result.memory[0], ElementsAre(0, 0, 0x80, 0));
    // The accumulator's lamps show the examined word, its bit 2 lit (third from the left) and bit 1 dark; the test
    // word's switch 3 is down.
    const int ac_lamp_y = 56 + 3, test_word_y = 104;
    EXPECT_EQ(result.picture.at(PANEL_X + 8 + 16 + 3, ac_lamp_y), rgb(0, 255, 0));
    EXPECT_EQ(result.picture.at(PANEL_X + 8 + 8 + 3, ac_lamp_y), rgb(0, 64, 0));
    EXPECT_EQ(result.picture.at(PANEL_X + 8 + 16 + 3, test_word_y + 7), 0xFFFFFFu);
    EXPECT_EQ(result.picture.at(PANEL_X + 8 + 16 + 3, test_word_y), 0u);
}

TEST_F(Pdp1, TheTypewriterTabsWrapsBacksUpAndStrikesOver) {
    constexpr int TAB = 036, BACKSPACE = 075, RETURN = 077, UPPER_CASE = 074, LOWER_A = 061, LOWER_B = 062,
                  LOWER_X = 027, UNDERLINE = 040, RED_RIBBON = 035;
    const RunResult result = run_program({.arguments = {"pdp1"}, .frames = 4, .on_frame = [&](int frame) {
                                              if (frame != 2) return;
                                              // Nine tabs reach column 72; three letters 75, and a tab 80.
                                              for (int n = 0; n < 9; ++n) pdp1::pdp1_typewriter_drawchar(TAB);
                                              for (int n = 0; n < 3; ++n) pdp1::pdp1_typewriter_drawchar(LOWER_A);
                                              pdp1::pdp1_typewriter_drawchar(TAB);
                                              pdp1::pdp1_typewriter_drawchar(LOWER_B);
                                              pdp1::pdp1_typewriter_drawchar(RETURN);
                                              pdp1::pdp1_typewriter_drawchar(BACKSPACE);
                                              pdp1::pdp1_typewriter_drawchar(LOWER_X);
                                              pdp1::pdp1_typewriter_drawchar(UPPER_CASE);
                                              pdp1::pdp1_typewriter_drawchar(RED_RIBBON);
                                              pdp1::pdp1_typewriter_drawchar(UNDERLINE);
                                              pdp1::pdp1_typewriter_drawchar(LOWER_B);
                                          }});
    expect_cell(result.picture, 74 * 8, PAPER_LINE_Y - 16, "a", 0);
    expect_cell(result.picture, 75 * 8, PAPER_LINE_Y - 16, "", 0);
    expect_cell(result.picture, 0, PAPER_LINE_Y - 8, "b", 0);
    // The underline does not space, so the letter after it strikes over it.
    expect_cell(result.picture, 0, PAPER_LINE_Y, "x", 0);
    expect_cell(result.picture, 8, PAPER_LINE_Y, "_B", rgb(255, 0, 0));
    expect_cell(result.picture, 16, PAPER_LINE_Y, "", 0);
}

TEST_F(Pdp1, TheCrtDropsTheFarEdgeAndKeepsAPointThatIsPlottedAgain) {
    // The notice about the keyboard covers the middle of the CRT for the first frames.
    const RunResult result = run_program({.arguments = {"pdp1"}, .frames = 90, .on_frame = [&](int frame) {
                                              if (frame == 60) {
                                                  pdp1::pdp1_plot(0, 0);
                                                  pdp1::pdp1_plot(1023, 600);
                                                  pdp1::pdp1_plot(600, 1023);
                                              }
                                              pdp1::pdp1_plot(1022, 1022);
                                          }});
    // 1022 is the last column and the top row; 1023 is off the screen. A point at 0 is on the bottom row.
    EXPECT_EQ(result.picture.at(511, 0), rgb(204, 204, 255));
    EXPECT_NE(result.picture.at(0, 511), 0u);
    EXPECT_NE(result.picture.at(0, 511), rgb(204, 204, 255));
    for (int x = 0; x < 512; ++x) ASSERT_EQ(result.picture.at(x, 0), x == 511 ? rgb(204, 204, 255) : 0u) << x;
    for (int y = 1; y < 512; ++y) ASSERT_EQ(result.picture.at(511, y), 0u) << y;
}

} // namespace
