// The Aquarius with firmware of our own: a coloured character, the keyboard's row select, the speaker and the RAM size.
#include "core/scheduler.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 WHITE = 0xFFFFFF, GREEN = 0x00FF00, BLACK = 0;

class Aquarius : public testing::Test {
protected:
    void SetUp() override {
        if (read_guest("aquarius_firmware").empty()) GTEST_SKIP() << skip_reason();
        Bytes font(0x800);
        font[8 * 0x41] = 0x81;     // the top row's outer dots
        font[8 * 0x41 + 7] = 0xFF; // and the whole bottom row
        install_rom_image("aquarius", read_guest("aquarius_firmware"), font);
    }

    static RunResult run(RunScript script) {
        script.arguments = {"aquarius", "-noautoframeskip", "-nothrottle"};
        script.peeks = {{0, 0x3900, 4}};
        return run_program(script);
    }

    ScratchFolder folder;
};

TEST_F(Aquarius, ShowsAColouredCharacterReadsSelectedRowsAndSoundsTheLoopsPitch) {
    const RunResult result = run({.frames = 60, .presses = {{20, KEYCODE_A, 60}}});
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 192);
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(7, 0), screen.at(3, 7), screen.at(3, 6),
                            screen.at(8, 0), screen.at(0, 8)}),
                ElementsAre(WHITE, GREEN, WHITE, WHITE, GREEN, BLACK, BLACK));
    // "a" is row 6, bit 5: seen with row 6 or all rows selected, never with none; 4 KB leave 0x4000 empty.
    EXPECT_THAT(result.memory.at(0), ElementsAre(0xDF, 0xDF, 0xFF, 0x00));
    // Each half period of the speaker's square wave is one pass of the firmware's loop, 2,743 cycles at 3.5 MHz.
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.2).pitch(), 3'500'000.0 / (2 * 2'743), 1.5);
}

TEST_F(Aquarius, NoKeyReadsAllOnesAndTheRamSettingTakesEffectAtTheNextReset) {
    const auto step = [](int frame) {
        if (frame != 5) return;
        set_switch("RAM Size", 1);
        machine_reset();
    };
    EXPECT_THAT(run({.frames = 30, .on_frame = step}).memory.at(0), ElementsAre(0xFF, 0xFF, 0xFF, 0x5A));
}

} // namespace
