// The CBM-II family with firmware of our own: stores across the 6509's banks, TPI 0's interrupts in priority order,
// the keyboard and the model bits, the 80-column screen and its cursor, the P500's VIC-II and colour RAM, a C program,
// program files and cartridges.
#include "core/machine.h"
#include "guests/workload.h"
#include "support/cbmb_firmware.h"
#include "support/gfx_elements.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/workload.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 GREEN = 0x008000, BLACK = 0x000000;

// Where the firmware keeps what it saw, in bank 15.
constexpr Offset TICKS = 0xF0340, ROWS = 0xF0350, MODEL = 0xF035C, SEEN = 0xF0380, ORDER = 0xF0390;
constexpr Offset MAILBOX = 0x07000; // of the C program, in bank 0

class Cbmb : public testing::Test {
protected:
    static bool install(const char* name) { return install_cbmb_firmware(name); }

    ScratchFolder folder;
};

constexpr int SETTLED = 10;

TEST_F(Cbmb, StoresThroughTheIndirectBankAndRunsCodeInAnotherExecutionBank) {
    // Bank 1 keeps 0x5A; bank 5 has RAM only on the P500; the code run in bank 1 stored 0x77 there.
    for (const auto& [system, seen] :
         {std::pair{"cbm610", Bytes{0x5A, 0x00, 0x77}}, std::pair{"cbm720", Bytes{0x5A, 0x00, 0x77}},
          std::pair{"cbm500", Bytes{0x5A, 0xA5, 0x77}}}) {
        if (!install(system)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program(
            {.arguments = {system}, .frames = SETTLED, .peeks = {{0, SEEN, 3}, {0, 0x12000, 1}, {0, 0x10010, 1}}});
        EXPECT_EQ(run.memory[0], seen) << system;
        EXPECT_THAT(run.memory[1], ElementsAre(0x5A)) << system;
        EXPECT_THAT(run.memory[2], ElementsAre(0x77)) << system;
    }
}

TEST_F(Cbmb, Tpi0GivesUpTheCiaBeforeTheFiftyHertzInputAndCountsFiftyASecond) {
    for (const auto& [system, rate] : {std::pair{"cbm610", 60}, std::pair{"cbm620", 50}, std::pair{"cbm500", 60}}) {
        if (!install(system)) GTEST_SKIP() << "no ca65";
        const int frames = 2 * rate; // two seconds
        const RunResult run =
            run_program({.arguments = {system}, .frames = frames, .peeks = {{0, ORDER, 4}, {0, TICKS, 2}}});
        EXPECT_THAT(run.memory[0], ElementsAre(0x04, 0x01, 0x01, 0x01)) << system;
        EXPECT_NEAR(run.memory[1][0] | run.memory[1][1] << 8, 100, 2) << system;
    }
}

TEST_F(Cbmb, ScansTheKeyboardByRowsAndTellsTheModelOnPortC) {
    // f1 is row 0 line B0, O row 2 line A0, and either shift row 4 line B0.
    struct Case {
        const char* system;
        ControlCode key;
        int row;
        bool b_lines;
        u8 model;
    };
    for (const Case& c :
         {Case{"cbm610", KEYCODE_F1, 0, true, 0x7F}, Case{"cbm620", KEYCODE_O, 2, false, 0x3F},
          Case{"cbm710", KEYCODE_RSHIFT, 4, true, 0xBF}, Case{"cbm500", KEYCODE_LSHIFT, 4, true, 0xFF}}) {
        if (!install(c.system)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program({.arguments = {c.system},
                                           .frames = 40,
                                           .presses = {{20, c.key, 30}},
                                           .peeks = {{0, ROWS, 12}, {0, MODEL, 1}}});
        Bytes rows(12, 0xFF);
        rows[2 * c.row + (c.b_lines ? 1 : 0)] = 0xFE;
        EXPECT_EQ(run.memory[0], rows) << c.system;
        EXPECT_EQ(run.memory[1][0], c.model) << c.system;
    }
}

TEST_F(Cbmb, ShowsEightyColumnsWithTheReverseSetsAndADarkNinthColumnOnThe700) {
    struct Case {
        const char* system;
        int width, height; ///< of a cell
    };
    for (const Case& c : {Case{"cbm610", 8, 8}, Case{"cbm710", 9, 14}}) {
        if (!install(c.system)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program({.arguments = {c.system}, .frames = SETTLED});
        const int lines = c.width == 8 ? 200 : 350, scale = run.picture.height / lines;
        ASSERT_EQ(run.picture.width, 80 * c.width) << c.system;
        const auto at = [&](int x, int y) { return run.picture.at(x, y * scale); };
        const int w = c.width;
        // The box, its reverse, the left half; the box again on the second row; the left half in column 79.
        EXPECT_THAT((std::array{at(0, 0), at(1, 1), at(7, 7), at(w, 0), at(w + 1, 1), at(2 * w, 3), at(2 * w + 4, 3),
                                at(0, c.height), at(1, c.height + 1), at(79 * w + 3, 2), at(79 * w + 4, 2)}),
                    ElementsAre(GREEN, BLACK, GREEN, BLACK, GREEN, GREEN, BLACK, GREEN, BLACK, GREEN, BLACK))
            << c.system;
        if (w == 9) {
            EXPECT_EQ(at(8, 0), BLACK);     // the box's ninth column
            EXPECT_EQ(at(w + 7, 3), BLACK); // the reverse box's eighth, from its 0x81
            EXPECT_EQ(at(w + 6, 3), GREEN);
            EXPECT_EQ(at(w + 8, 3), BLACK); // and its ninth stays dark too
        }
        EXPECT_EQ(at(300, 100), BLACK) << c.system; // spaces
    }
}

TEST_F(Cbmb, DecodesBothCharacterSetsWithTheirReverseHalvesForTheGraphicsViewer) {
    for (const int width : {8, 9}) {
        const char* system = width == 8 ? "cbm610" : "cbm710";
        if (!install(system)) GTEST_SKIP() << "no ca65";
        std::vector<std::vector<u32>> seen;
        run_program({.arguments = {system}, .frames = 2, .on_frame = [&](int) {
                         seen.clear();
                         for (int set = 0; set < 2; ++set) {
                             ASSERT_NE(Machine->gfx_sets[set], nullptr);
                             const GfxSet& characters = *Machine->gfx_sets[set];
                             ASSERT_EQ(characters.element_count, 256U);
                             ASSERT_EQ(characters.width * 100 + characters.height, width * 100 + 16);
                             seen.push_back(element_rows(characters, 1));
                             seen.push_back(element_rows(characters, 129));
                         }
                     }});
        ASSERT_EQ(seen.size(), 4U) << system;
        // On a 700 each row has a ninth, dark dot on its right.
        const auto row = [&](u32 dots) { return width == 8 ? dots : dots << 1; };
        // Set A's box, then its reverse, which lights the lines below the box's eight too.
        EXPECT_THAT(std::vector(seen[0].begin(), seen[0].begin() + 3), ElementsAre(row(0xFF), row(0x81), row(0x81)));
        EXPECT_EQ(seen[0][8], 0U) << system;
        EXPECT_THAT(std::vector(seen[1].begin(), seen[1].begin() + 3), ElementsAre(row(0x00), row(0x7E), row(0x7E)));
        EXPECT_EQ(seen[1][8], row(0xFF)) << system;
        // Set B's right half, on every line, and its reverse.
        EXPECT_THAT(seen[2], testing::Each(row(0x0F))) << system;
        EXPECT_THAT(seen[3], testing::Each(row(0xF0))) << system;
    }
}

TEST_F(Cbmb, TheCursorWrapsToTheScreenRamAndItsBoxStaysInItsCell) {
    if (!install("cbm610")) GTEST_SKIP() << "no ca65";
    const auto crtc = [](u8 reg, u8 value) {
        poke(0xFD800, reg);
        poke(0xFD801, value);
    };
    probe({"cbm610"},
          {
              [&] {
                  crtc(9, 15); // 16 lines a row: 12 rows
                  crtc(6, 12);
                  crtc(10, 14); // steady, lines 14 to 20
                  crtc(11, 20);
                  crtc(14, 0x08); // address 0x805, which the screen RAM sees as 5
                  crtc(15, 0x05);
              },
              [&] {
                  EXPECT_EQ(pixel(40, 2 * 13), BLACK);
                  EXPECT_EQ(pixel(40, 2 * 14), GREEN);
                  EXPECT_EQ(pixel(47, 2 * 15), GREEN);
                  EXPECT_EQ(pixel(48, 2 * 15), BLACK);
                  EXPECT_EQ(pixel(40, 2 * 16), BLACK); // the next row is not reached
                  crtc(10, 21);                        // top below bottom: no box
              },
              [] { EXPECT_EQ(pixel(40, 2 * 14), BLACK); },
          },
          SETTLED);
}

TEST_F(Cbmb, TheStartAddressWrapsWithinTheScreenRam) {
    if (!install("cbm610")) GTEST_SKIP() << "no ca65";
    probe({"cbm610"},
          {
              [] {
                  poke(0xFD800, {12});
                  poke(0xFD801, {0x07});
                  poke(0xFD800, {13});
                  poke(0xFD801, {0xFF});
                  poke(0xFD7FF, 0x02); // the left half
              },
              [] {
                  EXPECT_EQ(pixel(0, 6), GREEN); // byte 0x7FF
                  EXPECT_EQ(pixel(4, 6), BLACK);
                  EXPECT_EQ(pixel(8, 0), GREEN); // byte 0, the box
                  EXPECT_EQ(pixel(9, 2), BLACK);
              },
          },
          SETTLED);
}

TEST_F(Cbmb, TheP500ShowsTheVideoRamWithColourRamThroughItsVicII) {
    if (!install("cbm500")) GTEST_SKIP() << "no ca65";
    probe({"cbm500"},
          {
              [] {
                  poke(0xFD400, 0x05);
                  EXPECT_EQ(peek(0xFD400), 0xF5);
              },
              [] {
                  EXPECT_EQ(pixel(8, 8), 0x1FD21Eu); // the box's corner, in colour 5
                  EXPECT_EQ(pixel(9, 9), 0x000000u); // black within
                  EXPECT_EQ(pixel(0, 0), 0x211BAEu); // the blue border
              },
          },
          SETTLED);
}

TEST_F(Cbmb, ACProgramForTheP500RunsToItsKnownResult) {
    if (!install("cbm500")) GTEST_SKIP() << "no ca65";
    const Bytes program = read_guest("cbmb_workload");
    if (program.empty()) GTEST_SKIP() << "no cc65";
    write_file("workload.prg", program);
    const RunResult run = run_program({.arguments = {"cbm500", "-quickload", "./workload.prg"},
                                       .frames = 2000,
                                       .peeks = {{0, MAILBOX, WORKLOAD_RESULT_SIZE + 1}}});
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

TEST_F(Cbmb, ProgramsLandInBankOneOrZeroAndCartridgesInBankFifteen) {
    Bytes program = {0x03, 0x00};
    program.resize(2 + 16, 0xEA);
    write_file("program.prg", program);
    for (const auto& [system, at] : {std::pair{"cbm610", 0x10003u}, std::pair{"cbm500", 0x00003u}}) {
        if (!install(system)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program({.arguments = {system, "-quickload", "./program.prg"},
                                           .frames = 3,
                                           .peeks = {{0, at, 1}, {0, 0xF0046, 2}}});
        EXPECT_THAT(run.memory[0], ElementsAre(0xEA)) << system;
        EXPECT_THAT(run.memory[1], ElementsAre(0x13, 0x00)) << system;
    }
    if (!install("cbm610")) GTEST_SKIP() << skip_reason();
    Bytes rom(0x1000, 0xA5);
    rom[0] = 0x11;
    write_file("game.20", rom);
    const RunResult run = run_program(
        {.arguments = {"cbm610", "-cart", "./game.20"}, .frames = 3, .peeks = {{0, 0xF2000, 2}, {0, 0x02000, 1}}});
    EXPECT_THAT(run.memory[0], ElementsAre(0x11, 0xA5));
    EXPECT_THAT(run.memory[1], ElementsAre(0x00));
}

TEST_F(Cbmb, ACartridgeLongerThanTheRestOfBankFifteenStopsAtItsEnd) {
    // From 0x6000 over the kernal's place, which it fills with the firmware, and 4 KB on past the bank: on a P500 the
    // character ROM follows the megabyte, and its box must stay as it was.
    if (!install("cbm500")) GTEST_SKIP() << "no ca65";
    const Bytes firmware = read_guest("cbmb_firmware");
    Bytes cartridge(0xB000, 0xFF);
    std::ranges::copy(firmware, cartridge.begin() + 0x8000);
    write_file("long.60", cartridge);
    const RunResult run = run_program({.arguments = {"cbm500", "-cart", "./long.60"},
                                       .frames = SETTLED,
                                       .peeks = {{0, 0xF6000, 1}, {0, 0xFFFFF, 1}}});
    EXPECT_THAT(run.memory[0], ElementsAre(0xFF));
    EXPECT_THAT(run.memory[1], ElementsAre(firmware.back()));
    EXPECT_NE(run.picture.at(8, 8), BLACK); // the box's corner
    EXPECT_EQ(run.picture.at(9, 9), BLACK); // and within it
}

TEST_F(Cbmb, AProgramFileTooShortOrPastTheEndOfItsBankIsRefusedAndChangesNothing) {
    if (!install("cbm610")) GTEST_SKIP() << "no ca65";
    Bytes long_program = {0x00, 0xFF};
    long_program.resize(2 + 0x200, 0xEA); // from bank 1 0xFF00 into bank 2
    for (const auto& [file, message] :
         {std::pair{Bytes{0x03}, "too short"}, std::pair{long_program, "past the end of its bank"}}) {
        write_file("bad.prg", file);
        const RunResult run = run_program({.arguments = {"cbm610", "-quickload", "./bad.prg"},
                                           .frames = 3,
                                           .peeks = {{0, 0xF0046, 2}, {0, 0x20010, 1}},
                                           .capture_output = true});
        EXPECT_THAT(run.output + run.errors, testing::HasSubstr(message));
        for (const Bytes& memory : run.memory) EXPECT_THAT(memory, testing::Each(0x00));
    }
}

} // namespace
