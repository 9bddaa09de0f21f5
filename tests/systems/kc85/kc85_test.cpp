// The KC 85/3, 85/4 and 85/4 with the D004, with firmware of our own: a quickloaded picture, the keyboard's pulse
// trains timed through the CTC, the speaker, the tape, the blinking, the memory windows and the disk interface.
#include "base/byte_writer.h"
#include "core/cpu.h"
#include "cpu/z80/z80.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/wav_file.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

/// The 24 colours: the foregrounds 0-15, then the backgrounds.
constexpr u32 palette[24] = {
    0x000000, 0x0000D0, 0xD00000, 0xD000D0, 0x00D000, 0x00D0D0, 0xD0D000, 0xD0D0D0,
    0x000000, 0x6000A0, 0xA06000, 0xA00060, 0x00A060, 0x0060A0, 0xA0A060, 0xD0D0D0,
    0x000000, 0x0000A0, 0xA00000, 0xA000A0, 0x00A000, 0x00A0A0, 0xA0A000, 0xA0A0A0,
};

// The picture that the quickload brings: each byte shows where it lies.
u8 dots_at(u32 offset) { return u8(offset ^ offset >> 8 ^ 0x5A); }
/// Foregrounds 1-15 and all eight backgrounds; every 32nd colour byte blinks.
u8 colour_at(u32 offset) { return u8(((offset + 1) % 15 + 1) << 3 | offset % 8 | (offset % 32 == 31 ? 0x80 : 0)); }

/// A "kcc" file: the header gives the load address at 17 and, at 19, the count of bytes after it plus 128.
Bytes kcc(u16 address, const Bytes& data, int count) {
    return ByteWriter().pad_to(17).le16(address).le16(u16(count + 128)).pad_to(128).bytes(data).data;
}

Bytes picture_file(u32 dots, u32 colours) {
    Bytes data;
    for (u32 offset = 0; offset < dots; ++offset) data.push_back(dots_at(offset));
    for (u32 offset = 0; offset < colours; ++offset) data.push_back(colour_at(offset));
    return kcc(0x0400, data, int(data.size()));
}

std::array<u32, 8> cell(const Picture& screen, int x, int y) {
    std::array<u32, 8> dots{};
    for (int bit = 0; bit < 8; ++bit) dots[bit] = screen.at(8 * x + bit, y);
    return dots;
}

/// The leftmost dot is the byte's bit 7; a hidden cell shows only its background.
std::array<u32, 8> expected_cell(u8 dots, u8 colour, bool hidden = false) {
    const u32 background = palette[16 + (colour & 7)];
    const u32 foreground = hidden ? background : palette[colour >> 3 & 0x0F];
    std::array<u32, 8> expected{};
    for (int bit = 0; bit < 8; ++bit) expected[bit] = dots << bit & 0x80 ? foreground : background;
    return expected;
}

/// Where a cell's bytes lie in the quickloaded picture.
struct Place {
    int x, y;
    u32 dots, colour;
};

struct Variables {
    u8 code, shift, keys;
    int edges;
};

class KcFirmware : public testing::Test {
protected:
    void SetUp() override {
        if (read_guest("kc85_firmware").empty()) GTEST_SKIP() << skip_reason();
        write_file("bios/kc85_3/caos__e0.853", read_guest("kc85_firmware"));
        write_file("bios/kc85_3/basic_c0.854", Bytes(8_KiB));
        write_file("bios/kc85_4/caos__e0.854", read_guest("kc85_firmware"));
        write_file("bios/kc85_4/caos__c0.854", Bytes(4_KiB));
        write_file("kc85_3.kcc", picture_file(0x2800, 0xA00));
        write_file("kc85_4.kcc", picture_file(0x2800, 0x2800));
    }

