// The Jupiter Ace, in the real program with firmware of our own.
#include "base/byte_writer.h"
#include "core/scheduler.h"
#include "input/ports.h"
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
using testing::HasSubstr;

constexpr u32 WHITE = 0xFFFFFF;

class Jupiter : public testing::Test {
protected:
    void SetUp() override {
        if (read_guest("jupiter_firmware").empty()) GTEST_SKIP() << skip_reason();
        install_rom_image("jupiter", read_guest("jupiter_firmware"));
    }

    static RunResult run(RunScript script) {
        script.arguments.insert(script.arguments.begin(), "jupiter");
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    ScratchFolder folder;
};

/// The header block as the firmware's saver writes it: its length, type, name, length, start, two bytes and eight
/// variables; then the data block's length and the data.
Bytes tape(u16 header_length, u16 start, const Bytes& data) {
    ByteWriter file;
    file.le16(header_length).byte(0x20).text("program   ").le16(u16(data.size())).le16(start).byte(0x11).byte(0x22);
    file.bytes(Bytes{1, 2, 3, 4, 5, 6, 7, 8}).fill(header_length - 25, 0xAA);
    return file.le16(u16(data.size())).bytes(data).data;
}

TEST_F(Jupiter, CharactersFromRamAKeyATimedToneAndTheFrameInterrupt) {
    const RunResult result =
        run({.frames = 100, .presses = {{90, KEYCODE_A, 10}}, .peeks = {{0, 0x3C00, 2}, {0, 0x3C10, 7}}});
    const Picture& screen = result.picture;
    // A full block; the left half; the left half inverted; a blank inverted. Then the cell that A lights.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(7, 7), screen.at(8, 0), screen.at(11, 7), screen.at(12, 0),
                            screen.at(16, 3), screen.at(20, 3), screen.at(24, 0), screen.at(31, 7), screen.at(32, 0)}),
                ElementsAre(WHITE, WHITE, WHITE, WHITE, 0, 0, WHITE, WHITE, WHITE, 0));
    EXPECT_THAT((std::array{screen.at(0, 16), screen.at(7, 23), screen.at(8, 16)}), ElementsAre(WHITE, WHITE, 0));

    const int interrupts = result.memory[0][0] | result.memory[0][1] << 8;
    EXPECT_NEAR(interrupts, 100, 1);
    // Only A is held, in the second row; the top three bits of every row read 0.
    EXPECT_THAT(result.memory[1], ElementsAre(0x1F, 0x1E, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F));

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    // The period of the loop, in the time that the interrupt leaves it.
    EXPECT_NEAR(sound.part(0.2).pitch(), (3'250'000.0 - 50 * 555) / 2643, 1);
}

TEST_F(Jupiter, TapesAndSnapshotsLandWhenTheLoaderRuns) {
    const Bytes program = {0xDE, 0xAD, 0xBE, 0xEF};
    write_file("short.tap", tape(25, 0x5000, program));
    write_file("long.tap", tape(26, 0x5000, program));
    // A tape of several programs, longer together than any one may be, loads its first.
    Bytes several = tape(25, 0x5000, program);
    const Bytes next = tape(25, 0x6000, Bytes(0xFFFF, 0x99));
    for (int i = 0; i < 2; ++i) several.insert(several.end(), next.begin(), next.end());
    ASSERT_GT(several.size(), 2 * (2 + 0xFFFF));
    write_file("several.tap", several);
    for (const char* name : {"./short.tap", "./long.tap", "./several.tap"}) {
        SCOPED_TRACE(name);
        const RunResult result = run({.arguments = {"-cassette", name},
                                      .frames = 5,
                                      .peeks = {{0, 0x5000, 4}, {0, 0x3C27}, {0, 0x3C31, 8}, {0, 0x3C4C, 2}}});
        EXPECT_THAT(result.memory, ElementsAre(program, Bytes{1}, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, Bytes{0x11, 0x22}));
    }

    // Runs of zeros over the first 0x300 bytes, which fall where nothing answers; then 0x41, five zeros, a literal
    // 0xED and 7 at 0x2300, and the end mark. The rest is zeros, the screen included.
    write_file("game.ace", Bytes{0xED, 0xFF, 0x00, 0xED, 0xFF, 0x00, 0xED, 0xFF, 0x00, 0xED, 0x03,
                                 0x00, 0x41, 0xED, 0x05, 0x00, 0xED, 0x01, 0xED, 0x07, 0xED, 0x00});
    const RunResult result = run({.arguments = {"-cart", "./game.ace"}, .frames = 5, .peeks = {{0, 0x2300, 9}}});
    EXPECT_THAT(result.memory, ElementsAre(Bytes{0x41, 0, 0, 0, 0, 0, 0xED, 0x07, 0}));
    EXPECT_EQ(result.picture.at(0, 0), 0u);
}

