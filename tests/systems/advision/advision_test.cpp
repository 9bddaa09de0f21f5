// The Adventure Vision running firmware of our own and a cartridge that strobes a diagonal once: the mirror's
// revolutions, the picture built from the strobed columns and its fading, and the controller.
#include "core/regions.h"
#include "support/advision_programs.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

#include <map>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 BLACK = 0x000000;
constexpr u32 red(int level) { return u32(34 * level) << 16; }

struct Outcome {
    RunResult result;
    std::map<int, Picture> pictures;
    std::vector<u8> results; ///< revolutions, and what port 1 read in the last
};

Outcome run_with(std::vector<KeyPress> presses) {
    const ScratchFolder folder;
    install_rom_image("advision", advision_programs::bios_region());
    write_file("cart.bin", advision_programs::cartridge());
    constexpr int FRAMES = 60;
    Outcome run;
    run.result = run_program({
        .arguments = {"advision", "-cart", "./cart.bin"},
        .frames = FRAMES,
        .presses = std::move(presses),
        .on_frame =
            [&](int frame) {
                if (frame == 2 || frame == 4 || frame == 15 || frame == 16) run.pictures[frame] = headless_picture();
                if (frame != FRAMES) return;
                const std::span<const u8> region = memory_region(REGION_CPU1);
                run.results.assign(&region[advision_programs::RESULTS], &region[advision_programs::RESULTS + 2]);
            },
    });
    return run;
}

TEST(Advision, ShowsTheStrobedColumnsFromX85AndFadesThemInEightRedraws) {
    const Outcome run = run_with({});
    EXPECT_EQ(run.result.exit_code, 0);
    // 60 frames at 120 a second: a revolution starts at the end of frames 0, 8, ..., 56.
    EXPECT_THAT(run.results, ElementsAre(8, 0xF8));

    // Column c lights row c: the pixel (85 + c, 30 + 2 x row), one line in two.
    const auto diagonal = [](const Picture& picture, int column) { return picture.at(85 + column, 30 + 2 * column); };
    const Picture& first = run.pictures.at(2);
    EXPECT_THAT((std::array{diagonal(first, 0), diagonal(first, 9), diagonal(first, 63), first.at(84, 30),
                            first.at(86, 30), first.at(85, 31), first.at(85, 32), first.at(149, 156)}),
                ElementsAre(red(7), red(7), red(7), BLACK, BLACK, BLACK, BLACK, BLACK));
    // Each column is drawn every second frame, one level darker each time, and black at the eighth.
    EXPECT_THAT((std::array{diagonal(run.pictures.at(4), 0), diagonal(run.pictures.at(4), 63),
                            diagonal(run.pictures.at(15), 30), diagonal(run.pictures.at(16), 30)}),
                ElementsAre(red(6), red(6), red(1), BLACK));
    EXPECT_EQ(diagonal(run.result.picture, 30), BLACK);
}

TEST(Advision, ReadsItsButtonsAsDirectionsThatCannotBeHeldAtOnce) {
    // Button 1 clears the bits of down and up.
    EXPECT_THAT(run_with({{1, KEYCODE_LCONTROL, 100}}).results, ElementsAre(8, 0xC8));
    EXPECT_THAT(run_with({{1, KEYCODE_LEFT, 100}}).results, ElementsAre(8, 0x78));
}

TEST(Advision, TakesOnlyCartridgesOf4Kb) {
    const ScratchFolder folder;
    install_rom_image("advision", advision_programs::bios_region());
    write_file("short.bin", std::vector<u8>(4_KiB - 1));
    write_file("long.bin", std::vector<u8>(4_KiB + 1));
    write_file("empty.bin", std::vector<u8>{});
    for (const char* name : {"./short.bin", "./long.bin", "./empty.bin"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"advision", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
}

} // namespace
