// The VC 4000 running a cartridge of our own: an object and its duplicate, a bar, the score, a collision and the tone.
#include "core/regions.h"
#include "cpu/s2650/s2650.h"
#include "support/probe.h"
#include "support/s2650_programs.h"
#include "support/scratch.h"
#include "support/screen_machine.h"
#include "support/sound_measure.h"
#include "systems/vc4000/machine.h"
#include "video/generic.h"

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

TEST(Vc4000, AFirstCopyCalledOffAndARearmedDuplicateBothStartOnTheLineAfterTheWrite) {
    static constexpr ReadRange<u8> read_map[] = {{0, 0x7FFF, HANDLER_RAM}};
    static constexpr WriteRange<u8> write_map[] = {{0, 0x7FFF, HANDLER_RAM}};
    const ScreenMachine machine(16, [](MachineDescription& description) {
        machine_add_cpu(description, {.cpu_type = CPU_S2650,
                                      .clock_hz = 1'000'000,
                                      .read_map = read_map,
                                      .write_map = write_map,
                                      .address_bits = 15});
        new_memory_region(REGION_CPU1, 32_KiB);
        description.set_screen(224, 256);
        description.palette_size = 16;
        description.palette_init = vc4000::palette_init_vc4000;
    });
    ASSERT_TRUE(vc4000::video_start_vc4000());
    using vc4000::vc4000_video_w;
    for (Offset row = 0; row < 10; ++row) {
        vc4000_video_w(0x10 + row, 0xFF);
        vc4000_video_w(0x20 + row, 0xFF);
    }
    vc4000_video_w(0xC0, 0x00); // every object of size 1
    vc4000_video_w(0xC1, 0x01); // object 1 in colour 1
    vc4000_video_w(0xC2, 0x08); // and object 2
    // Object 1 waits for its first copy until line 100; object 2 shows its copy on lines 10-19 and is then complete.
    for (const auto& [offset, value] :
         {std::pair{0x1A, 50}, {0x1B, 50}, {0x1C, 100}, {0x1D, 5}, {0x2A, 100}, {0x2B, 100}, {0x2C, 10}, {0x2D, 0}})
        vc4000_video_w(Offset(offset), u8(value));
    // The chip starts on line 0 before any frame: 312 lines lead to the first frame's line 0, and 50 more to line 50,
    // below the score.
    for (int n = 0; n < 312 + 50; ++n) vc4000::vc4000_video_line();
    ASSERT_EQ(vc4000::vc4000_video_r(0xCA) & 0x02, 0x02) << "object 2 is complete";
    vc4000_video_w(0x1C, 0); // no first copy for object 1
    vc4000_video_w(0x2D, 5); // more duplicates for object 2
    // Each goes to its duplicates on line 51 and waits through the five lines before one from line 52: both copies
    // begin on line 57.
    const u16 object = u16(Machine->pens[9]), background = u16(Machine->pens[0]);
    for (int line = 51; line <= 58; ++line) {
        vc4000::vc4000_video_line();
        const u16 expected = line >= 57 ? object : background;
        EXPECT_EQ(tmpbitmap.row(line)[50], expected) << "object 1 on line " << line;
        EXPECT_EQ(tmpbitmap.row(line)[100], expected) << "object 2 on line " << line;
    }
}

} // namespace
