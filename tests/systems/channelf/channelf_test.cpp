// The Channel F running firmware of our own: pixels plotted through the ports, each row's palette, a button and
// two tones.
#include "support/channelf_programs.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0xFF0000, BLUE = 0x0000FF, GREY = 0xBFBFBF,
              PALE_BLUE = 0xBFBFFF;

TEST(ChannelF, PlotsThroughItsPortsInEachRowsPaletteAndChangesTonesWithAButton) {
    const ScratchFolder folder;
    install_rom_image("channelf", channelf_programs::firmware());
    const RunResult run = run_program({
        .arguments = {"channelf"}, .frames = 120, .presses = {{60, KEYCODE_1, 60}}, // "P1 Start"
    });
    EXPECT_EQ(run.exit_code, 0);
    // A pixel is 2 x 2.
    const auto at = [&](int column, int row, int dx = 0, int dy = 0) {
        return run.picture.at(2 * column + dx, 2 * row + dy);
    };
    EXPECT_THAT((std::array{at(20, 10), at(20, 10, 1, 1), at(19, 10), at(21, 10, 0, 1), at(20, 9, 0, 1), at(20, 11)}),
                ElementsAre(BLUE, BLUE, PALE_BLUE, PALE_BLUE, BLACK, BLACK));
    EXPECT_THAT((std::array{at(20, 20), at(19, 20), at(20, 30), at(19, 30)}), ElementsAre(RED, GREY, WHITE, BLACK));
    // Column 0 lies left of the visible area: it stays dark in a pale row, and though it holds a 3.
    EXPECT_THAT((std::array{at(0, 10), at(0, 10, 1, 1), at(1, 10), at(0, 40)}),
                ElementsAre(BLACK, BLACK, PALE_BLUE, BLACK));

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate);
    const int half = run.sound.rate / 2;
    EXPECT_NEAR(sound.part(0.2, 0.7).pitch(), double(run.sound.rate) / (half / 960), 1); // about 2 kHz
    EXPECT_NEAR(sound.part(1.2, 0.7).pitch(), double(run.sound.rate) / (half / 480), 1); // about 1 kHz
}

TEST(ChannelF, TakesOnlyCartridgesOf2Kb) {
    const ScratchFolder folder;
    install_rom_image("channelf", channelf_programs::firmware());
    write_file("short.bin", std::vector<u8>(2_KiB - 1));
    write_file("long.bin", std::vector<u8>(2_KiB + 1));
    write_file("empty.bin", std::vector<u8>{});
    for (const char* name : {"./short.bin", "./long.bin", "./empty.bin"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"channelf", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
}

} // namespace
