// The Intellivision through the whole program: an executive, a graphics ROM and a cartridge of our own, written as
// CP1600 words, and the machine worked from outside.
#include "base/spans.h"
#include "core/machine.h"
#include "media/image.h"
#include "support/gfx_elements.h"
#include "support/intv_programs.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using namespace intv_programs;

/// Word n of the processor lies at byte 2n, high byte first.
int word_at(Offset word) { return peek(2 * word) << 8 | peek(2 * word + 1); }

class Intellivision : public testing::Test {
protected:
    Intellivision() {
        write_file("bios/intv/exec.bin", executive());
        write_file("bios/intv/grom.bin", graphics_rom());
        write_file("bios/intvsrs/searsexc.bin", executive());
        write_file("bios/intvsrs/grom.bin", graphics_rom());
        write_file("game.int", cartridge({{0x50, scene()}}));
    }

    RunResult play(const std::vector<std::function<void()>>& steps, const std::vector<KeyPress>& presses = {},
                   int frames_per_step = 2) {
        return run_program({.arguments = {"intv", "-cart", "./game.int", "-noautoframeskip", "-nothrottle"},
                            .frames = frames_per_step * int(steps.size()),
                            .presses = presses,
                            .on_frame = [&](int frame) {
                                const CpuScope scope(0);
                                if (frame % frames_per_step == 0) steps[frame / frames_per_step - 1]();
                            }});
    }

    ScratchFolder folder;
};

enum Color : u32 { BLACK = 0, BLUE = 0x002DFF, RED = 0xFF3D10, GREEN = 0x00A756, WHITE = 0xFFFCFF };

TEST_F(Intellivision, RunsACartridgeUnderItsExecutive) {
    for (const char* system : {"intv", "intvsrs"}) {
        SCOPED_TRACE(system);
        std::vector<int> frames;
        const RunResult run =
            run_program({.arguments = {system, "-cart", "./game.int"}, .frames = 100, .on_frame = [&](int frame) {
                             const CpuScope scope(0);
                             if (frame == 30 || frame == 90) frames.push_back(word_at(FRAMES));
                         }});
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[1] - frames[0], 60);
        const auto at = [&](int x, int y) { return run.picture.at(x, y) & 0xFFFFFF; };
        // Card 0 of the graphics ROM, black on black, fills the rest of the background.
        EXPECT_THAT((std::array{at(16, 16), at(23, 31), at(24, 16), at(31, 31), at(15, 16), at(16, 32)}),
                    ElementsAre(WHITE, WHITE, BLACK, BLACK, BLACK, BLACK));
        // Object 0 covers object 1 where they meet; each is eight rows of the screen high.
        EXPECT_THAT((std::array{at(64, 44), at(79, 51), at(80, 44), at(87, 51), at(63, 44), at(88, 44), at(64, 52)}),
                    ElementsAre(RED, RED, GREEN, GREEN, BLACK, BLACK, BLACK));
        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
        EXPECT_NEAR(sound.part(0.5).pitch(), 1'789'772.0 / 16 / 254, 2);
    }
}

TEST_F(Intellivision, ObjectsReportTheirCollisions) {
    play({[] {},
          [] {
              EXPECT_EQ(word_at(0x0018), 0x0002);
              EXPECT_EQ(word_at(0x0019), 0x0001);
              poke(2 * 0x18 + 1, 0xFF); // a write sets the register, but for its own bit
              poke(2 * 0x1B, 0xFF);
              poke(2 * 0x1B + 1, 0xFF);
              EXPECT_EQ(word_at(0x001B), 0x03F7);
          }});
}

TEST_F(Intellivision, ReadsTheHandControllerThroughTheSoundChip) {
    std::vector<int> reads;
    play({[&] { reads.push_back(word_at(0x01FE) & 0xFF); }, [&] { reads.push_back(word_at(0x01FE) & 0xFF); },
          [&] { reads.push_back(word_at(0x01FF) & 0xFF); }},
         {{3, KEYCODE_1, 10}, {3, KEYCODE_LCONTROL, 10}});
    EXPECT_THAT(reads, ElementsAre(0xFF, 0x5E, 0xFF));
}

TEST_F(Intellivision, KeepsTheWidthOfEachMemory) {
    play({[] {
        poke(2 * 0x0100 + 1, 0x34);
        poke(2 * 0x3800 + 1, 0x34);
        poke(2 * 0x0200, 0x12);
        poke(2 * 0x0200 + 1, 0x34);
        EXPECT_THAT((std::array{word_at(0x0100), word_at(0x3800), word_at(0x0200)}), ElementsAre(0x34, 0x34, 0x1234));
        EXPECT_EQ(word_at(0x4800), 0xFFFF); // no segment covers it
        EXPECT_EQ(word_at(0x5000), 0x2BE);  // the first word of the cartridge
    }});
}

TEST_F(Intellivision, DecodesItsCardsDoubledForTheGraphicsViewer) {
    play({[] {
        const GfxSet& grom = *Machine->gfx_sets[0];
        ASSERT_EQ(grom.element_count, 256u);
        // Card 1 lights its left half, card 2 the whole card; each pixel is two wide and two high.
        EXPECT_THAT(element_rows(grom, 0), Each(0u));
        EXPECT_THAT(element_rows(grom, 1), Each(0xFF00u));
        EXPECT_THAT(element_rows(grom, 2), Each(0xFFFFu));
        EXPECT_EQ(Machine->gfx_sets[1]->element_count, 64u);
        // Code 0x3A pairs background 3 with foreground 10; code 0x13A takes both from the upper half.
        EXPECT_THAT((std::array{grom.colortable[2 * 0x3A], grom.colortable[2 * 0x3A + 1], grom.colortable[2 * 0x13A],
                                grom.colortable[2 * 0x13A + 1]}),
                    ElementsAre(Machine->pens[3], Machine->pens[10], Machine->pens[19], Machine->pens[26]));
    }});
}

