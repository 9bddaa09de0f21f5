// The ColecoVision through the whole program: a compiled cartridge under a BIOS of our own, and the machine worked
// from outside.
#include "base/spans.h"
#include "core/state.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

constexpr Offset FRAMES = 0x6300, KEYPAD = 0x6302, ROLLERS = 0x6303;
constexpr Offset CONTROLLER_1 = 0xFC, CONTROLLER_2 = 0xFE, KEYPAD_MODE = 0x80, JOYSTICK_MODE = 0xC0, VDP = 0xBF;

/// Whether each of red, green and blue is well lit.
enum Color : u32 { BLACK = 0, BLUE = 0x000080, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

/// A cartridge whose NMI counts at FRAMES without reading the video status: with the video interrupt enabled, it
/// idles.
Bytes counting_cartridge(u32 size = 16_KiB) {
    Bytes rom(size);
    copy_bytes(rom, Bytes{0xAA, 0x55});
    copy_bytes(slice(rom, 0x0A), Bytes{0x30, 0x80});
    copy_bytes(slice(rom, 0x21), Bytes{0x21, 0x00, 0x63, 0x34, 0xED, 0x45}); // ld hl, FRAMES; inc (hl); retn
    copy_bytes(slice(rom, 0x30), Bytes{
                                     0x31, 0x00, 0x64,       // ld sp, 0x6400
                                     0xAF, 0x32, 0x00, 0x63, // xor a; ld (FRAMES), a
                                     0x3E, 0xE0, 0xD3, 0xBF, // ld a, 0xE0; out (0xBF), a
                                     0x3E, 0x81, 0xD3, 0xBF, // ld a, 0x81; out (0xBF), a
                                     0x18, 0xFE,             // jr $
                                 });
    return rom;
}

class ColecoVision : public testing::Test {
protected:
    ColecoVision() {
        const Bytes bios = read_guest("coleco_bios");
        write_file("bios/coleco/coleco.rom", bios.empty() ? Bytes(8_KiB, 0x76) : bios);
        write_file("bios/colecoa/colecoa.rom", bios.empty() ? Bytes(8_KiB, 0x76) : bios);
        write_file("game.col", counting_cartridge());
    }

    RunResult play(const std::vector<std::function<void()>>& steps, const std::vector<KeyPress>& presses = {},
                   int frames_per_step = 2) {
        const int frames = frames_per_step * int(steps.size());
        return run_program({.arguments = {"coleco", "-cart", "./game.col", "-noautoframeskip", "-nothrottle"},
                            .frames = frames,
                            .presses = presses,
                            .on_frame = [&](int frame) {
                                const CpuScope scope(0);
                                if (frame % frames_per_step == 0) steps[frame / frames_per_step - 1]();
                            }});
    }

    ScratchFolder folder;
};

TEST_F(ColecoVision, PlaysACompiledCartridge) {
    const Bytes cartridge = read_guest("coleco_scene");
    if (cartridge.empty() || read_guest("coleco_bios").empty()) GTEST_SKIP() << skip_reason();
    write_file("scene.col", slice(cartridge, 0, 32_KiB));
    for (const char* system : {"coleco", "colecoa"}) {
        SCOPED_TRACE(system);
        std::vector<int> counts, keypad;
        const RunResult run = run_program({.arguments = {system, "-cart", "./scene.col"},
                                           .frames = 130,
                                           .presses = {{60, KEYCODE_5, 30}},
                                           .on_frame = [&](int frame) {
                                               if (frame == 40 || frame == 100)
                                                   counts.push_back(peek(FRAMES) | peek(FRAMES + 1) << 8);
                                               if (frame == 50 || frame == 80) keypad.push_back(peek(KEYPAD));
                                           }});
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[1] - counts[0], 60);
        EXPECT_THAT(keypad, ElementsAre(0x7F, 0x73));

        // The picture lies at (15, 27) of the screen, of which the host shows the rows from 18 and the columns from 0,
        // a multiple of 8. Pattern 0 fills the rest of the picture in black.
        const auto at = [&](int x, int y) { return color_of(run.picture.at(15 + x, 9 + y)); };
        EXPECT_THAT((std::array{at(128, 80), at(131, 87), at(132, 80), at(135, 87)}),
                    ElementsAre(WHITE, WHITE, BLACK, BLACK));
        EXPECT_THAT((std::array{at(127, 80), at(136, 80), at(128, 79), at(128, 88), at(0, 0), at(255, 191)}),
                    testing::Each(BLACK));
        EXPECT_THAT((std::array{at(-1, 0), at(256, 191), at(0, -1), at(255, 192)}), testing::Each(BLUE));

        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
        EXPECT_NEAR(sound.part(1).pitch(), 3'579'545.0 / 32 / 254, 2);
    }
}

