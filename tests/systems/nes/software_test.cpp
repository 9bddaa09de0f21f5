// Whole programs: one on the C compiler's own library, a free game from Debian, and the demonstration.
#include "idle_console.h"

#include "support/guests.h"
#include "support/sound_measure.h"

namespace {

RunResult run_cartridge(const std::string& path, RunScript script) {
    const ScratchFolder folder;
    script.arguments = {"nes", "-cart", path, "-noautoframeskip"};
    return run_program(script);
}

TEST(NesSoftware, ACProgramPrintsAndReadsThePad) {
    if (read_guest("nes_hello").empty()) GTEST_SKIP() << "cc65 is not installed";
    std::string screen;
    const auto read_screen = [&](int frame) {
        if (frame != 60) return;
        peek(0x2002);
        for (u16 address = 0x2000; address < 0x23C0; ++address) screen += char(peek_video(address));
    };
    run_cartridge(guest_path("nes_hello"), {.frames = 60, .presses = {{40, KEYCODE_UP}}, .on_frame = read_screen});
    EXPECT_THAT(screen, testing::HasSubstr("Squares: 338350"));
    EXPECT_THAT(screen, testing::HasSubstr("Up"));
}

/// The mean x of the lit pixels between the paddle and the right wall.
double ball_x(const Picture& picture) {
    double sum = 0, count = 0;
    for (int y = 16; y < 224; ++y)
        for (int x = 32; x < 240; ++x)
            if (picture.at(x, y) != 0) sum += x, ++count;
    return sum / count;
}

/// The game has no sound: it writes no register of the sound chip.
TEST(NesSoftware, EscapeFromPongPlays) {
    const std::string game = HOXEL_BUILD_DIR "/tests/software/usr/share/nes/efp.nes";
    if (!file_exists(game)) GTEST_SKIP() << "scripts/fetch-test-software gets the game";
    const Picture left_alone = run_cartridge(game, {.frames = 90}).picture;
    EXPECT_EQ(left_alone.at(128, 12), 0xFFFFFF); // a wall

    // The ball is thrust away from the key.
    const Picture thrust = run_cartridge(game, {.frames = 90, .presses = {{70, KEYCODE_LEFT, 20}}}).picture;
    EXPECT_GT(ball_x(thrust), ball_x(left_alone) + 4);

    // Steered round the paddle, it leaves through the opening on the left, and the second level walls that side in.
    constexpr int LEFT_X = 4, LEFT_Y = 100;
    const Picture first_level = run_cartridge(game, {.frames = 500}).picture;
    const Picture second_level =
        run_cartridge(
            game, {.frames = 500, .presses = {{70, KEYCODE_LEFT, 40}, {200, KEYCODE_UP, 30}, {300, KEYCODE_RIGHT, 60}}})
            .picture;
    EXPECT_EQ(first_level.at(LEFT_X, LEFT_Y), 0);
    EXPECT_EQ(second_level.at(LEFT_X, LEFT_Y), 0xFFFFFF);
}

TEST(NesSoftware, TheDemonstrationMovesPlaysAndSteers) {
    const std::string demo = HOXEL_BUILD_DIR "/examples/starfall.nes";
    if (!file_exists(demo)) GTEST_SKIP() << "cc65 is not installed";
    const Peek ship_x = {0, 0x0203};
    const RunResult early = run_cartridge(demo, {.frames = 40, .peeks = {ship_x}});
    const RunResult late = run_cartridge(demo, {.frames = 48, .presses = {{30, KEYCODE_RIGHT, 10}}, .peeks = {ship_x}});
    EXPECT_EQ(late.memory.at(0)[0], early.memory.at(0)[0] + 20);
    EXPECT_GT(Track::from_interleaved(late.sound.samples, late.sound.rate, late.sound.channels).level(), 1000);

    // In eight frames the title stays, and the nearest band of the sea moves by 16 pixels.
    for (int x = 0; x < 240; ++x) {
        ASSERT_EQ(late.picture.at(x, 43), early.picture.at(x, 43));
        ASSERT_EQ(late.picture.at(x, 236), early.picture.at(x + 16, 236));
    }
}

} // namespace
