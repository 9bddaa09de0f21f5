// The VC 4000 running a cartridge of our own: an object and its duplicate, a bar, the score, a collision and the tone.
#include "support/probe.h"
#include "support/s2650_programs.h"
#include "support/scratch.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 BLUE = 0x0000FF, RED = 0xFF0000, YELLOW = 0xFFFF00, CYAN = 0x00FFFF;

TEST(Vc4000, ShowsAnObjectWithItsDuplicateOverABarAndTheScoreAndPlaysItsTone) {
    const ScratchFolder folder;
    write_file("scene.bin", s2650_programs::vc4000_scene());
    const RunResult run = run_program({
        .arguments = {"vc4000", "-cart", "./scene.bin"},
        .frames = 100,
        .peeks = {{0, 0x1FF0, 2}},
    });
    EXPECT_EQ(run.exit_code, 0);
    // Object 0 met the background, and all four objects are complete; no two objects met.
    EXPECT_THAT(run.memory[0], ElementsAre(0x80 | 0x0F, 0x00));

    const auto at = [&](int x, int y) { return run.picture.at(x, y); };
    // The first copy on lines 10-19 at x 10-17, above the bars.
    EXPECT_THAT((std::array{at(9, 10), at(10, 10), at(17, 19), at(18, 15), at(10, 9), at(10, 20), at(60, 15)}),
                ElementsAre(BLUE, YELLOW, YELLOW, BLUE, BLUE, BLUE, BLUE));
    // The duplicate on lines 25-34 at x 60-67, over the bar of lines 22-39 from x 30 to 157.
    EXPECT_THAT((std::array{at(29, 30), at(30, 30), at(59, 30), at(60, 25), at(67, 34), at(68, 30), at(157, 30),
                            at(158, 30), at(60, 24), at(60, 35), at(60, 39), at(60, 40)}),
                ElementsAre(BLUE, RED, RED, YELLOW, YELLOW, RED, RED, BLUE, RED, RED, RED, BLUE));
    // 1234 on lines 200-219 at x 64, 80, 96 and 112: the right side of the 1, the top of the 2, the left of the 4.
    EXPECT_THAT((std::array{at(74, 205), at(66, 205), at(82, 200), at(112, 205), at(112, 215), at(112, 199)}),
                ElementsAre(CYAN, BLUE, CYAN, CYAN, BLUE, BLUE));

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate).part(0.2);
    EXPECT_NEAR(sound.pitch(), 7874.0 / (100 + 1), 0.5);
    EXPECT_GT(sound.swing(), 10000);
}

TEST(Vc4000, RefusesAnEmptyOrOversizedCartridge) {
    const ScratchFolder folder;
    write_file("large.bin", std::vector<u8>(32_KiB + 1, 0x1B));
    write_file("empty.bin", std::vector<u8>{});
    for (const char* name : {"./large.bin", "./empty.bin"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"vc4000", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
}

} // namespace
