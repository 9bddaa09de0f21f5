// The SYM-1, with firmware of our own.
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/trainer_firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr u32 LIT = 0xC00000, DARK = 0x200205;

class Sym1 : public testing::Test {
protected:
    void SetUp() override {
        if (!install_sym1_firmware()) GTEST_SKIP() << skip_reason();
    }

    ScratchFolder folder;
};

TEST_F(Sym1, TheHeldKeyShowsOnADigitThatGoesDarkAFrameAfterItsLastRefresh) {
    std::vector<u32> segment_a, segment_b;
    const RunResult result = run_program({
        .arguments = {"sym1", "-nothrottle", "-noautoframeskip"},
        .frames = 100,
        .presses = {{40, KEYCODE_5, 10}}, // the second row's second key: a "5" lights a, c, d, f and g, but not b
        .peeks = {{0, 0x10}, {0, 0xFFFC, 2}, {0, 0x8FFC, 2}},
        .on_frame =
            [&](int) {
                segment_a.push_back(pixel(594 + 12, 262));
                segment_b.push_back(pixel(594 + 20, 263));
            },
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NEAR(result.memory[0][0], 100 / 60.0 * 1e6 / 10'001, 2); // the 6522's interrupts
    EXPECT_EQ(result.memory[1], result.memory[2]);

    const auto lit = std::ranges::find(segment_a, LIT);
    ASSERT_NE(lit, segment_a.end());
    const auto dark = std::find(lit, segment_a.end(), DARK);
    EXPECT_GE(dark - lit, 8);
    EXPECT_TRUE(std::all_of(dark, segment_a.end(), [](u32 color) { return color == DARK; }));
    EXPECT_THAT(
        std::vector(segment_b.begin() + (lit - segment_a.begin()), segment_b.begin() + (dark - segment_a.begin())),
        testing::Each(DARK)); // segment b
    EXPECT_THAT((std::array{result.picture.at(82, 230), result.picture.at(362, 34)}), ElementsAre(LIT, LIT));
}

/// The expansion ROMs join the table of ROM pieces that the Commodore machines share, whatever their size, and an
/// empty one is turned down with a word on why; the board maps none of them.
TEST_F(Sym1, TakesExpansionRomsIntoTheSharedTableAndRefusesAnEmptyOne) {
    write_file("large.60", std::vector<u8>(9 * 1024, 0xEA));
    write_file("small.c0", std::vector<u8>(16, 0xEA));
    write_file("empty.80", std::vector<u8>{});
    const RunResult taken = run_program(
        {.arguments = {"sym1", "-cart", "./large.60", "-cart", "./small.c0"}, .frames = 2, .capture_output = true});
    EXPECT_EQ(taken.exit_code, 0) << taken.errors;
    const RunResult refused =
        run_program({.arguments = {"sym1", "-cart", "./empty.80"}, .frames = 2, .capture_output = true});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_THAT(refused.output + refused.errors, testing::HasSubstr("empty"));
}

} // namespace
