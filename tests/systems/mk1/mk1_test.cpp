// The Chess Champion Mk I, with firmware of our own.
#include "core/scheduler.h"
#include "support/probe.h"
#include "support/trainer_firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr u32 LIT = 0xC00000, DARK = 0x200205;

TEST(Mk1, TheTimerInterruptsAtItsRateAndAHeldKeyShowsUntilLetGo) {
    const ScratchFolder folder;
    install_mk1_firmware();
    std::vector<u32> top, dot, upper_left;
    const RunResult result = run_program({
        .arguments = {"mk1", "-nothrottle", "-noautoframeskip"},
        .frames = 60,
        .presses = {{40, KEYCODE_A, 10}}, // "White A    King": bit 7 of row 0
        .peeks = {{0, 0x1800}},
        .on_frame =
            [&](int) {
                top.push_back(pixel(102 + 15, 79));
                dot.push_back(pixel(102 + 25, 79 + 33));
                upper_left.push_back(pixel(102 + 8, 80));
            },
    });
    EXPECT_EQ(result.exit_code, 0);
    // Two seconds, the timer starting again some 50 instructions after it runs out.
    EXPECT_NEAR(result.memory[0][0], 2 * 1e6 / (7874 + 250), 4);

    // Port 0 reads 0x81: the driven row and the held key's column, so the top segment and the dot.
    // Lit for the last frames of the press, dark on every frame after it.
    const auto last_lit = std::ranges::find(top.rbegin(), top.rend(), LIT);
    ASSERT_NE(last_lit, top.rend());
    EXPECT_THAT(std::vector(last_lit, last_lit + 7), testing::Each(LIT));
    EXPECT_THAT(std::vector(top.rbegin(), last_lit), testing::Each(DARK));
    const auto lit = last_lit.base() - 1;
    const auto held = lit - top.begin();
    EXPECT_THAT((std::array{dot[held], upper_left[held]}), ElementsAre(LIT, DARK));
}

TEST(Mk1, APortLatchKeepsItsByteThroughAReset) {
    const ScratchFolder folder;
    install_rom_image("mk1", {0x90, 0xFF}); // br to itself
    probe({"mk1"}, {[] {
                        port_out(1, {0x5A});
                        port_out(0, {0x02});
                        machine_reset();
                    },
                    [] {
                        EXPECT_EQ(port_in(1), 0x5A);
                        EXPECT_EQ(port_in(0), 0x02);
                    }});
}

} // namespace
