// The Nascom 1 and 2, in the real program with firmware of our own.
#include "core/scheduler.h"
#include "input/ports.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/switches.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 WHITE = 0xFFFFFF;

/// 'A' is a full block and 'B' its left half; in the graphics set of the Nascom 2, 0xC1 is the right half.
Bytes characters() {
    Bytes glyphs(4_KiB);
    for (int line = 0; line < 16; ++line) {
        glyphs[0x41 * 16 + line] = 0xFF;
        glyphs[0x42 * 16 + line] = 0xF0;
        glyphs[0xC1 * 16 + line] = 0x0F;
    }
    return glyphs;
}

class Nascom : public testing::Test {
protected:
    void SetUp() override {
        if (read_guest("nascom_firmware").empty()) GTEST_SKIP() << skip_reason();
        for (const char* system : {"nascom1", "nascom1a", "nascom1b", "nascom2", "nascom2a"})
            install_rom_image(system, read_guest("nascom_firmware"), characters());
    }

    static RunResult run(RunScript script) {
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    ScratchFolder folder;
};

TEST_F(Nascom, EveryModelShowsItsScreenReadsKeysAndTheTape) {
    const Bytes tape = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE};
    write_file("game.nas", tape);
    for (const auto& [system, cell_height] :
         {std::pair{"nascom1", 16}, {"nascom1a", 16}, {"nascom1b", 16}, {"nascom2", 14}, {"nascom2a", 14}}) {
        SCOPED_TRACE(system);
        int interrupts_at_20 = 0;
        const auto step = [&](int frame) {
            const CpuScope scope(0);
            if (frame == 20) interrupts_at_20 = peek(0x0C00) | peek(0x0C01) << 8;
        };
        const RunResult result = run({.arguments = {system, "-cassette", "./game.nas"},
                                      .frames = 50,
                                      .presses = {{40, KEYCODE_A, 10}},
                                      .peeks = {{0, 0x0C00, 2}, {0, 0x0C80, 10}, {0, 0x0C02}, {0, 0x1000, 16}},
                                      .on_frame = step});
        const Picture& screen = result.picture;
        ASSERT_EQ(screen.height, 16 * cell_height);
        // The last video line is the top row, 'B'; the first is the second row, 'A' and the 'A' that the key shows.
        EXPECT_THAT(
            (std::array{screen.at(0, 0), screen.at(3, cell_height - 1), screen.at(4, 0), screen.at(0, cell_height),
                        screen.at(15, 2 * cell_height - 1), screen.at(16, cell_height), screen.at(0, 2 * cell_height)}),
            ElementsAre(WHITE, WHITE, 0, WHITE, WHITE, 0, 0));
        const int interrupts = result.memory[0][0] | result.memory[0][1] << 8;
        EXPECT_EQ(interrupts - interrupts_at_20, 30); // one a frame
        // A in row 4; bit 7 and the keyless bits read 1; past the last row the port reads all ones.
        EXPECT_THAT(result.memory[1], ElementsAre(0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF));
        EXPECT_THAT(result.memory[2], ElementsAre(0x80));
        Bytes expected = tape;
        expected.push_back(0); // the tape has run out
        EXPECT_EQ(result.memory[3], expected);
    }
}

TEST_F(Nascom, TheNascom2ShowsItsGraphicsCharacters) {
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame > 2) poke(0x0800 + 12, 0xC1);
    };
    for (const auto& [system, right_half] : {std::pair{"nascom1", WHITE}, {"nascom2", 0u}}) {
        SCOPED_TRACE(system);
        const Picture screen = run({.arguments = {system}, .frames = 5, .on_frame = step}).picture;
        // The Nascom 1 has 128 characters, so 0xC1 is 'A'.
        EXPECT_THAT((std::array{screen.at(16 + 3, 20), screen.at(16 + 4, 20)}), ElementsAre(right_half, WHITE));
    }
}

TEST_F(Nascom, TheRowCounterMovesOnOncePerPulse) {
    const auto step = [](int frame) {
        if (frame != 5) return;
        const CpuScope scope(0);
        // Back to the first row, then three pulses; the repeated 0 moves nothing. K is bit 0 of row 3.
        port_out(0, {0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00});
        EXPECT_EQ(port_in(0), 0xFE);
        port_out(0, {0x01, 0x00});
        EXPECT_EQ(port_in(0), 0xFF);
    };
    run({.arguments = {"nascom1"}, .frames = 6, .presses = {{1, KEYCODE_K, 10}}, .on_frame = step});
}

TEST_F(Nascom, TheRamSizeSwitchTakesMemoryAwayAtAReset) {
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame == 2) {
            poke(0x5000, 0x55);
            set_switch("RAM Size", 1);
        }
        if (frame == 3) machine_reset();
        if (frame == 5) {
            poke(0x5000, 0x66);
            poke(0x2000, 0x77);
            EXPECT_THAT((std::array{peek(0x5000), peek(0x2000)}), ElementsAre(0, 0x77));
            set_switch("RAM Size", 3);
        }
        if (frame == 6) machine_reset();
        if (frame == 8) {
            EXPECT_EQ(peek(0x5000), 0x55);
        }
    };
    run({.arguments = {"nascom1"}, .frames = 9, .on_frame = step});
}

/// A capital is typed with SHIFT, row 0 bit 4, held down with its letter: H is row 1 bit 0.
TEST_F(Nascom, TypingACapitalHoldsShift) {
    bool together = false;
    const auto look = [&](int) { together |= (readinputport(0) & 0x10) == 0 && (readinputport(1) & 0x01) == 0; };
    run({.arguments = {"nascom1"}, .frames = 30, .typing = {{5, "H"}}, .on_frame = look});
    EXPECT_TRUE(together);
}

TEST_F(Nascom, AnEmptyTapeIsRefused) {
    write_file("empty.nas", Bytes{});
    const RunResult result = run({.arguments = {"nascom2", "-cassette", "./empty.nas"}});
    EXPECT_THAT(result.output + result.errors, HasSubstr("empty.nas: the tape is empty"));
}

} // namespace
