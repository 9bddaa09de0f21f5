// The P2000T's teletext screen and the P2000M's attributes, with firmware of our own: the frame interrupt, the
// keyboard rows and the speaker.
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, RED = 0xFF0000, GREEN = 0x00FF00, WHITE = 0xFFFFFF;

/// Glyphs 32 to 255 from offset 0x140 of the character region. "A" lights the top left dot of its first and sixth
/// rows; the other characters are blank. The block shapes are stored with their dots inverted, as they show the
/// background where set: all are empty but 0x81, whose top left dot alone is lit.
Bytes characters() {
    Bytes glyphs(0x8C0);
    const auto row = [&](int code, int line) -> u8& { return glyphs[std::size_t((code - 32) * 10 + line)]; };
    row(0x41, 0) = row(0x41, 5) = 0x20;
    for (int code = 0x80; code < 0x100; ++code)
        for (int line = 0; line < 10; ++line) row(code, line) = 0x3F;
    row(0x81, 0) = 0x1F;
    return glyphs;
}

class P2000 : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (read_guest("p2000t_firmware").empty()) GTEST_SKIP() << skip_reason();
        const std::string folder = std::string("bios/") + GetParam() + "/";
        write_file(folder + "p2000.rom", read_guest("p2000t_firmware"));
        write_file(folder + "basic.rom", Bytes(0x4000));
        write_file(folder + "p2000.chr", characters());
    }

    static RunResult run(std::vector<KeyPress> presses = {}) {
        return run_program({.arguments = {GetParam(), "-noautoframeskip", "-nothrottle"},
                            .frames = 100,
                            .presses = std::move(presses),
                            .peeks = {{0, 0x6000, 3}}});
    }

    ScratchFolder folder;
};

TEST_P(P2000, CountsFramesReadsAKeyRowOrEveryRowAndSoundsTheLoop) {
    const RunResult idle = run();
    ASSERT_EQ(idle.memory.size(), 1u);
    EXPECT_NEAR(idle.memory[0][0], 100, 2); // one interrupt a frame, 50 a second
    EXPECT_THAT(Bytes(idle.memory[0].begin() + 1, idle.memory[0].end()), ElementsAre(0xFF, 0xFF));

    // "Q" is row 0, bit 3; scanning every row finds it whatever row is named; "I" is row 8, which row 0 does not see.
    EXPECT_THAT(run({{20, KEYCODE_Q, 100}}).memory.at(0), ElementsAre(testing::_, 0xF7, 0xF7));
    EXPECT_THAT(run({{20, KEYCODE_I, 100}}).memory.at(0), ElementsAre(testing::_, 0xFF, 0xBF));

    const Track sound = Track::from_interleaved(idle.sound.samples, idle.sound.rate, idle.sound.channels);
    EXPECT_NEAR(sound.part(1.0).pitch(), 2'500'000.0 / (2 * (119 + 13 * 200)), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Models, P2000, testing::Values("p2000t", "p2000m"));

class P2000T : public P2000 {};

TEST_P(P2000T, DrawsTextColourCodesBlockShapesAndDoubleHeight) {
    const Picture& screen = run().picture;
    ASSERT_EQ(screen.width, 240);
    ASSERT_EQ(screen.height, 240);
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(0, 1), screen.at(6, 0)}),
                ElementsAre(WHITE, BLACK, BLACK, WHITE));
    // Red, then a new background in it: the codes show as spaces, black before and red after; then a green A on red.
    EXPECT_THAT((std::array{screen.at(0, 10), screen.at(6, 10), screen.at(12, 10), screen.at(18, 10), screen.at(19, 10),
                            screen.at(30, 10)}),
                ElementsAre(BLACK, RED, RED, GREEN, RED, RED));
    // A background does not carry into the next row. In graphics a space is the empty block, in the background; the
    // block shape 0x81 lights its top left dot in the foreground.
    EXPECT_THAT((std::array{screen.at(30, 20), screen.at(6, 20), screen.at(7, 20)}), ElementsAre(BLACK, GREEN, BLACK));
    // Double height: the top half's first row fills lines 30 and 31, its sixth row lines 40 and 41; row 4 is not
    // shown, as the lower halves cover it.
    EXPECT_THAT((std::array{screen.at(6, 30), screen.at(6, 31), screen.at(6, 32), screen.at(6, 40), screen.at(6, 41),
                            screen.at(6, 42), screen.at(30, 40)}),
                ElementsAre(WHITE, WHITE, BLACK, WHITE, WHITE, BLACK, BLACK));
}

INSTANTIATE_TEST_SUITE_P(Teletext, P2000T, testing::Values("p2000t"));

class P2000M : public P2000 {};

TEST_P(P2000M, DrawsAttributesInverseGraphicsAndUnderline) {
    const Picture& screen = run().picture;
    ASSERT_EQ(screen.width, 480);
    ASSERT_EQ(screen.height, 240);
    // A, then an inverted A: black on white.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(6, 0), screen.at(7, 0)}),
                ElementsAre(WHITE, BLACK, BLACK, WHITE));
    // Graphics turns 0x21 into the block shape 0x81, drawn as it is stored; control codes show as spaces.
    EXPECT_THAT((std::array{screen.at(6, 20), screen.at(7, 20), screen.at(0, 20)}), ElementsAre(BLACK, WHITE, BLACK));
    // Row 4's A is shown, as this screen has no double height; 0xC1 is an A with its bottom row lit.
    EXPECT_THAT((std::array{screen.at(30, 40), screen.at(0, 50), screen.at(1, 59), screen.at(5, 59), screen.at(6, 59)}),
                ElementsAre(WHITE, WHITE, WHITE, WHITE, BLACK));
}

INSTANTIATE_TEST_SUITE_P(Attributes, P2000M, testing::Values("p2000m"));

} // namespace
