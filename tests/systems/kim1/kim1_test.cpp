// The KIM-1, with firmware of our own and a program that comes on tape.
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/trainer_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

// The first digit's place on the screen, and a pixel of its segment b and of its segment a.
constexpr int DIGIT_X = 600 - 212, DIGIT_Y = 408;
constexpr int SEGMENT_B_X = DIGIT_X + 16, SEGMENT_B_Y = DIGIT_Y + 5;
constexpr int SEGMENT_A_X = DIGIT_X + 8, SEGMENT_A_Y = DIGIT_Y;

/// The LED's colour at brightness 0 to 15.
constexpr u32 led_color(int brightness) {
    const int n = brightness + 1;
    return u32(std::min(n * n + 23, 255)) << 16 | u32(n * n / 4) << 8;
}

class Kim1 : public testing::Test {
protected:
    void SetUp() override {
        if (!install_kim1_firmware()) GTEST_SKIP() << skip_reason();
    }

    ScratchFolder folder;
};

TEST_F(Kim1, ATapedProgramLightsTheHeldKeysDigitWhichThenFades) {
    std::vector<u32> colors;
    const RunResult result = run_program({
        .arguments = {"kim1", "-cassette", "./keys.kim", "-nothrottle", "-noautoframeskip"},
        .frames = 100,
        .presses = {{40, KEYCODE_1, 10}},
        .peeks = {{0, 0x17FA, 6}, {0, 0xFFFC, 4}, {0, 0x1FFC, 4}, {0, 0x00F0}},
        .on_frame = [&](int frame) { colors.push_back(frame >= 42 ? pixel(SEGMENT_B_X, SEGMENT_B_Y) : 0); },
    });
    EXPECT_EQ(result.exit_code, 0);
    // The monitor's vectors in RAM are set, and every 8 KB repeats the first.
    EXPECT_THAT(result.memory[0], ElementsAre(0x00, 0x1C, 0, 0, 0x00, 0x1C));
    EXPECT_EQ(result.memory[1], result.memory[2]);
    // The notice about the keyboard covers the digits for the first frames. The timer interrupts every 256 x 64 us,
    // once more at the start.
    EXPECT_NEAR(result.memory[3][0], 100 / 60.0 * 1e6 / (256 * 64), 2);

    // Segment b of a "1" while the key is held: lit at 15 and a step darker by the end of the frame, when it is
    // drawn. Then a step down each frame.
    const auto lit = std::ranges::find(colors, led_color(14));
    ASSERT_NE(lit, colors.end());
    const auto faded = std::ranges::find_if(lit, colors.end(), [](u32 color) { return color != led_color(14); });
    EXPECT_GE(std::distance(lit, faded), 7);
    ASSERT_GT(std::distance(faded, colors.end()), 14);
    for (int brightness = 13; brightness >= 0; --brightness)
        EXPECT_EQ(faded[13 - brightness], led_color(brightness)) << brightness;
    EXPECT_EQ(colors.back(), led_color(0));
    EXPECT_EQ(result.picture.at(SEGMENT_A_X, SEGMENT_A_Y), 0u);
}

TEST_F(Kim1, TheTapeOutputSoundsAtHalfTheTimerRate) {
    const RunResult result = run_program(
        {.arguments = {"kim1", "-cassette", "./keys.kim", "-nothrottle"}, .frames = 120, .capture_output = true});
    const Track track = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(track.part(0.2).pitch(), 1e6 / (256 * 64) / 2, 1);
}

TEST_F(Kim1, TheKeypadShowsItsHeldKeys) {
    // Key "1" is in the bottom row, second from the left: its frame darkens and its legend takes the LED's colour.
    const int left = 600 - 182 + 37, top = 516 + 36 * 5;
    const RunResult held = run_program({.arguments = {"kim1"}, .frames = 10, .presses = {{5, KEYCODE_1, 10}}});
    const RunResult released = run_program({.arguments = {"kim1"}, .frames = 10});
    EXPECT_THAT((std::array{held.picture.at(left, top + 8), held.picture.at(left + 11, top + 6),
                            held.picture.at(left + 3, top + 3)}),
                ElementsAre(0x1E1E1E, led_color(15), 0x323232));
    EXPECT_THAT((std::array{released.picture.at(left, top + 8), released.picture.at(left + 11, top + 6),
                            released.picture.at(left + 3, top + 3)}),
                ElementsAre(0x5A5A5A, 0xFFFFFF, 0x323232));
}

/// The timer runs free, and a read may come in the instruction during which an expiry is reached, before the
/// scheduler has run it: the time left is then below 0, and the count is taken from the next period.
TEST_F(Kim1, TheTimerIsReadAcrossItsExpiries) {
    // lda #254; sta $1704 (every 257 us at 1 MHz); sta $82; then lda $1704; sta $80 for ever. Some hundred of the
    // reads in these frames come after an expiry and before its running.
    const Bytes program = {0xA9, 0xFE, 0x8D, 0x04, 0x17, 0x85, 0x82, 0xAD, 0x04, 0x17, 0x85, 0x80, 0x4C, 0x07, 0x02};
    write_file("timer.kim", kim1_tape(0x0200, program));
    const RunResult result =
        run_program({.arguments = {"kim1", "-cassette", "./timer.kim"}, .frames = 10, .peeks = {{0, 0x82}}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.memory, ElementsAre(Bytes{0xFE}));
}

/// A tape with bytes after those its header counts loads the counted ones; one cut short, or not a tape, loads nothing.
TEST_F(Kim1, DamagedTapesAreRefusedAndLoadNothing) {
    const Bytes program = {0xA9, 0x5A, 0x85, 0x80, 0x4C, 0x04, 0x02}; // lda #$5A; sta $80; jmp *
    write_file("good.kim", kim1_tape(0x0200, program));
    Bytes cut = kim1_tape(0x0200, program), long_tape = cut;
    cut.pop_back();
    write_file("cut.kim", cut);
    long_tape.push_back(0x77); // beyond the count: at 0x0207 if it were stored
    write_file("long.kim", long_tape);
    write_file("wrong.kim", ByteWriter().text("KIM2").le16(0x0200).le16(0).byte(0).data);
    write_file("empty.kim", Bytes{});
    write_file("none.kim", kim1_tape(0x0300, {}));

    const RunResult good = run_program({.arguments = {"kim1", "-cassette", "./good.kim"}, .peeks = {{0, 0x80}}});
    EXPECT_THAT(good.memory, ElementsAre(Bytes{0x5A}));
    const RunResult none = run_program({.arguments = {"kim1", "-cassette", "./none.kim"}, .peeks = {{0, 0x0300}}});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_THAT(none.memory, ElementsAre(Bytes{0x00}));
    const RunResult long_run =
        run_program({.arguments = {"kim1", "-cassette", "./long.kim"}, .peeks = {{0, 0x80}, {0, 0x0207}}});
    EXPECT_EQ(long_run.exit_code, 0);
    EXPECT_THAT(long_run.memory, ElementsAre(Bytes{0x5A}, Bytes{0x00}));
    for (const char* name : {"./cut.kim", "./wrong.kim", "./empty.kim"}) {
        SCOPED_TRACE(name);
        const RunResult refused = run_program({.arguments = {"kim1", "-cassette", name}, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.output + refused.errors, testing::HasSubstr("kim"));
    }
}

} // namespace
