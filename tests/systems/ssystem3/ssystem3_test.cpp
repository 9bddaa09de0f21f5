// The Super System III, with firmware of our own.
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/trainer_firmware.h"
#include "systems/ssystem3/machine.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr u32 LIT = 0x50524B, UNLIT = 0x000C0C;

// A pixel of segment a of the first digit, of the word COMPUTING and of the plus sign.
constexpr std::pair<int, int> SEGMENT_A = {150 + 4, 123}, WORD = {125 + 30, 123 + 30}, PLUS = {125 + 117, 123 + 21};

TEST(Ssystem3, TheProgramReadsTheTimerAndTheLatchLightsTheDisplay) {
    const ScratchFolder folder;
    if (!install_ssystem3_firmware()) GTEST_SKIP() << skip_reason();
    std::vector<u32> before;
    const RunResult result = run_program({
        .arguments = {"ssystem3"},
        .frames = 40,
        .peeks = {{0, 0x10, 3}, {0, 0xFFFC, 2}, {0, 0xDFFC, 2}},
        .on_frame =
            [&](int frame) {
                if (frame == 20) {
                    for (const auto& [x, y] : {SEGMENT_A, WORD, PLUS}) before.push_back(pixel(x, y));
                    std::ranges::copy(std::array<u8, 5>{0x7F, 0x7F, 0x7F, 0x7F, 0x08},
                                      ssystem3::ssystem3_led().begin());
                }
            },
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(u8(result.memory[0][0] - result.memory[0][1]), 27); // 27 cycles of the 1 MHz clock
    EXPECT_EQ(result.memory[0][2] & 0x40, 0);                     // the status line
    EXPECT_EQ(result.memory[1], result.memory[2]);
    EXPECT_THAT(before, ElementsAre(UNLIT, UNLIT, UNLIT));
    EXPECT_THAT((std::array{result.picture.at(SEGMENT_A.first, SEGMENT_A.second),
                            result.picture.at(WORD.first, WORD.second), result.picture.at(PLUS.first, PLUS.second)}),
                ElementsAre(LIT, LIT, LIT));
}

} // namespace
