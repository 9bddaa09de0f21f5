// The PMD-85 with firmware of our own: the start-up mode, the screen's two brightnesses and a keyboard row.
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, GREY = 0x7F7F7F, WHITE = 0xFFFFFF;

RunResult run(std::vector<KeyPress> presses = {}) {
    return run_program({.arguments = {"pmd85", "-noautoframeskip", "-nothrottle"},
                        .frames = 30,
                        .presses = std::move(presses),
                        .peeks = {{0, 0xF200, 2}, {0, 0x0000, 1}, {0, 0xF240, 1}}});
}

TEST(Pmd85, StartsFromTheRomAtZeroLeavesItAtThePortWriteAndShowsGreyWhiteAndAKeyRow) {
    if (read_guest("pmd85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    write_file("bios/pmd85/pmd85-1.bin", read_guest("pmd85_firmware"));

    const RunResult idle = run();
    ASSERT_EQ(idle.memory.size(), 3u);
    // Before the port write 0x0000 is the ROM's first byte (JMP) and 0x1000 is empty; after it 0x0000 is RAM.
    EXPECT_THAT(idle.memory[0], ElementsAre(0xC3, 0xFF));
    EXPECT_THAT(idle.memory[1], ElementsAre(0x5A));
    EXPECT_THAT(idle.memory[2], ElementsAre(0xFF));

    const Picture& screen = idle.picture;
    ASSERT_EQ(screen.width, 288);
    ASSERT_EQ(screen.height, 256);
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(5, 0), screen.at(6, 0), screen.at(11, 0),
                            screen.at(12, 0)}),
                ElementsAre(GREY, BLACK, BLACK, WHITE, WHITE, BLACK));

    // Row 15, whatever the upper bits of the select: the left shift is its bit 1.
    EXPECT_THAT(run({{10, KEYCODE_LSHIFT, 30}}).memory.at(2), ElementsAre(0xFD));
}

} // namespace
