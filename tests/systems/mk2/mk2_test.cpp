// The Chess Champion Mk II, with firmware of our own.
#include "core/scheduler.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/trainer_firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr u32 LIT = 0xC00000, DARK = 0x200205;

TEST(Mk2, TheTimerSoundsTheBeeperAndAHeldKeyShowsOnADigitForAsLongAsItIsHeld) {
    const ScratchFolder folder;
    if (!install_mk2_firmware()) GTEST_SKIP() << skip_reason();
    std::vector<u32> segment_a, segment_b;
    const RunResult result = run_program({
        .arguments = {"mk2", "-nothrottle", "-noautoframeskip"},
        .frames = 120,
        .presses = {{40, KEYCODE_1, 10}}, // "White 1": line 5 of the first group, so a "5": no segment b
        .peeks = {{0, 0x12}, {0, 0xFFFA, 6}, {0, 0x1FFA, 6}},
        .on_frame =
            [&](int) {
                segment_a.push_back(pixel(70 + 10, 96));
                segment_b.push_back(pixel(70 + 21, 97));
            },
    });
    EXPECT_EQ(result.exit_code, 0);
    constexpr double INTERRUPT_HZ = 1e6 / (156 * 64);
    EXPECT_NEAR(result.memory[0][0], 120 / 60.0 * INTERRUPT_HZ, 3);
    EXPECT_EQ(result.memory[1], result.memory[2]); // every 8 KB repeats the first

    const auto lit = std::ranges::find(segment_a, LIT);
    ASSERT_NE(lit, segment_a.end());
    const auto dark = std::find(lit, segment_a.end(), DARK);
    EXPECT_GE(dark - lit, 8);
    EXPECT_TRUE(std::all_of(dark, segment_a.end(), [](u32 color) { return color == DARK; }));
    EXPECT_EQ(segment_b[lit - segment_a.begin()], DARK);

    // The beeper flips at every interrupt; of the lamps only the last, lit while bit 4 stays clear, is on.
    const Track track = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(track.part(0.2).pitch(), INTERRUPT_HZ / 2, 1);
    EXPECT_THAT((std::array{result.picture.at(49, 225), result.picture.at(87, 225), result.picture.at(125, 225),
                            result.picture.at(164, 225)}),
                ElementsAre(DARK, DARK, DARK, LIT));
}

/// A reset between two frames calls the ports' writers with 0xFF; what was lit before it still shows once.
TEST(Mk2, SegmentsLitBeforeAResetShowInTheNextFrame) {
    const ScratchFolder folder;
    std::vector<u8> memory(64_KiB);
    copy_bytes(slice(memory, 0x1000), std::vector<u8>{0x4C, 0x00, 0x10}); // jmp to itself
    memory[0x1FFC] = 0x00;
    memory[0x1FFD] = 0x10;
    install_rom_image("mk2", memory);
    u32 after_reset = 0;
    probe({"mk2"}, {[] {},
                    [] {
                        poke(0x0B03, 0x03); // port B drives digit 0
                        poke(0x0B02, 0x00);
                        poke(0x0B00, 0x01); // its top segment
                        machine_reset();
                    },
                    [&] { after_reset = pixel(70 + 10, 96); }});
    EXPECT_EQ(after_reset, LIT);
}

} // namespace