// ---- Memory.

TEST_F(ColecoVision, MirrorsItsRamAndIgnoresWritesElsewhere) {
    play({[] {
        poke(0x6000, 0x42);
        EXPECT_THAT((std::array{peek(0x6400), peek(0x6C00), peek(0x7C00)}), testing::Each(0x42));
        EXPECT_EQ(peek(0x6001), 0xFF); // the reset fills it
        const int bios = peek(0x0100), cartridge = peek(0x8030);
        poke(0x0100, ~bios);
        poke(0x8030, ~cartridge);
        poke(0x3000, 0x55);
        EXPECT_THAT((std::array{peek(0x0100), peek(0x8030), peek(0x3000)}), ElementsAre(bios, cartridge, 0));
        EXPECT_EQ(peek(0xC000), 0); // beyond the 16 KiB cartridge
    }});
}

TEST_F(ColecoVision, ItsSavedStateHoldsItsRam) {
    play({[] {
        poke(0x6010, 0x5A);
        const std::vector<u8> state = state_save_capture();
        poke(0x7C10, 0xA5); // a mirror of the same byte
        ASSERT_TRUE(state_save_restore(state));
        EXPECT_EQ(peek(0x6010), 0x5A);
    }});
}

// ---- Cartridges.

TEST_F(ColecoVision, RefusesWhatIsNoCartridgeAndKeepsTheOneItHas) {
    Bytes swapped = counting_cartridge(32_KiB);
    std::swap(swapped[0], swapped[1]);
    write_file("swapped.col", swapped);
    Bytes doubled = counting_cartridge();
    doubled[1] = 0xAA;
    write_file("doubled.col", doubled);
    write_file("large.col", Bytes(32_KiB + 1, 0x55));
    write_file("empty.col", Bytes{});
    write_file("cut.col", Bytes{0xAA});

    const RunResult swapped_run = run_program({.arguments = {"coleco", "-cart", "./swapped.col"}, .frames = 2});
    EXPECT_EQ(swapped_run.exit_code, 0);
    for (const char* name : {"./doubled.col", "./large.col", "./empty.col", "./cut.col"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"coleco", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    play({[] {
        ImageSlot& slot = cartridge_slot();
        for (const char* name : {"./doubled.col", "./large.col"}) EXPECT_FALSE(image_load(slot, name));
        EXPECT_THAT((std::array{peek(0x8000), peek(0x8001), peek(0x8030)}), ElementsAre(0xAA, 0x55, 0x31));
    }});
}

// ---- Interrupts.

TEST_F(ColecoVision, GivesOneNmiForEachRiseOfTheVideoInterrupt) {
    if (read_guest("coleco_bios").empty()) GTEST_SKIP() << skip_reason();
    play({[] {}, [] { EXPECT_EQ(peek(FRAMES), 1); }, // never read, the line stays high
          [] { port_in(VDP); }, [] { EXPECT_EQ(peek(FRAMES), 2); },
          [] {
              port_in(VDP);
              port_out(VDP, {0xC0, 0x81}); // the interrupt off: the flag rises unseen
          },
          [] {
              EXPECT_EQ(peek(FRAMES), 2);
              port_out(VDP, {0xE0, 0x81}); // and on again, with the flag set: at once
          },
          [] { EXPECT_EQ(peek(FRAMES), 3); }},
         {}, 3);
}

// ---- Controllers.

TEST_F(ColecoVision, DecodesTheKeypadsAndJoysticks) {
    struct Case {
        std::vector<ControlCode> keys;
        int extras;
        bool joystick_mode;
        int first, second;
    };
    const Case cases[] = {
        {{}, 0, false, 0x7F, 0x7F},
        {{KEYCODE_5}, 0, false, 0x73, 0x7F},
        {{KEYCODE_1, KEYCODE_2}, 0, false, 0x75, 0x7F},
        {{KEYCODE_MINUS, KEYCODE_5_PAD}, 0, false, 0x76, 0x73},
        {{KEYCODE_EQUALS, KEYCODE_0_PAD}, 0, false, 0x79, 0x7A},
        {{KEYCODE_5, KEYCODE_5_PAD}, 1, false, 0x7F, 0x73}, // the driving controller hides the first keypad
        {{KEYCODE_LALT}, 0, false, 0x3F, 0x7F},             // the first player's second button
        {{}, 0, true, 0xCF, 0xCF},
        {{KEYCODE_UP, KEYCODE_LCONTROL}, 0, true, 0x8E, 0xCF},
        {{}, 4, true, 0xFF, 0xCF}, // the roller bits, at rest, on the first controller only
        {{}, 2, true, 0xFF, 0xFF},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &test - cases);
        std::vector<KeyPress> presses;
        for (const ControlCode key : test.keys) presses.push_back({1, key, 10});
        play({[&] { set_switch("Extra Controllers", test.extras); },
              [&] {
                  port_out(test.joystick_mode ? JOYSTICK_MODE : KEYPAD_MODE, {0});
                  EXPECT_EQ(port_in(CONTROLLER_1), test.first);
                  EXPECT_EQ(port_in(CONTROLLER_2), test.second);
                  EXPECT_EQ(port_in(0xE0), test.first); // the group decodes bit 1 alone
              }},
             presses);
    }
}

TEST_F(ColecoVision, RollerMovementInterruptsAndShowsItsDirection) {
    if (read_guest("coleco_bios").empty()) GTEST_SKIP() << skip_reason();
    // The loop enables interrupts, and RST 38h counts at ROLLERS; mode 1 is the one the processor starts in.
    Bytes rom = counting_cartridge();
    copy_bytes(slice(rom, 0x1E), Bytes{0xC3, 0x50, 0x80}); // jp 0x8050
    copy_bytes(slice(rom, 0x3F), Bytes{0xFB, 0x18, 0xFE}); // ei; jr $
    copy_bytes(slice(rom, 0x50), Bytes{
                                     0xF5,             // push af
                                     0x3A, 0x03, 0x63, // ld a, (ROLLERS)
                                     0x3C,             // inc a
                                     0x32, 0x03, 0x63, // ld (ROLLERS), a
                                     0xF1, 0xFB, 0xC9, // pop af; ei; ret
                                 });
    write_file("game.col", rom);
    int count = 0;
    play({[&] {
              set_switch("Extra Controllers", 2);
              port_out(JOYSTICK_MODE, {0});
              count = peek(ROLLERS);
          },
          [&] {
              EXPECT_EQ(peek(ROLLERS), count);
              EXPECT_EQ(port_in(CONTROLLER_1), 0xFF);
          },
          [&] {
              EXPECT_NE(peek(ROLLERS), count);
              EXPECT_EQ(port_in(CONTROLLER_1), 0xEF); // forwards
          },
          [] {},
          [&] {
              EXPECT_EQ(port_in(CONTROLLER_1), 0xFF);
              count = peek(ROLLERS);
          },
          [&] {
              EXPECT_NE(peek(ROLLERS), count);
              EXPECT_EQ(port_in(CONTROLLER_1), 0xCF); // backwards
              EXPECT_EQ(port_in(CONTROLLER_2), 0xFF);
          }},
         {{6, KEYCODE_J, 6}, {15, KEYCODE_L, 6}}, 3);
}

} // namespace