    static RunResult run(const std::string& system, std::vector<KeyPress> presses = {},
                         std::vector<std::string> more = {}, int frames = 60) {
        std::vector<std::string> arguments = {system, "-quik", "./" + system + ".kcc", "-noautoframeskip",
                                              "-nothrottle"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run_program({.arguments = arguments,
                            .frames = frames,
                            .presses = std::move(presses),
                            .peeks = {{0, 0x0103, 5}},
                            .capture_output = true});
    }

    static Variables variables(const RunResult& result) {
        const Bytes& memory = result.memory.at(0);
        return {memory.at(0), memory.at(1), memory.at(2), memory.at(3) | memory.at(4) << 8};
    }

    ScratchFolder folder;
};

TEST_F(KcFirmware, The85Slash3ShowsItsQuickloadedPictureInItsOwnLayoutAndPlaysItsTone) {
    const RunResult result = run("kc85_3");
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 256);
    // Columns 0-31 and 32-39 lie apart, each with its lines interleaved, and a colour byte serves 4 lines.
    constexpr Place places[] = {
        {1, 0, 0x0001, 0x001},  {5, 1, 0x0085, 0x005},   {10, 22, 0x032A, 0x0AA},  {31, 255, 0x1FFF, 0x7FF},
        {32, 0, 0x2000, 0x800}, {37, 77, 0x22E5, 0x8E5}, {39, 255, 0x27FF, 0x9FF}, {30, 128, 0x101E, 0x41E},
    };
    for (const auto& [x, y, dots, colour] : places)
        EXPECT_EQ(cell(screen, x, y), expected_cell(dots_at(dots), colour_at(colour))) << x << ", " << y;

