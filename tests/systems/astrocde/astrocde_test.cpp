// The Astrocade with firmware of our own: the magic write path and its collisions, the colour split, a colour
// changed at a line interrupt, a tone, a key and a paddle; and the video chip worked from outside.
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

// Hue 0 is grey, of intensity / 7; hue 8 at intensity 0 has R-Y at its full 0.75 and B-Y at 0.
constexpr u32 BLACK = 0x000000, GREY_3 = 0x6D6D6D, GREY_5 = 0xB6B6B6, WHITE = 0xFFFFFF, RED = 0xBF0000;

constexpr Offset SCREEN = 0x4000;
constexpr Offset row_address(int row) { return SCREEN + Offset(row) * 40 + 20; }

TEST(Astrocade, DrawsThroughEachMagicModeSplitsItsColoursAndChangesOneAtALineInterrupt) {
    const ScratchFolder folder;
    const Bytes bios = read_guest("astrocde_bios");
    if (bios.empty()) GTEST_SKIP() << skip_reason();
    install_rom_image("astrocde", bios);
    const RunResult run = run_program({
        .arguments = {"astrocde", "-noautoframeskip", "-nothrottle"},
        .frames = 60,
        .presses = {{30, KEYCODE_3, 40}, {30, KEYCODE_Z, 40}},
        .peeks = {{0, row_address(10), 1},
                  {0, row_address(12), 2},
                  {0, row_address(14), 2},
                  {0, row_address(16), 1},
                  {0, row_address(18), 1},
                  {0, row_address(20), 1},
                  {0, row_address(22), 1},
                  {0, 0x4FF0, 6}},
    });
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.memory.size(), 8u);
    EXPECT_THAT(run.memory[0], ElementsAre(0x1B));       // plain
    EXPECT_THAT(run.memory[1], ElementsAre(0xCC, 0x33)); // expanded: high nibble, then low
    EXPECT_THAT(run.memory[2], ElementsAre(0x06, 0xC0)); // shifted, then what was shifted out
    EXPECT_THAT(run.memory[3], ElementsAre(0xE4));       // flopped
    EXPECT_THAT(run.memory[4], ElementsAre(0x03));       // ORed over 0x01
    EXPECT_THAT(run.memory[5], ElementsAre(0xF0));       // XORed over 0xFF
    EXPECT_THAT(run.memory[6], ElementsAre(0x1B));       // the rotate bit passes it as it is
    const Bytes& results = run.memory[7];
    EXPECT_EQ(results[0], 0x88); // the rightmost pixels met
    EXPECT_EQ(results[1], 0x00); // read, the register is cleared
    EXPECT_EQ(results[2], 0xCC); // the two right pixels met
    EXPECT_NEAR(results[3], 2 * 60, 2);
    EXPECT_EQ(results[4], 0x10); // "3 (ERASE)", held to the end
    EXPECT_GT(results[5], 0x80); // paddle 1, moved up for 40 frames

    // Row 10's byte 0x1B at x 160: pixels 0 to 3, two screen pixels each, on lines 20 and 21.
    const Picture& screen = run.picture;
    EXPECT_THAT((std::array{screen.at(159, 20), screen.at(160, 20), screen.at(161, 21), screen.at(162, 20),
                            screen.at(164, 21), screen.at(166, 20), screen.at(167, 21), screen.at(168, 20)}),
                ElementsAre(BLACK, BLACK, BLACK, GREY_3, GREY_5, WHITE, WHITE, BLACK));
    // Left of byte 10, pixel 0 shows colour register 4; colour 0 turns grey a line or two after the interrupt on
    // line 100, and black again for the next frame.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(79, 203), screen.at(80, 0), screen.at(80, 100),
                            screen.at(80, 103), screen.at(319, 203)}),
                ElementsAre(RED, RED, BLACK, BLACK, GREY_3, GREY_3));

    // Master 255 and tone 39 divide the clock by 2 x 256 x 40. The chip counts its half waves in whole samples of
    // whole clocks, which at 44,100 samples a second makes the tone up to 2% low.
    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    EXPECT_NEAR(sound.part(0.2, 0.6).pitch(), 1'789'773.0 / (2 * 256 * 40), 87.4 * 0.02);
}

// Worked from outside on an idle Z80: di; halt.
class AstrocadeVideo : public testing::Test {
protected:
    void SetUp() override { install_rom_image("astrocde", {0xF3, 0x76}); }
    ScratchFolder folder;
};

