// The Atari 2600 through the whole program: an assembled and a compiled cartridge, and hand-made ones.
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

/// Whether each of red, green and blue is lit.
enum Color : u32 { BLACK = 0, BLUE = 0x000080, GREEN = 0x008000, RED = 0x800000, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

/// The picture begins at line 36; both programs begin theirs at line 40.
constexpr int TOP = 40 - 36;

double pitch(const RunResult& run) {
    return Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(0.5).pitch();
}

TEST(Atari2600, DrawsTheAssembledSceneWhereItsCyclesPutIt) {
    if (read_guest("a2600_scene").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    const RunResult run = run_program(
        {.arguments = {"a2600", "-cart", guest_path("a2600_scene")}, .frames = 60, .peeks = {{0, 0x80, 4}}});
    const auto at = [&](int x, int line) { return color_of(run.picture.at(x, TOP + line)); };
    const auto row = [&](int line, std::initializer_list<int> xs) {
        std::vector<Color> colors;
        for (const int x : xs) colors.push_back(at(x, line));
        return colors;
    };
    // The playfield's blocks, 4 pixels each, repeated in the right half.
    EXPECT_THAT(row(16, {43, 44, 47, 48, 123, 124, 127, 128}),
                ElementsAre(BLACK, WHITE, WHITE, BLACK, BLACK, WHITE, WHITE, BLACK));
    EXPECT_THAT(row(15, {44, 124}), Each(BLACK));
    // Player 0, reset at cycle 34, is 8 pixels from 39 on; player 1 shows its graphics 0x81 from 99.
    EXPECT_THAT(row(50, {38, 39, 46, 47, 98, 99, 100, 105, 106, 107}),
                ElementsAre(BLACK, RED, RED, BLACK, BLACK, BLUE, BLACK, BLACK, BLUE, BLACK));
    EXPECT_EQ(at(44, 32), RED); // in front of the playfield
    EXPECT_THAT(row(64, {39, 99}), Each(BLACK));
    // The ball, reset at cycle 44, is 8 wide from 68 on, over the playfield's block at 68-71.
    EXPECT_THAT(row(40, {67, 68, 75, 76}), ElementsAre(BLACK, WHITE, WHITE, BLACK));
    EXPECT_THAT(row(39, {72, 75}), Each(BLACK));
    // The background changes at cycle 35 of these lines.
    EXPECT_THAT(row(100, {0, 36, 37, 159}), ElementsAre(BLACK, BLACK, WHITE, WHITE));
    EXPECT_THAT(row(109, {36, 37}), ElementsAre(BLACK, WHITE));
    EXPECT_THAT(row(110, {37, 159}), Each(BLACK));
    EXPECT_THAT(row(99, {37}), Each(BLACK));
    // No moves; player 0 and the ball each met the playfield; 60 frames of 262 lines in 60 of the host's.
    EXPECT_THAT(run.memory[0], ElementsAre(0, 0x80, 0x80, 60));
    EXPECT_NEAR(pitch(run), 31400.0 / 32, 2);
}

TEST(Atari2600, PlaysItsToneAtAQuarterOfTheChipsOutput) {
    if (read_guest("a2600_scene").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    const RunResult run = run_program({.arguments = {"a2600", "-cart", guest_path("a2600_scene")}, .frames = 60});
    const Track tone = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(0.5);
    // Volume 8 of 15 drives the chip to 8 * 1024; the console's mixing level of 255 plays that at 25 in 100.
    EXPECT_NEAR(tone.swing(), 8 * 1024 / 4, 16);
}

TEST(Atari2600, MovesAPlayerWithTheJoystick) {
    if (read_guest("a2600_scene").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    const RunResult run = run_program({.arguments = {"a2600", "-cart", guest_path("a2600_scene")},
                                       .frames = 40,
                                       .presses = {{10, KEYCODE_RIGHT, 12}},
                                       .peeks = {{0, 0x80, 2}}});
    const int moves = run.memory[0][0];
    EXPECT_GE(moves, 10);
    EXPECT_LE(moves, 14);
    const int left = 39 + moves;
    EXPECT_THAT(
        (std::array{color_of(run.picture.at(left - 1, TOP + 50)), color_of(run.picture.at(left, TOP + 50)),
                    color_of(run.picture.at(left + 7, TOP + 50)), color_of(run.picture.at(left + 8, TOP + 50))}),
        ElementsAre(BLACK, RED, RED, BLACK));
    EXPECT_EQ(run.memory[0][1], 0); // clear of the playfield at 44-47
}

TEST(Atari2600, RunsACompiledProgram) {
    if (read_guest("a2600_c_scene").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    const auto run = [](std::vector<KeyPress> presses) {
        return run_program({.arguments = {"a2600", "-cart", guest_path("a2600_c_scene")},
                            .frames = 60,
                            .presses = presses,
                            .peeks = {{0, 0xA0, 3}}});
    };
    const RunResult idle = run({});
    // C does not say in which cycle its stores land, so the band is looked for: 40 lines, the ball in it from pixel 2.
    const auto at = [](const RunResult& result, int x, int row) { return color_of(result.picture.at(x, row)); };
    int top = 0;
    while (top < idle.picture.height && at(idle, 2, top) == BLACK) ++top;
    const int middle = top + 20;
    EXPECT_THAT((std::array{at(idle, 0, middle), at(idle, 1, middle), at(idle, 2, middle), at(idle, 9, middle),
                            at(idle, 10, middle), at(idle, 15, middle), at(idle, 16, middle)}),
                ElementsAre(BLUE, BLUE, WHITE, WHITE, BLUE, BLUE, BLACK));
    EXPECT_THAT((std::array{at(idle, 2, top + 39), at(idle, 2, top + 40), at(idle, 0, top + 40)}),
                ElementsAre(WHITE, BLACK, BLACK));
    EXPECT_THAT(idle.memory[0], ElementsAre(60, 0x80, 0));
    EXPECT_NEAR(pitch(idle), 31400.0 / 60, 2);

    const RunResult pressed = run({{20, KEYCODE_LCONTROL, 50}});
    EXPECT_EQ(at(pressed, 2, middle), RED);
    EXPECT_GE(pressed.memory[0][2], 35);
}

TEST(Atari2600, MovesBlanksWrapsCoversAndChargesAsTheBeamMeetsThem) {
    if (read_guest("a2600_edges").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    const RunResult run = run_program(
        {.arguments = {"a2600", "-cart", guest_path("a2600_edges")}, .frames = 30, .peeks = {{0, 0x80, 1}}});
    const auto row = [&](int line, std::initializer_list<int> xs) {
        std::vector<Color> colors;
        for (const int x : xs) colors.push_back(color_of(run.picture.at(x, TOP + line)));
        return colors;
    };
    // A move at cycle 3 holds the beam back for 8 pixels; one at cycle 21, 5 clocks before the picture, does not.
    EXPECT_THAT(row(1, {0, 7, 8, 159}), ElementsAre(BLACK, BLACK, WHITE, WHITE));
    EXPECT_THAT(row(2, {0, 7, 8}), Each(WHITE));
    // A player reset at cycle 73 begins at 156 and ends on the left.
    EXPECT_THAT(row(25, {155, 156, 159, 0, 3, 4}), ElementsAre(BLACK, RED, RED, RED, RED, BLACK));
    // Player 1 over the playfield, then behind it.
    EXPECT_THAT(row(32, {38, 39, 46, 47}), ElementsAre(WHITE, BLUE, BLUE, WHITE));
    EXPECT_THAT(row(37, {38, 39, 46, 47}), Each(WHITE));
    // The paddle at rest, 128, charges in 128 lines of 76 cycles.
    EXPECT_THAT(run.memory[0], ElementsAre(128));
}

// ---- Cartridges and memory.

/// A cartridge that does nothing, with its reset vector and a mark at the start of each 2 KB.
Bytes idle_cartridge(u32 size) {
    Bytes rom(size, 0xEA);
    for (u32 half = 0; half < size; half += 2_KiB) rom[half] = 0xA0 + half / 2_KiB;
    rom[size - 16] = 0x4C; // jmp to itself
    rom[size - 15] = low_byte(0xF000 + 4_KiB - 16);
    rom[size - 14] = high_byte(0xF000 + 4_KiB - 16);
    rom[size - 4] = low_byte(0xF000 + 4_KiB - 16);
    rom[size - 3] = 0xF0 + (4_KiB - 16) / 256 % 16;
    return rom;
}

TEST(Atari2600, MirrorsTheCartridgeAndTheRam) {
    const ScratchFolder folder;
    write_file("small.bin", idle_cartridge(2_KiB));
    probe(
        {"a2600", "-cart", "./small.bin"}, {[] {
            EXPECT_THAT((std::array{peek(0x1000), peek(0x1800), peek(0xF000), peek(0xF800), peek(0x7800)}), Each(0xA0));
            poke(0x0085, 0x5A);
            EXPECT_EQ(peek(0x0185), 0x5A);
            poke(0x01FF, 0x33);
            EXPECT_EQ(peek(0x00FF), 0x33);
            poke(0xF000, 0x00);
            EXPECT_EQ(peek(0xF000), 0xA0);
        }});
    write_file("large.bin", idle_cartridge(4_KiB));
    probe({"a2600", "-cart", "./large.bin"}, {[] {
              EXPECT_THAT((std::array{peek(0x1000), peek(0x1800), peek(0xD800), peek(0xF800)}),
                          ElementsAre(0xA0, 0xA1, 0xA1, 0xA1));
          }});
}

TEST(Atari2600, ReadsTheJoysticksAndTheConsoleSwitchesThroughTheRiot) {
    const ScratchFolder folder;
    write_file("game.bin", idle_cartridge(4_KiB));
    const RunResult run = run_program({.arguments = {"a2600", "-cart", "./game.bin"},
                                       .frames = 10,
                                       .presses = {{2, KEYCODE_RIGHT, 20}, {2, KEYCODE_ENTER, 20}},
                                       .peeks = {{0, 0x0280, 1}, {0, 0x0282, 1}}});
    // Player 1's right is bit 7 of port A; Reset Game is bit 0 of port B, beside the colour switch in bit 3 and
    // both difficulty switches at B.
    EXPECT_THAT(run.memory, ElementsAre(ElementsAre(0x7F), ElementsAre(0x3E)));
}

TEST(Atari2600, DrivesOnlyTheTopTwoBitsOfWhatItReads) {
    // The chip puts bits 7 and 6 on the bus and leaves the rest undriven, which reads 0 here.
    const ScratchFolder folder;
    write_file("game.bin", idle_cartridge(4_KiB));
    constexpr Offset RESP0 = 0x10, RESP1 = 0x11, GRP0 = 0x1B, GRP1 = 0x1C, CXPPMM = 0x07, INPT4 = 0x0C;
    probe({"a2600", "-cart", "./game.bin"}, {[] {
                                                 // Both players wide open, at one place, so that they overlap on every
                                                 // line.
                                                 poke(GRP0, 0xFF);
                                                 poke(GRP1, 0xFF);
                                                 poke(RESP0, 0);
                                                 poke(RESP1, 0);
                                             },
                                             [] {
                                                 EXPECT_EQ(peek(CXPPMM), 0x80) << "the players' collision alone";
                                                 EXPECT_EQ(peek(INPT4), 0x80) << "the button up";
                                                 for (Offset reg = 0; reg < 0x10; ++reg)
                                                     EXPECT_EQ(peek(reg) & 0x3F, 0) << "register " << reg;
                                             }});
}

TEST(Atari2600, RefusesACartridgeOfAnotherSize) {
    const ScratchFolder folder;
    for (const u32 size : {0u, 1u, 3_KiB, 4_KiB + 1, 8_KiB}) {
        SCOPED_TRACE(size);
        write_file("game.bin", Bytes(size, 0xEA));
        const RunResult run =
            run_program({.arguments = {"a2600", "-cart", "./game.bin"}, .frames = 2, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        // A file longer than any cartridge is turned down before it is read.
        EXPECT_THAT(run.output + run.errors,
                    HasSubstr(size > 4_KiB ? "where this device takes at most 4096" : "2048 or 4096 bytes"));
    }
}

} // namespace
