// The AIM 65, with firmware of our own.
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/trainer_firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr u32 LIT = 0xC00000, DARK = 0x200205;

/// A pixel of each of the sixteen segments, a to p, in the character at the display's left end.
constexpr std::pair<int, int> SEGMENT_PIXELS[16] = {
    {6, 0},  {17, 0},  {24, 2},  {23, 12}, {15, 20}, {3, 20}, {1, 12},  {3, 2},
    {14, 2}, {17, 10}, {13, 12}, {5, 10},  {6, 3},   {21, 3}, {16, 13}, {9, 13},
};

TEST(Aim65, TheHeldKeysCharacterShowsAtTheLeftAndThePrinterPulsesArrive) {
    const ScratchFolder folder;
    if (!install_aim65_firmware()) GTEST_SKIP() << skip_reason();
    const RunResult result = run_program({
        .arguments = {"aim65", "-nothrottle", "-noautoframeskip"},
        .frames = 100,
        .presses = {{40, KEYCODE_A, 100}},
        .peeks = {{0, 0x10, 3}},
    });
    EXPECT_EQ(result.exit_code, 0);
    // "A" lights segments a, b, c, d, g, h, j and l.
    constexpr u16 LETTER_A = 0x0ACF;
    for (int segment = 0; segment < 16; ++segment) {
        const auto [x, y] = SEGMENT_PIXELS[segment];
        EXPECT_EQ(result.picture.at(x, y), (LETTER_A >> segment & 1) ? LIT : DARK) << char('a' + segment);
    }
    // The other places stay blank.
    EXPECT_EQ(result.picture.at(30 + 6, 0), DARK);

    // A falling edge every 2 ms, and the terminal switch on the 6522's port B.
    const int pulses = result.memory[0][0] | result.memory[0][1] << 8;
    EXPECT_NEAR(pulses, 100 / 60.0 * 500, 5);
    EXPECT_EQ(result.memory[0][2], 0x08);
}

} // namespace