TEST_F(AstrocadeVideo, ShowsHighResolutionTheBackgroundBelowTheBlankLineAndADoubledSplit) {
    probe({"astrocde"},
          {
              [] {
                  port_out(0x0B, {0x07, 0x05, 0x03, 0x40, 0x07, 0x05, 0x03, 0x00});
                  port_out(0x08, {0x01}); // high resolution
                  port_out(0x09, {0xC5}); // split at byte 10, background pixels of 3
                  port_out(0x0A, {100});  // lines from 100 show the background
                  poke(SCREEN + 20 * 80 + 30, 0x1B);
                  poke(SCREEN + 20 * 80 + 2, 0x1B);
              },
              [] {
                  // One screen pixel a pixel, one line a row of 80 bytes.
                  EXPECT_THAT((std::array{pixel(120, 20), pixel(121, 20), pixel(122, 20), pixel(123, 20),
                                          pixel(124, 20), pixel(120, 21)}),
                              ElementsAre(BLACK, GREY_3, GREY_5, WHITE, BLACK, BLACK));
                  // Left of byte 10, colours 4 to 7.
                  EXPECT_THAT((std::array{pixel(8, 20), pixel(9, 20), pixel(10, 20), pixel(11, 20), pixel(39, 0),
                                          pixel(40, 0)}),
                              ElementsAre(RED, GREY_3, GREY_5, WHITE, RED, BLACK));
                  // The background's pixels of 3, white right of the split.
                  EXPECT_THAT((std::array{pixel(40, 99), pixel(40, 100), pixel(319, 203), pixel(39, 150)}),
                              ElementsAre(BLACK, WHITE, WHITE, WHITE));
                  port_out(0x0A, {0}); // every line shows the background
              },
              [] {
                  EXPECT_EQ(pixel(121, 20), WHITE);
                  EXPECT_EQ(pixel(40, 0), WHITE);
              },
          });
}

TEST_F(AstrocadeVideo, MagicWritesKeepTheirFlipFlopAndCarryUntilTheControlIsWritten) {
    probe(
        {"astrocde"}, {[] {
            port_out(0x19, {0x0C});
            port_out(0x0C, {0x08});
            poke(0x0000, {0xA5, 0xA5, 0xA5}); // high nibble, low, high
            EXPECT_THAT((std::array{peek(SCREEN), peek(SCREEN + 1), peek(SCREEN + 2)}), ElementsAre(0xCC, 0x33, 0xCC));
            port_out(0x0C, {0x08}); // starts again on the high nibble
            poke(0x0003, 0x5A);
            EXPECT_EQ(peek(SCREEN + 3), 0x33);
            port_out(0x0C, {0x02}); // two pixels
            poke(0x0004, {0x1B, 0xFF, 0x00});
            EXPECT_THAT((std::array{peek(SCREEN + 4), peek(SCREEN + 5), peek(SCREEN + 6)}),
                        ElementsAre(0x01, 0xBF, 0xF0));
            port_out(0x0C, {0x00});
            poke(0x0FFF, 0x42); // the last byte of screen RAM
            EXPECT_EQ(peek(SCREEN + 0xFFF), 0x42);
            poke(0x1000, 0x42); // ROM from here
            EXPECT_EQ(peek(0x1000), 0x00);
        }});
}

TEST_F(AstrocadeVideo, TakesCartridgesOfUpTo32KbFrom0x2000) {
    Bytes cartridge(9_KiB, 0x11);
    cartridge[0] = 0x3C;
    cartridge[8_KiB] = 0x77;
    write_file("game.bin", cartridge);
    const RunResult run = run_program(
        {.arguments = {"astrocde", "-cart", "./game.bin"}, .frames = 2, .peeks = {{0, 0x2000, 1}, {0, 0x4000, 2}}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.memory.size(), 2u);
    EXPECT_THAT(run.memory[0], ElementsAre(0x3C));
    EXPECT_THAT(run.memory[1], ElementsAre(0x77, 0x11)); // past 8 KB, on the screen RAM

    write_file("empty.bin", Bytes{});
    write_file("long.bin", Bytes(32_KiB + 1));
    for (const char* name : {"./empty.bin", "./long.bin"}) {
        SCOPED_TRACE(name);
        const RunResult refused =
            run_program({.arguments = {"astrocde", "-cart", name}, .frames = 2, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.output + refused.errors, HasSubstr(std::string(name + 2)));
    }
}

} // namespace