// ---- The STIC, worked from outside while the cartridge idles with its interrupts off.

void set_word(Offset word, u16 value) {
    poke(2 * word, high_byte(value));
    poke(2 * word + 1, low_byte(value));
}

class Stic : public Intellivision {
protected:
    Stic() { write_file("game.int", cartridge({{0x50, {BRANCH_BACK, 1}}})); }

    /// Each step's writes are shown by the next frame, for which it gives the handshake; the next step sees it.
    RunResult show(const std::vector<std::function<void()>>& steps) {
        std::vector<std::function<void()>> with_handshake;
        for (const auto& step : steps)
            with_handshake.push_back([step] {
                step();
                set_word(0x0020, 0);
            });
        return play(with_handshake, {}, 1);
    }
};

u32 at(int x, int y) { return pixel(x, y) & 0xFFFFFF; }

TEST_F(Stic, ShowsOnlyTheBorderWithoutAHandshake) {
    play({[] { set_word(0x002C, 2); }, [] {},
          [] {
              EXPECT_THAT((std::array{at(0, 0), at(160, 96), at(319, 191)}), Each(RED));
          }});
}

TEST_F(Stic, ColourStackAdvancesAndColouredSquaresTakeIt) {
    show({[] {
              for (int i = 0; i < 4; ++i) set_word(0x0028 + i, std::array{1, 2, 5, 7}[i]);
              for (int card = 0; card < 240; ++card) set_word(0x0200 + card, 0x2000);
              set_word(0x0200 + 4, 0x1000 | 7 << 3 | 2); // coloured squares, with the stack at entry 0
              peek(2 * 0x0021);                          // a read chooses colour-stack mode
          },
          [] {
              EXPECT_THAT((std::array{at(0, 0), at(16, 0), at(32, 0), at(48, 0), at(80, 0)}),
                          ElementsAre(RED, GREEN, WHITE, BLUE, RED)); // entries 1, 2, 3, 0, then 1 again
              EXPECT_THAT((std::array{at(64, 0), at(72, 0), at(64, 8), at(72, 8)}),
                          ElementsAre(RED, BLUE, BLACK, BLACK));
          }});
}

TEST_F(Stic, DelaysMoveThePictureAndEdgeMasksCoverIt) {
    show({[] {
              set_word(0x002C, 5);
              set_word(0x0200, 1 << 3 | 7); // card 1 in white at the top left
              set_word(0x0030, 3);
          },
          [] {
              EXPECT_THAT((std::array{at(6, 0), at(13, 0), at(14, 0)}), ElementsAre(WHITE, WHITE, BLACK));
              set_word(0x0032, 1);
          },
          [] {
              EXPECT_THAT((std::array{at(6, 0), at(15, 0), at(16, 0), at(21, 0)}),
                          ElementsAre(GREEN, GREEN, BLACK, BLACK));
          }});
}

TEST_F(Stic, ObjectsCollideByTheirSettings) {
    show({[] {
              set_word(0x0200, 2 << 3 | 7); // a solid white card at (0, 0) to (15, 15)
              set_word(0x0000, 0x0100 | 8); // object 0 interacts, unseen, over the card
              set_word(0x0008, 8);
              set_word(0x0010, 2 << 3 | 2);
              set_word(0x0001, 0x0300 | 8); // object 1 is seen too, but behind the card
              set_word(0x0009, 8);
              set_word(0x0011, 1 << 13 | 2 << 3 | 2);
              set_word(0x0002, 0x0300 | 0); // object 2 at x 0: neither drawn nor tested
              set_word(0x000A, 8);
              set_word(0x0012, 2 << 3 | 2);
          },
          [] {
              EXPECT_EQ(at(0, 0), WHITE);
              EXPECT_THAT((std::array{word_at(0x18), word_at(0x19), word_at(0x1A)}), ElementsAre(0x0102, 0x0101, 0));
          }});
}

TEST_F(Intellivision, RefusesADamagedImage) {
    Bytes wrong_count = cartridge({{0x50, scene()}});
    wrong_count[2] = 0xFE;
    wrong_count[1] = 0x02;
    Bytes cut = cartridge({{0x50, scene()}});
    cut.resize(3 + 2 + 300);
    Bytes no_check = cartridge({{0x50, scene()}});
    no_check.resize(no_check.size() - 50 - 1); // the segment's two bytes after its words, cut to one
    write_file("count.int", wrong_count);
    write_file("cut.int", cut);
    write_file("check.int", no_check);
    write_file("empty.int", Bytes{});
    for (const char* name : {"./count.int", "./cut.int", "./check.int", "./empty.int"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"intv", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
}

TEST_F(Intellivision, TakesAnImageWithoutItsClosingBytes) {
    Bytes no_tail = cartridge({{0x50, scene()}});
    no_tail.resize(no_tail.size() - 50);
    write_file("game.int", no_tail);
    int first = -1;
    EXPECT_EQ(play({[&] { first = word_at(0x5000); }}).exit_code, 0);
    EXPECT_EQ(first, 0x2BE);
}

} // namespace
