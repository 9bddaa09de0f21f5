// The MEK6800D2, with firmware of our own and programs in images.
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/trainer_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 LATCHED = 0xF83800; // the LED at brightness 14
constexpr int DIGIT_X = 600 - 212, DIGIT_Y = 408;

class Mekd2 : public testing::Test {
protected:
    void SetUp() override {
        if (!install_mekd2_firmware()) GTEST_SKIP() << skip_reason();
    }

    ScratchFolder folder;
};

TEST_F(Mekd2, AProgramInAnImageLatchesDigitsThatStayLit) {
    write_file("digits.d2", mekd2_image(0x0010, read_guest("mekd2_program")));
    const RunResult result = run_program({
        .arguments = {"mekd2", "-cart", "./digits.d2"},
        .frames = 30,
        .peeks = {{0, 0xFFF8, 8}, {0, 0xE3F8, 8}, {0, 0x80}},
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.memory[0], result.memory[1]); // the vectors, through the mirror
    EXPECT_THAT(result.memory[2], ElementsAre(1));
    const Picture& screen = result.picture;
    // Segment b of the first digit, segment a of the last; segment a of the first and a digit never written are dark.
    const int last_x = DIGIT_X + 5 * 30 + 6;
    EXPECT_THAT((std::array{screen.at(DIGIT_X + 16, DIGIT_Y + 5), screen.at(last_x + 8, DIGIT_Y),
                            screen.at(DIGIT_X + 8, DIGIT_Y), screen.at(DIGIT_X + 30 + 16, DIGIT_Y + 5)}),
                ElementsAre(LATCHED, LATCHED, 0u, 0u));
    // No keys reach the board, and the keypad draws every one as held: the frame of "0" is dark.
    EXPECT_EQ(screen.at(600 - 182, 516 + 5 * 36 + 8), 0x1E1E1Eu);
}

TEST_F(Mekd2, DamagedImagesAreRefused) {
    const Bytes program = {0x7C, 0x00, 0x80, 0x20, 0xFE}; // inc $80; bra *
    Bytes cut = mekd2_image(0x0010, program), long_image = cut;
    cut.pop_back();
    long_image.insert(long_image.end(), {0xEE, 0xEE});
    write_file("cut.d2", cut);
    write_file("long.d2", long_image);
    write_file("wrong.d2", ByteWriter().text("MEK6800D3").le16(0x10).le16(0).byte(0).data);
    write_file("none.d2", mekd2_image(0xA000, {}));
    const RunResult none = run_program({.arguments = {"mekd2", "-cart", "./none.d2"}, .peeks = {{0, 0xA000}}});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_THAT(none.memory, ElementsAre(Bytes{0x00}));
    // Bytes after those that the header counts are left where they are: the program alone is loaded.
    const RunResult padded = run_program({.arguments = {"mekd2", "-cart", "./long.d2"}, .peeks = {{0, 0x0010, 7}}});
    EXPECT_EQ(padded.exit_code, 0);
    EXPECT_THAT(padded.memory, ElementsAre(Bytes{0x7C, 0x00, 0x80, 0x20, 0xFE, 0x00, 0x00}));
    for (const char* name : {"./cut.d2", "./wrong.d2"}) {
        SCOPED_TRACE(name);
        const RunResult refused = run_program({.arguments = {"mekd2", "-cart", name}, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.output + refused.errors, testing::HasSubstr("d2"));
    }
}

} // namespace