TEST_F(Jupiter, BadImagesAreRefusedAndChangeNothing) {
    Bytes cut_tape = tape(25, 0x5000, {1, 2, 3, 4});
    cut_tape.resize(30);
    const std::pair<const char*, Bytes> cases[] = {
        {"cut.tap", cut_tape},
        {"empty.tap", {}},
        {"cut.ace", {0x41, 0xED, 0x05}},
        {"endless.ace", Bytes(0x6001, 0x41)},
        {"overflowing.ace", ByteWriter().fill(0x5FFF, 1).bytes(Bytes{0xED, 0x02, 0xED, 0x03, 0x42, 0xED, 0x00}).data},
        {"empty.ace", {}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        write_file(name, bytes);
        const std::string device = std::string_view(name).ends_with("tap") ? "-cassette" : "-cart";
        const RunResult result = run({.arguments = {device, std::string("./") + name}, .frames = 5});
        EXPECT_THAT(result.output + result.errors, HasSubstr(std::string(name) + ": "));
        EXPECT_EQ(read_file(name), bytes);
    }
}

TEST_F(Jupiter, OneProgramIsHeldAtATimeAndSurvivesAReset) {
    write_file("game.ace", Bytes{0xED, 0x00});
    write_file("game.tap", tape(25, 0x5000, {0x77}));
    const RunResult both = run({.arguments = {"-cart", "./game.ace", "-cassette", "./game.tap"}, .frames = 5});
    EXPECT_THAT(both.output + both.errors, HasSubstr("already waiting"));

    // The tape is written again after the reset, over what the guest put there.
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame == 5) poke(0x5000, 0x12);
        if (frame == 6) machine_reset();
    };
    const RunResult reset =
        run({.arguments = {"-cassette", "./game.tap"}, .frames = 12, .peeks = {{0, 0x5000}}, .on_frame = step});
    EXPECT_THAT(reset.memory, ElementsAre(Bytes{0x77}));
}

/// A capital is typed with SHIFT, row 0 bit 0, held down with its letter: Z is row 0 bit 2.
TEST_F(Jupiter, TypingACapitalHoldsShift) {
    bool together = false;
    const auto look = [&](int) { together |= (readinputport(0) & 0x05) == 0; };
    run({.frames = 30, .typing = {{5, "Z"}}, .on_frame = look});
    EXPECT_TRUE(together);
}

TEST_F(Jupiter, TheRamSizeSwitchTakesMemoryAwayAtAReset) {
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame == 2) set_switch("RAM Size", 0);
        if (frame == 3) machine_reset();
        if (frame == 6) {
            poke(0x5000, 0x55);
            poke(0x9000, 0x66);
            poke(0x4000, 0x77);
            EXPECT_THAT((std::array{peek(0x5000), peek(0x9000), peek(0x4000)}), ElementsAre(0, 0, 0x77));
            set_switch("RAM Size", 1);
        }
        if (frame == 7) machine_reset();
        if (frame == 9) {
            poke(0x5000, 0x55);
            poke(0x9000, 0x66);
            EXPECT_THAT((std::array{peek(0x5000), peek(0x9000)}), ElementsAre(0x55, 0));
        }
    };
    run({.frames = 10, .on_frame = step});
}

} // namespace