    // Each half period of the loop is 1,722 cycles at 1.75 MHz.
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 1'750'000.0 / (2 * 1'722), 1.5);
}

TEST_F(KcFirmware, The85Slash4ShowsEachColumnAsARunOf256BytesWithAColourByteForEach) {
    const Picture screen = run("kc85_4").picture;
    constexpr Place places[] = {
        {1, 0, 0x0100, 0x0100},    {0, 1, 0x0001, 0x0001}, {20, 100, 0x1464, 0x1464},
        {39, 255, 0x27FF, 0x27FF}, {7, 3, 0x0703, 0x0703},
    };
    for (const auto& [x, y, dots, colour] : places)
        EXPECT_EQ(cell(screen, x, y), expected_cell(dots_at(dots), colour_at(colour))) << x << ", " << y;
}

TEST_F(KcFirmware, KeysArriveAsGapsOf6And8TicksThatDecodeToTheirCodeAndTheShiftKey) {
    const struct {
        const char* system;
        std::vector<KeyPress> presses;
        u8 code, shift;
    } cases[] = {
        {"kc85_3", {{20, KEYCODE_A, 3}}, 1, 1},                                // port 0, bit 1; shift released sends 1
        {"kc85_3", {{20, KEYCODE_LSHIFT, 20}, {25, KEYCODE_ENTER, 3}}, 63, 0}, // port 7, bit 7
        {"kc85_3", {{20, KEYCODE_SPACE, 3}}, 35, 1},                           // port 4, bit 3
        {"kc85_4", {{20, KEYCODE_V, 3}}, 23, 1},                               // port 2, bit 7
    };
    for (const auto& [system, presses, code, shift] : cases) {
        const RunResult result = run(system, presses);
        const Variables seen = variables(result);
        EXPECT_EQ(seen.keys, 1) << system << " " << int(code);
        EXPECT_EQ(seen.code, code) << system;
        EXPECT_EQ(seen.shift, shift) << system << " " << int(code);
        // The firmware shows the code in the first byte of the picture.
        EXPECT_EQ(cell(result.picture, 0, 0), expected_cell(code, colour_at(0))) << system << " " << int(code);
    }

    // A key is sent once as it goes down, however long it is held; one let go between two looks is missed.
    EXPECT_EQ(variables(run("kc85_3", {{20, KEYCODE_S, 30}})).keys, 1);
    EXPECT_EQ(variables(run("kc85_3", {{20, KEYCODE_S, 30}, {55, KEYCODE_D, 3}}, {}, 70)).code, 6 * 8 + 1);
}

TEST_F(KcFirmware, ATapesRisingEdgesReachPortAsStrobeWhileItsMotorRuns) {
    // Half a second of a square wave of 600 Hz, then silence.
    std::vector<s16> samples;
    for (int i = 0; i < 24'000; ++i) samples.push_back(i % 80 < 40 ? 20'000 : -20'000);
    samples.resize(48'000, 0);
    write_file("tone.wav", wav_file(samples, 48'000));
    EXPECT_NEAR(variables(run("kc85_3", {}, {"-cass", "./tone.wav"})).edges, 300, 2);
    EXPECT_EQ(variables(run("kc85_3")).edges, 0);
}

/// Every 32nd colour byte blinks: on the 85/3 the cells of column 31 in its first and its last four lines.
TEST_F(KcFirmware, BlinkingFollowsTheCtcsChannel2AndTakesEffectWhereTheBeamIs) {
    std::vector<Picture> frames;
    run_program({.arguments = {"kc85_3", "-quik", "./kc85_3.kcc", "-noautoframeskip", "-nothrottle"},
                 .frames = 60,
                 .on_frame = [&](int frame) {
                     if (frame >= 10) frames.push_back(headless_picture());
                 }});
    const auto shown = [](const Picture& screen, int x, int y, u32 dots, u32 colour) {
        for (const bool hidden : {false, true})
            if (cell(screen, x, y) == expected_cell(dots_at(dots), colour_at(colour), hidden)) return hidden ? 1 : 0;
        return -1;
    };
    int hidden_frames = 0, split_frames = 0;
    int last_bottom = -1;
    for (const Picture& screen : frames) {
        const int top = shown(screen, 31, 0, 0x001F, 0x01F), bottom = shown(screen, 31, 255, 0x1FFF, 0x7FF);
        ASSERT_NE(top, -1);
        ASSERT_NE(bottom, -1);
        EXPECT_EQ(shown(screen, 30, 0, 0x001E, 0x01E), 0); // no blink bit
        // A frame begins as the last one ended.
        if (last_bottom != -1) {
            EXPECT_EQ(top, last_bottom);
        }
        last_bottom = bottom;
        hidden_frames += top;
        split_frames += top != bottom;
    }
    // The frame clock's level changes every 312 lines of 64 us, so the blinking turns over every 39.9 ms, and
    // here each time while the beam is on the picture.
    EXPECT_NEAR(hidden_frames, int(frames.size()) / 2, 2);
    EXPECT_NEAR(split_frames, int(frames.size()) / 2, 2);
}

// ---- The memory windows, worked from outside while a ROM of HALTs rests.

class KcWindows : public testing::Test {
protected:
    void SetUp() override {
        write_file("bios/kc85_3/caos__e0.853", Bytes(8_KiB, 0x76));
        write_file("bios/kc85_3/basic_c0.854", Bytes(8_KiB, 0xBA));
        write_file("bios/kc85_4/caos__e0.854", Bytes(8_KiB, 0x76));
        write_file("bios/kc85_4/caos__c0.854", Bytes(4_KiB, 0xCC));
        write_file("bios/kc85_4d/caos__e0.854", Bytes(8_KiB, 0x76));
        write_file("bios/kc85_4d/caos__c0.854", Bytes(4_KiB, 0xCC));
    }

    ScratchFolder folder;
};

TEST_F(KcWindows, The85Slash3SwitchesRam0TheVideoRamRam8AndItsRomsByThePiosPorts) {
    probe({"kc85_3"}, {
                          [] {
                              // After a reset: RAM0, the CAOS ROM at 0xE000, the video RAM at 0x8000, no BASIC.
                              EXPECT_EQ(cpunum_get_reg(0, Z80_PC), 0xF000u); // resting on the HALT
                              EXPECT_EQ(peek(0xE000), 0x76);
                              EXPECT_EQ(peek(0xC000), 0x00);
                              poke(0x0000, 0x11);
                              EXPECT_EQ(peek(0x0000), 0x11);
                              poke(0x8000, 0x22);
                              poke(0x4000, 0x44);
                              // Without the video RAM, RAM8 (port B bits 5 and 6, set at the reset) shows.
                              port_out(0x88, {0x0B});
                              EXPECT_EQ(peek(0x8000), 0x00);
                              poke(0x8000, 0x33);
                              port_out(0x89, {0x21}); // RAM8 without writes
                              poke(0x8000, 0x55);
                              EXPECT_EQ(peek(0x8000), 0x33);
                              port_out(0x89, {0x01});
                              EXPECT_EQ(peek(0x8000), 0x00);
                              port_out(0x88, {0x0F});
                              EXPECT_EQ(peek(0x8000), 0x22);
                              EXPECT_EQ(peek(0x4000), 0x44); // a block apart from RAM8 and the video RAM

                              port_out(0x88, {0x8F});
                              EXPECT_EQ(peek(0xC000), 0xBA);
                              port_out(0x88, {0x8E});
                              EXPECT_EQ(peek(0xE000), 0x00);
                              port_out(0x88, {0x07}); // RAM0 without writes
                              poke(0x0000, 0x66);
                              EXPECT_EQ(peek(0x0000), 0x11);
                              port_out(0x88, {0x0D}); // no RAM0
                              EXPECT_EQ(peek(0x0000), 0x00);
                              poke(0xC000, 0x77); // nothing there takes writes
                              port_out(0x88, {0x0F});
                              EXPECT_EQ(peek(0x0000), 0x11);
                              EXPECT_EQ(peek(0xC000), 0x00);
                              EXPECT_EQ(port_in(0x86), 0xFF); // no latch
                          },
                      });
}

TEST_F(KcWindows, The85Slash4AddsRam4TwoScreensOfTwoPlanesRam8sTwoBlocksAndCaosAtC000) {
    probe({"kc85_4"}, {
                          [] {
                              EXPECT_EQ(port_in(0x84), 0x28);
                              EXPECT_EQ(port_in(0x86), 0x63);
                              EXPECT_EQ(peek(0xC000), 0x00);
                              poke(0x4000, 0x44);
                              EXPECT_EQ(peek(0x4000), 0x44);
                              port_out(0x86, {0x61}); // RAM4 without writes
                              poke(0x4000, 0x45);
                              EXPECT_EQ(peek(0x4000), 0x44);
                              port_out(0x86, {0x60});
                              EXPECT_EQ(peek(0x4000), 0x00);

                              // With both, CAOS C comes before BASIC; the window's upper 4 KB show CAOS E's first,
                              // which follows CAOS C.
                              port_out(0x88, {0x8F});
                              EXPECT_EQ(peek(0xC000), 0xBA);
                              port_out(0x86, {0xE3});
                              EXPECT_EQ(peek(0xC000), 0xCC);
                              EXPECT_EQ(peek(0xCFFF), 0xCC);
                              EXPECT_EQ(peek(0xD000), 0x76);
                              port_out(0x88, {0x0F});
                              EXPECT_EQ(peek(0xC000), 0xCC);

                              // The video RAM: the plane of the screen that port 0x84 chooses, and at 0xA800 always
                              // the rest of screen 0's dots.
                              poke(0x8000, 0x12);
                              poke(0xA800, 0x13);
                              port_out(0x84, {0x2A});
                              EXPECT_EQ(peek(0x8000), 0x00);
                              EXPECT_EQ(peek(0xA800), 0x13);
                              poke(0x8000, 0x34);
                              port_out(0x84, {0x2C});
                              poke(0x8000, 0xF0);
                              port_out(0x84, {0x2E});
                              poke(0x8000, 0x38); // foreground 7 on background 0
                              port_out(0x84, {0x28});
                              EXPECT_EQ(peek(0x8000), 0x12);
                              port_out(0x84, {0x2A});
                              EXPECT_EQ(peek(0x8000), 0x34);

                              // RAM8 in its two blocks, once the video RAM is away.
                              port_out(0x88, {0x0B});
                              port_out(0x89, {0x61});
                              poke(0x8000, 0x9A);
                              poke(0xA800, 0x9B);
                              port_out(0x84, {0x38});
                              EXPECT_EQ(peek(0x8000), 0x00);
                              poke(0x8000, 0x9C);
                              port_out(0x84, {0x28});
                              EXPECT_EQ(peek(0x8000), 0x9A);
                              EXPECT_EQ(peek(0xA800), 0x9B);
                              port_out(0x88, {0x0F});
                              EXPECT_EQ(peek(0x8000), 0x12);

                              port_out(0x84, {0x29}); // show screen 1
                          },
                          [] {
                              EXPECT_THAT(cell(headless_picture(), 0, 0), expected_cell(0xF0, 0x38));
                              EXPECT_EQ(port_in(0x7880), 0xFF); // no module port
                          },
                      });
}

TEST_F(KcWindows, TheD004AnswersInSlot30AndItsWindowReachesItsMemoryWhileItsProcessorRests) {
    probe({"kc85_4d"},
          {
              [] {
                  EXPECT_EQ(port_in(0x7880), 0xA7);
                  EXPECT_EQ(port_in(0x7980), 0xFF); // bit 8 set
                  EXPECT_EQ(port_in(0x7480), 0xFF); // slot 29
                  // High byte 0x02, low byte 0xF1: byte 0x102 of the window, 0xF102.
                  port_out(0x02F1, {0x5A});
                  EXPECT_EQ(cpunum_read_byte(1, 0xF102), 0x5A);
                  EXPECT_EQ(port_in(0x02F1), 0x5A);
                  EXPECT_EQ(port_in(0x02F2), 0x00);
                  // A program that would mark 0x8000, where the processor would start.
                  const Bytes program = {0x3E, 0x77, 0x32, 0x00, 0x80, 0x76}; // LD A,77h; LD (8000h),A
                  for (std::size_t i = 0; i < program.size(); ++i) port_out(Offset(i << 8 | 0xF0), {program[i]});
                  EXPECT_EQ(cpunum_read_byte(1, 0xF000), 0x3E);
              },
              [] {},
              [] { EXPECT_EQ(cpunum_read_byte(1, 0x8000), 0x00); },
          },
          20);
}

// ---- Quickloads.

TEST_F(KcWindows, AQuickloadCopiesWhatItsHeaderAsksAndTheFileHoldsAndAShortOneIsRefused) {
    const struct {
        Bytes file;
        const char* message;
        Bytes at_0400, around_the_end; // 0x7FFE-0x7FFF, where the 85/3 shows its RAM's last bytes, and 0x0000-0x0001
    } cases[] = {
        {kcc(0x0400, {1, 2, 3, 4}, 4), nullptr, {1, 2, 3, 4, 0}, {0, 0, 0, 0}},
        {kcc(0x0400, {1, 2, 3, 4}, 0x1000), nullptr, {1, 2, 3, 4, 0}, {0, 0, 0, 0}}, // asks more than it holds
        {kcc(0x0400, {1, 2, 3, 4}, 0), nullptr, {0, 0, 0, 0, 0}, {0, 0, 0, 0}},      // a count of 128 or less
        {kcc(0xFFFE, {9, 8, 7}, 3), nullptr, {0, 0, 0, 0, 0}, {9, 8, 7, 0}},
        {Bytes(127, 0xAA),
         "a kcc file begins with a header of 128 bytes, and this one holds 127",
         {0, 0, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    for (const auto& [file, message, at_0400, around_the_end] : cases) {
        write_file("game.kcc", file);
        const RunResult result =
            run_program({.arguments = {"kc85_3", "-quik", "./game.kcc", "-noautoframeskip", "-nothrottle"},
                         .frames = 5,
                         .peeks = {{0, 0x0400, 5}, {0, 0x7FFE, 2}, {0, 0x0000, 2}},
                         .capture_output = true});
        ASSERT_EQ(result.memory.size(), 3u);
        EXPECT_EQ(result.memory[0], at_0400);
        EXPECT_THAT(result.memory[1], ElementsAre(around_the_end[0], around_the_end[1]));
        EXPECT_THAT(result.memory[2], ElementsAre(around_the_end[2], around_the_end[3]));
        if (message)
            EXPECT_THAT(result.output + result.errors, HasSubstr(message));
        else
            EXPECT_THAT(result.output + result.errors, testing::Not(HasSubstr("kcc")));
    }
}

} // namespace
