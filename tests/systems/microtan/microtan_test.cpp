// The Microtan 65, in the real program with a monitor of our own, and its snapshots and hex files.
#include "base/byte_writer.h"
#include "cpu/m6502/m6502.h"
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

class Microtan : public testing::Test {
protected:
    void SetUp() override {
        const Bytes monitor = read_guest("microtan_monitor");
        if (monitor.empty()) GTEST_SKIP() << skip_reason();
        Bytes memory(64_KiB);
        std::ranges::copy(monitor, memory.begin() + 0xF800);
        // 'A' is a full block, 'Q' its left half; each character is 16 rows of one byte.
        Bytes characters(2_KiB);
        std::fill_n(characters.begin() + 'A' * 16, 16, 0xFF);
        std::fill_n(characters.begin() + 'Q' * 16, 16, 0xF0);
        install_rom_image("microtan", memory, characters);
    }

    static RunResult run(RunScript script) {
        script.arguments.insert(script.arguments.begin(), "microtan");
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    ScratchFolder folder;
};

TEST_F(Microtan, ShowsTextAndBlocksPlaysATimesItsTimerAndTakesAKey) {
    int ticks_at_20 = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 20) ticks_at_20 = peek(0x12) | peek(0x13) << 8;
    };
    const RunResult result =
        run({.frames = 80, .presses = {{30, KEYCODE_Q, 37}}, .peeks = {{0, 0x10, 5}}, .on_frame = step});
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width * 1000 + screen.height, 256'256);
    // 'A'; the pattern 0x0F fills the top half; 0xC1 written as text is 'A' again; the key's 'Q' is its left half.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(7, 15), screen.at(8, 7), screen.at(15, 0), screen.at(8, 8),
                            screen.at(15, 15), screen.at(16, 0), screen.at(23, 15), screen.at(24, 0), screen.at(27, 15),
                            screen.at(28, 0), screen.at(0, 16)}),
                ElementsAre(WHITE, WHITE, WHITE, WHITE, 0, 0, WHITE, WHITE, WHITE, WHITE, 0, 0));
    const Bytes& memory = result.memory[0];
    EXPECT_EQ(memory[0], 1);    // one non-maskable interrupt
    EXPECT_EQ(memory[1], 0xD1); // caps lock starts on
    // Timer 1 of a 7497 latch at 750 kHz, over 60 frames of a 60 Hz machine.
    const int ticks = memory[2] | memory[3] << 8;
    EXPECT_NEAR(ticks - ticks_at_20, 100, 1);
    // The press, then a repeat 30 frames on and another 5 frames later.
    EXPECT_EQ(memory[4], 3);

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 500, 2);
}

TEST_F(Microtan, ShiftControlAndCapsLockChooseTheCode) {
    struct Case {
        std::vector<KeyPress> presses;
        u8 latch;
    };
    const Case cases[] = {
        {{{20, KEYCODE_CAPSLOCK, 2}, {30, KEYCODE_Q}}, 0xF1},
        {{{20, KEYCODE_LCONTROL, 20}, {30, KEYCODE_Q}}, 0x91},
        {{{20, KEYCODE_RSHIFT, 20}, {30, KEYCODE_2}}, 0xC0},
        {{{20, KEYCODE_CAPSLOCK, 2}, {30, KEYCODE_LSHIFT, 20}, {35, KEYCODE_SLASH}}, 0xBF},
        {{{20, KEYCODE_LCONTROL, 20}, {21, KEYCODE_LSHIFT, 20}, {30, KEYCODE_2}}, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latch);
        const RunResult result = run({.frames = 50, .presses = c.presses, .peeks = {{0, 0x11, 4}}});
        EXPECT_EQ(result.memory[0][0], c.latch);
        EXPECT_EQ(result.memory[0][3], 1);
    }
}

TEST_F(Microtan, TheMemorySettingDecidesWhatAnswersAboveTheFirstKilobyte) {
    struct Case {
        u16 setting;
        int at_0400, at_2000;
    };
    for (const Case& c : {Case{0, 0, 0}, {1, 0x5A, 0}, {2, 0x5A, 0x5A}}) {
        SCOPED_TRACE(c.setting);
        run({.frames = 1, .on_frame = [&](int) { set_switch("Memory size", c.setting); }});
        probe({"microtan"}, {[] {
                                 poke(0x0400, 0x5A);
                                 poke(0x2000, 0x5A);
                             },
                             [&] {
                                 EXPECT_EQ(peek(0x0400), c.at_0400);
                                 EXPECT_EQ(peek(0x2000), c.at_2000);
                             }});
    }
}

// ---- Files.

/// A short snapshot: memory from 0x0000 to 0x1FFF, a bit a video cell, and the registers.
Bytes short_snapshot(std::initializer_list<std::pair<Offset, u8>> bytes, Bytes registers) {
    Bytes file(0x2000 + 64);
    for (const auto& [address, value] : bytes) file[address] = value;
    file.insert(file.end(), registers.begin(), registers.end());
    return file;
}

/// The files' programs are a loop at 0x0040; the firmware is blank, so nothing else runs.
class MicrotanFiles : public testing::Test {
protected:
    void SetUp() override { install_rom_image("microtan", {}); }

