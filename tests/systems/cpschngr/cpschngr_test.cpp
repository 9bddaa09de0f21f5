// The CPS Changer with programs of our own for both CPUs and graphics made for them: the three layers in their
// order, the sprites in theirs and under a layer's front pen, the multiplier, the Z80's banks and a YM2151 note; and
// the board's registers and windows worked from outside.
#include "core/scheduler.h"
#include "support/cpschngr_firmware.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::Each;
using testing::ElementsAre;

constexpr u32 RED = 0xFF0000, CYAN = 0x00FFFF, YELLOW = 0xFFFF00, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF,
              GREY = 0x888888, BLACK = 0x000000;

// The host shows the visible area, from x 64 and y 16 of the screen.
constexpr int LEFT = 64, TOP = 16;

TEST(CpsChanger, DrawsItsLayersInOrderAndItsSpritesFromTheFirstAndTheZ80StartsANote) {
    const ScratchFolder folder;
    const Bytes program = read_guest("cpschngr_main"), sound = read_guest("cpschngr_sound");
    if (program.empty() || sound.empty()) GTEST_SKIP() << skip_reason();
    cpschngr_firmware::install(program, sound, cpschngr_firmware::graphics());
    const RunResult run = run_program({.arguments = {"sfzch", "-noautoframeskip", "-nothrottle"},
                                       .frames = 40,
                                       .presses = {{20, KEYCODE_LEFT, 30}},
                                       .peeks = {{0, 0xFF0000, 8}, {1, 0xD000, 4}}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.memory.size(), 2u);
    // 0x1234 x 0x5678 = 0x06260060; a frame interrupt each frame, the last taken after the run ends; player 1's
    // left, low in both halves.
    const Bytes& main = run.memory[0];
    EXPECT_THAT(std::span(main).first(4), ElementsAre(0x00, 0x60, 0x06, 0x26));
    EXPECT_NEAR(main[4] << 8 | main[5], 40, 1);
    EXPECT_THAT(std::span(main).last(2), ElementsAre(0xFD, 0xFD));
    // The latch's byte; ROM banks 0 and 1 from 0x10000 and 0x14000; bank 5 at 0x24000, which no file fills.
    EXPECT_THAT(run.memory[1], ElementsAre(0x01, 0xB0, 0xB1, 0x00));

    const auto at = [&](int x, int y) { return run.picture.at(x - LEFT, y - TOP); };
    // Scroll 3 at x 96-127, y 64-95; scroll 2 over it from x 112, y 80; scroll 1 over both from x 120, y 88.
    EXPECT_THAT((std::array{at(95, 64), at(96, 64), at(127, 79), at(124, 80), at(120, 88), at(127, 95)}),
                ElementsAre(GREY, WHITE, WHITE, BLUE, GREEN, GREEN));
    // Entry 0 (red, at 100, 70) lies over entry 1 (yellow, at 108, 74), and that over entry 2 (red, at 116, 86);
    // all three over the layers.
    EXPECT_THAT((std::array{at(100, 70), at(115, 85), at(108, 74), at(123, 74), at(116, 86), at(123, 87), at(124, 86),
                            at(128, 95)}),
                ElementsAre(RED, RED, RED, YELLOW, YELLOW, YELLOW, RED, RED));
    // Scroll 1's pen 1 is in front of every sprite, entry 1's corner and entry 2 alike.
    EXPECT_THAT((std::array{at(121, 89), at(123, 88), at(126, 92), at(119, 95), at(131, 101), at(132, 101)}),
                ElementsAre(GREEN, GREEN, GREEN, RED, RED, GREY));
    // The block of two tiles at 200, 150 is flipped: its second tile on the left.
    EXPECT_THAT((std::array{at(200, 150), at(215, 165), at(216, 150), at(231, 165), at(232, 150), at(200, 166)}),
                ElementsAre(CYAN, CYAN, RED, RED, GREY, GREY));

    const Track left = Track::from_interleaved(run.sound.samples, run.sound.rate, 2, 0);
    const Track right = Track::from_interleaved(run.sound.samples, run.sound.rate, 2, 1);
    EXPECT_NEAR(left.part(0.2).pitch(), 440, 1);
    EXPECT_NEAR(right.part(0.2).pitch(), 440, 1);
}

/// An idle 68000 (bra.s * from 8) and an idle Z80 (jr $), with the registers and windows worked from outside.
class CpsBoard : public testing::Test {
protected:
    void SetUp() override {
        cpschngr_firmware::install({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x60, 0xFE}, {0x18, 0xFE},
                                   cpschngr_firmware::graphics());
    }
    ScratchFolder folder;
};

int peek_word(Offset address) { return peek(address) << 8 | peek(address + 1); }
void poke_word(Offset address, u16 value) { poke(address, {u8(value >> 8), u8(value)}); }

/// The backdrop's colour is the palette's entry 0xFFF; its window's base register is at 0x80010A.
TEST_F(CpsBoard, PaletteWindowsPastTheGraphicsRamShowZerosAndColoursHaveABrightness) {
    probe({"sfzch"}, {
                         [] {
                             poke_word(0x80010A, 0x92E0); // entry 0xFFF at 0x2FFFE, the last word of the RAM
                             poke_word(0x92FFFE, 0xFFFF);
                         },
                         [] {
                             EXPECT_EQ(pixel(0, 0), WHITE);
                             poke_word(0x92FFFE, 0x1F00); // brightness 1: 15 x 3
                         },
                         [] {
                             EXPECT_EQ(pixel(0, 0), 0x2D0000u);
                             poke_word(0x92FFFE, 0x0FFF); // brightness 0
                         },
                         [] {
                             EXPECT_EQ(pixel(0, 0), BLACK);
                             poke_word(0x92FFFE, 0xFFFF);
                             poke_word(0x80010A, 0x92F8); // entry 0xFFF at 0x317FE, past the RAM
                             poke_word(0x800106, 0x9FC0); // scroll 3 at 0x3C000, all of it past the RAM
                         },
                         [] { EXPECT_EQ(pixel(0, 0), BLACK); },
                     });
}

TEST_F(CpsBoard, MultipliesAndAnswersForTheBoardsThatAreNotThere) {
    probe({"sfzch"}, {[] {
              poke_word(0x800140, 0x1234);
              poke_word(0x800142, 0x5678);
              EXPECT_THAT((std::array{peek_word(0x800144), peek_word(0x800146)}), ElementsAre(0x0060, 0x0626));
              EXPECT_EQ(peek_word(0x800018), 0xFFFF);                                       // port 0 at rest
              EXPECT_THAT((std::array{peek_word(0x800178), peek_word(0xF1C002)}), Each(0)); // port 6
              // The shared RAM of the QSound board reads as an open bus and keeps nothing.
              poke_word(0xF18000, 0x1234);
              poke_word(0xF1E010, 0x5678);
              EXPECT_THAT((std::array{peek_word(0xF18000), peek_word(0xF19FFE), peek_word(0xF1E010)}), Each(0xFFFF));
              // The EEPROM that was never set up: its idle data bit, whatever is written.
              poke_word(0xF1C006, 0x00C1);
              EXPECT_EQ(peek_word(0xF1C006), 0x0001);
              EXPECT_EQ(peek_word(0xF00000), 0x0000); // the sound ROM, which the machine lacks
          }});
}

/// The Z80 reads latch 1 at 0xF008 and latch 2 at 0xF00A, once the scheduler has passed on what the 68000 wrote in
/// the low byte of its word.
TEST_F(CpsBoard, SendsItsSoundLatchesFromTheLowByteAlone) {
    const auto latches = [] { return std::array{cpunum_read_byte(1, 0xF008), cpunum_read_byte(1, 0xF00A)}; };
    probe({"sfzch"}, {
                         [] {
                             poke(0x800181, 0x12);
                             poke(0x800189, 0x34);
                         },
                         [&] {
                             EXPECT_THAT(latches(), ElementsAre(0x12, 0x34));
                             poke(0x800180, 0x56); // the high bytes
                             poke(0x800188, 0x78);
                         },
                         [&] {
                             EXPECT_THAT(latches(), ElementsAre(0x12, 0x34));
                             poke_word(0x800180, 0x9ABC);
                             poke_word(0x800188, 0xDEF0);
                         },
                         [&] {
                             EXPECT_THAT(latches(), ElementsAre(0xBC, 0xF0));
                             machine_reset();
                         },
                         [&] { EXPECT_EQ(latches()[1], 0xF0) << "the second latch outlasts a reset"; },
                     });
}

TEST_F(CpsBoard, ScrollsRowsOfScroll2ByItsTableAndFlipsTheScreen) {
    probe({"sfzch"},
          {
              [] {
                  poke_word(0x80010A, 0x90C8);            // the palette at 0xC800
                  poke_word(0x90C800 + 2 * 1025, 0xF00F); // scroll 2, group 64 pen 1: blue
                  poke_word(0x90C802, 0xFF00);            // sprites, group 0 pen 1: red
                  poke_word(0x904000 + 4 * 117, 0x0300);  // scroll 2, column 7, row 5: x 112, y 80
                  poke_word(0x800166, 0x0084);            // scroll 2, then the sprites
                  poke_word(0x800108, 0x90E8);            // the row scroll table at 0xE800
                  poke_word(0x90E800 + 2 * 85, 8);        // line 85 8 pixels on
                  poke_word(0x800122, 0x0001);            // row scroll on
                  poke_word(0x800100, 0x90C0);            // one sprite at 200, 150, then the end
                  poke(0x90C000, {0, 200, 0, 150, 0x01, 0x00, 0x00, 0x00});
                  poke(0x90C008, {0, 0, 0, 0, 0, 0, 0xFF, 0x00});
              },
              [] {
                  const auto at = [](int x, int y) { return pixel(x - 64, y - 16); };
                  EXPECT_THAT((std::array{at(111, 84), at(112, 84), at(127, 84), at(104, 85), at(119, 85), at(120, 85),
                                          at(112, 86)}),
                              ElementsAre(BLACK, BLUE, BLUE, BLUE, BLUE, BLACK, BLUE));
                  EXPECT_THAT((std::array{at(200, 150), at(215, 165), at(216, 150)}), ElementsAre(RED, RED, BLACK));
                  poke_word(0x800122, 0x8000); // flipped, without row scroll
              },
              [] {
                  // The sprite's corner at 495 - 200, 239 - 150; the layer turned too.
                  const auto at = [](int x, int y) { return pixel(x - 64, y - 16); };
                  EXPECT_THAT((std::array{at(200, 150), at(295, 89), at(310, 104), at(311, 104)}),
                              ElementsAre(BLACK, RED, RED, BLACK));
                  EXPECT_NE(at(112, 84), BLUE);
              },
          });
}

/// The stars are a copy of the graphics as they were loaded, all 0xFF: a star on every line of each 32-pixel column,
/// at its x 31, in colours 0x870 to 0x87F as the frames go by.
TEST_F(CpsBoard, ShowsStarsFromTheCopyOfTheGraphics) {
    probe({"sfzch"}, {[] {
                          poke_word(0x80010A, 0x90C8);
                          for (int color = 0x870; color < 0x880; ++color) poke_word(0x90C800 + 2 * color, 0xFFFF);
                          poke_word(0x800166, 0x0030); // both star fields
                          poke_word(0x800118, 0);      // field 1 at x 0, y 0
                      },
                      [] {
                          const auto at = [](int x, int y) { return pixel(x - 64, y - 16); };
                          EXPECT_THAT((std::array{at(95, 100), at(127, 100), at(126, 100), at(128, 17), at(447, 239)}),
                                      ElementsAre(WHITE, WHITE, BLACK, BLACK, WHITE));
                      }});
}

} // namespace
