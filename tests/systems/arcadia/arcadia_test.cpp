// The Arcadia running a cartridge of our own: a word of built-in glyphs with a sprite on it, their collision, and
// the tone; and where the cartridge's bytes are seen.
#include "support/probe.h"
#include "support/s2650_programs.h"
#include "support/scratch.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 BLUE = 0x0000FF, RED = 0xFF0000, YELLOW = 0xFFFF00;

class Arcadia : public testing::TestWithParam<const char*> {
protected:
    ScratchFolder folder;
};

TEST_P(Arcadia, ShowsAWordWithASpriteOnItReadsTheirCollisionAndPlaysItsTone) {
    write_file("scene.bin", s2650_programs::arcadia_scene());
    const RunResult run = run_program({
        .arguments = {GetParam(), "-cart", "./scene.bin"},
        .frames = 100,
        .peeks = {{0, 0x18D0, 2}},
    });
    EXPECT_EQ(run.exit_code, 0);
    // Sprite 0 met the characters; no two sprites met.
    EXPECT_THAT(run.memory[0], ElementsAre(0x0E, 0x3F));

    const auto at = [&](int x, int y) { return run.picture.at(x, y); };
    // The G at x 32-39 on lines 40-47: its rows 1 and 4 are 0x1E and 0x20.
    EXPECT_THAT((std::array{at(35, 41), at(38, 41), at(39, 41), at(34, 44), at(35, 44), at(35, 40), at(35, 48)}),
                ElementsAre(YELLOW, YELLOW, BLUE, YELLOW, BLUE, BLUE, BLUE));
    // The sprite covers the A, x 40-47 on lines 42-49; the M beside it has 0x36 on its row 2.
    EXPECT_THAT((std::array{at(40, 42), at(47, 49), at(40, 41), at(40, 50), at(48, 42), at(50, 42), at(52, 42)}),
                ElementsAre(RED, RED, BLUE, BLUE, BLUE, YELLOW, BLUE));

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate).part(0.2);
    EXPECT_NEAR(sound.pitch(), 7874.0 / (100 + 1), 0.5);
    EXPECT_EQ(sound.highest(), 15 * 767 / 2); // the stream is mixed at half level
}

INSTANTIATE_TEST_SUITE_P(Models, Arcadia, testing::Values("arcadia", "vcg"));

/// Each kilobyte holds its number plus one, after an idle loop at 0.
std::vector<u8> numbered_cartridge(u32 size) {
    std::vector<u8> cartridge(size);
    for (u32 i = 0; i < size; ++i) cartridge[i] = u8((i >> 10) + 1);
    cartridge[0] = 0x1B; // bctr,un $
    cartridge[1] = 0x7E;
    return cartridge;
}

TEST_F(Arcadia, MovesWhatLiesBeyondTheFirst4KbTo0x2000) {
    struct Case {
        u32 size;
        std::vector<Offset> addresses;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {2_KiB, {0x03FF, 0x07FF, 0x0800, 0x0FFF, 0x2000, 0x2FFF}, {1, 2, 0, 0, 0, 0}},
        {6_KiB, {0x0FFF, 0x2000, 0x27FF, 0x2800}, {4, 5, 6, 0}},
        {30_KiB, {0x0FFF, 0x2000, 0x2FFF}, {4, 5, 8}}, // the move stops at the region's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        write_file("numbered.bin", numbered_cartridge(c.size));
        std::vector<int> bytes;
        probe({"arcadia", "-cart", "./numbered.bin"}, {[&] {
                  for (const Offset address : c.addresses) bytes.push_back(peek(address));
              }});
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(Arcadia, DrawsADoubleHeightSpriteAtTheBottomOnlyDownToTheLastLine) {
    write_file("numbered.bin", numbered_cartridge(4_KiB));
    probe({"arcadia", "-cart", "./numbered.bin"}, {[] {
                                                       poke(0x1980, std::vector<u8>(8, 0xFF));
                                                       poke(0x18F0, {256 - 250, 80 + 43}); // at (80, 250)
                                                       poke(0x19FB, 0x28);                 // double height, red
                                                   },
                                                   [] {
                                                       EXPECT_EQ(pixel(112, 261), 0xFF0000);
                                                       EXPECT_EQ(pixel(112, 249),
                                                                 0xFFFFFF); // the background of colour 0
                                                       EXPECT_EQ(peek(0x19FC) & 0x0F, 0x0F);
                                                   }});
}

TEST_F(Arcadia, RefusesAnEmptyOrOversizedCartridge) {
    write_file("large.bin", std::vector<u8>(32_KiB + 1, 0x1B));
    write_file("empty.bin", std::vector<u8>{});
    for (const char* name : {"./large.bin", "./empty.bin"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"arcadia", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
}

} // namespace