    /// Memory 0x0040-0x0043 and PC, P (without B and the unused bit), A, X, Y and S once the file has loaded.
    static Bytes run(const std::string& option, const std::string& file, Bytes* kept = nullptr,
                     std::string* output = nullptr) {
        Bytes seen;
        const auto step = [&](int frame) {
            const CpuScope scope(0);
            if (frame == 2) poke(0x0080, 0x5A);
            if (frame != 70) return;
            for (Offset at = 0x0040; at < 0x0044; ++at) seen.push_back(u8(peek(at)));
            const u32 pc = cpunum_get_reg(0, M6502_PC);
            seen.insert(seen.end(), {u8(pc), u8(pc >> 8), u8(cpunum_get_reg(0, M6502_P) & 0xCF),
                                     u8(cpunum_get_reg(0, M6502_A)), u8(cpunum_get_reg(0, M6502_X)),
                                     u8(cpunum_get_reg(0, M6502_Y)), u8(cpunum_get_reg(0, M6502_S))});
            if (kept) *kept = {u8(peek(0x0080))};
        };
        const RunResult result =
            run_program({.arguments = {"microtan", option, "./" + file, "-noautoframeskip", "-nothrottle"},
                         .frames = 71,
                         .on_frame = step,
                         .capture_output = true});
        if (output) *output = result.output + result.errors;
        return seen;
    }

    ScratchFolder folder;
};

Bytes text(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST_F(MicrotanFiles, SnapshotsAndHexFilesPutTheirBytesAndRegistersInPlace) {
    struct Case {
        const char* name;
        const char* option;
        Bytes file;
        Bytes expected;
    };
    const Case cases[] = {
        {"short.m65",
         "-snapshot",
         short_snapshot({{0x0040, 0x4C}, {0x0041, 0x40}, {0x0042, 0x00}, {0x0043, 0x77}},
                        {0x40, 0x00, 0x24, 0x11, 0x22, 0x33, 0xF0}),
         {0x4C, 0x40, 0x00, 0x77, 0x40, 0x00, 0x04, 0x11, 0x22, 0x33, 0xF0}},
        // A record of another type is passed over; the last record's seven bytes are the registers.
        {"intel.hex",
         "-quickload",
         text(":040040004C400099FF\r\n:020100050102CC\n:07100000400024112233E1C5\n"),
         {0x4C, 0x40, 0x00, 0x99, 0x40, 0x00, 0x04, 0x11, 0x22, 0x33, 0xE1}},
        {"brace.hex",
         "-quickload",
         text("G0040\n{\n0040 4C 40 00 42\n}\n"),
         {0x4C, 0x40, 0x00, 0x42, 0x40, 0x00, 0x00, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.file);
        EXPECT_EQ(run(c.option, c.name), c.expected);
    }
}

/// The long form: memory up to 0x00FF, the chips, and the registers. The write to 0xBFF1 that it replays gives a
/// non-maskable interrupt, whose vector in the blank firmware leads to 0x0000 and back to the loop.
TEST_F(MicrotanFiles, ALongSnapshotRestoresMemoryBothSoundChipsAndTheRegisters) {
    Bytes memory(0x100);
    std::ranges::copy(Bytes{0x4C, 0x40, 0x00}, memory.begin());
    std::ranges::copy(Bytes{0x4C, 0x40, 0x00, 0x77}, memory.begin() + 0x40);
    const Bytes psg_0 = {0x11, 0, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes psg_1 = {0x22, 0, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ByteWriter file;
    file.le16(0).le16(0x00FF).bytes(memory).fill(16 + 16 + 16 + 1 + 1, 0).bytes(psg_0).bytes(psg_1).fill(64, 0);
    file.bytes(Bytes{0x40, 0x00, 0x24, 0x11, 0x22, 0x33, 0xF0});
    write_file("long.m65", file.data);
    Bytes sound_registers;
    std::vector<u32> registers;
    const auto step = [&](int frame) {
        if (frame != 70) return;
        const CpuScope scope(0);
        for (const int r : {M6502_PC, M6502_A, M6502_X, M6502_Y, M6502_S}) registers.push_back(cpunum_get_reg(0, r));
        for (const Offset chip : {0xBC00, 0xBC02})
            for (const u8 r : {0, 2}) {
                poke(chip, r);
                sound_registers.push_back(u8(peek(chip + 1)));
            }
    };
    const RunResult result =
        run_program({.arguments = {"microtan", "-snapshot", "./long.m65", "-noautoframeskip", "-nothrottle"},
                     .frames = 71,
                     .peeks = {{0, 0x0040, 4}},
                     .on_frame = step});
    EXPECT_THAT(result.memory.at(0), ElementsAre(0x4C, 0x40, 0x00, 0x77));
    EXPECT_THAT(sound_registers, ElementsAre(0x11, 0x33, 0x22, 0x44));
    EXPECT_THAT(registers, ElementsAre(0x0040, 0x11, 0x22, 0x33, 0xF0 - 3)); // S, less what the interrupt pushed
}

TEST_F(MicrotanFiles, BadFilesAreTurnedDownAndChangeNothing) {
    struct Case {
        const char* name;
        const char* option;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"cut.m65", "-snapshot", Bytes(8262, 0x11), "not 8262"},
        {"tiny.m65", "-snapshot", Bytes(3, 0x11), "too few for its header"},
        {"long.m65", "-snapshot", ByteWriter().le16(0).le16(0x00FF).fill(0x100 + 150).data, "not 410"},
        {"words.hex", "-quickload", text("hello\nworld\n"), "no records"},
        {"far.hex", "-quickload", text(":02204700AABBCC\n"), "beyond"},
        {"braces.hex", "-quickload", text("{\nFFFF 01 02\n}\n"), "beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.file);
        Bytes kept;
        std::string output;
        run(c.option, c.name, &kept, &output);
        EXPECT_THAT(kept, ElementsAre(0x5A));
        EXPECT_THAT(output, HasSubstr(c.message));
    }
}

} // namespace
