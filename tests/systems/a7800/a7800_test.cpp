// The Atari 7800 through the whole program: a stand-in BIOS of our own starting an assembled cartridge, and
// hand-made cartridges worked from outside.
#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "core/timer.h"
#include "input/ports.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

/// How bright a pixel is: the grey palette entries 0x00, 0x04, 0x08 and 0x0F are 000000, 797979, CDCDCD and FFFFFF.
enum Shade { DARK, MIDDLE, LIGHT, BRIGHT, OTHER };
Shade shade_of(u32 pixel) {
    const int red = pixel >> 16 & 0xFF;
    return red < 0x20                  ? DARK
           : red >= 0x60 && red < 0xA0 ? MIDDLE
           : red >= 0xC0 && red < 0xE0 ? LIGHT
           : red >= 0xE0               ? BRIGHT
                                       : OTHER;
}

void write_bios() {
    const Bytes bios = read_guest("a7800_bios");
    write_file("bios/a7800p/7800pal.rom", bios);
    write_file("bios/a7800/7800.rom", Bytes(bios.end() - 4_KiB, bios.end()));
}

TEST(Atari7800, DrawsAZoneFromTheChosenBankAndInterruptsAfterIt) {
    if (read_guest("a7800_scene").empty() || read_guest("a7800_bios").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    write_bios();
    const struct {
        const char* system;
        int top, frame_rate;
    } models[] = {{"a7800", 25, 60}, {"a7800p", 50, 50}};
    for (const auto& model : models) {
        SCOPED_TRACE(model.system);
        const RunResult run = run_program({.arguments = {model.system, "-cart", guest_path("a7800_scene")},
                                           .frames = 60,
                                           .peeks = {{0, 0x2200, 2}, {0, 0xBFFF, 1}}});
        const auto at = [&](int x, int row) { return shade_of(run.picture.at(x, row - model.top)); };
        if (model.top < 32) {
            // Rows 32-39, from position 20: 4 bytes of colour 3, 8 pixels each.
            EXPECT_THAT((std::array{at(39, 32), at(40, 32), at(71, 32), at(72, 32), at(40, 39), at(40, 31)}),
                        ElementsAre(DARK, BRIGHT, BRIGHT, DARK, BRIGHT, DARK));
        }
        // The interrupt after the object's zone greys the rest of the picture, each frame.
        EXPECT_THAT((std::array{at(0, 50), at(319, 100), at(40, 200)}), Each(MIDDLE));
        const int frames = run.memory[0][0], interrupts = run.memory[0][1];
        EXPECT_NEAR(frames, 60, 2);
        EXPECT_NEAR(interrupts, 60, 2);
        EXPECT_THAT(run.memory[1], ElementsAre(1)); // the bank that the program chose
        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
        EXPECT_NEAR(sound.part(0.3).pitch(), 31400.0 / 32, 2);
        EXPECT_NEAR(double(sound.samples.size()) / sound.sample_rate, 60.0 / model.frame_rate, 0.15);
    }
}

// ---- Cartridges, worked from outside while a BIOS of one instruction idles.

Bytes idle_bios() {
    Bytes bios(4_KiB, 0xEA);
    copy_bytes(bios, Bytes{0x4C, 0x00, 0xF0}); // jmp $F000
    copy_bytes(slice(bios, 4_KiB - 6), Bytes{0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0});
    return bios;
}

/// A header and `size` bytes in which each 16 KB bank is filled with its number plus 0x10.
Bytes cartridge(u16 type, u32 size, u32 stated = 0) {
    Bytes file(128 + size);
    copy_bytes(slice(file, 1), as_bytes("ATARI7800"));
    store_be<u32>(&file[49], stated ? stated : size);
    store_be<u16>(&file[53], type);
    file[55] = 1;
    for (u32 i = 0; i < size; ++i) file[128 + i] = u8(0x10 + i / 16_KiB);
    return file;
}

class Atari7800Cartridge : public testing::Test {
protected:
    Atari7800Cartridge() { write_file("bios/a7800/7800.rom", idle_bios()); }

    void play(const Bytes& file, const std::vector<std::function<void()>>& steps) {
        write_file("game.a78", file);
        probe({"a7800", "-cart", "./game.a78"}, steps);
    }

    ScratchFolder folder;
};

constexpr Offset INPTCTRL = 0x01;

TEST_F(Atari7800Cartridge, ShowsAFlatCartridgeOnlyOnceTheBiosGivesWay) {
    play(cartridge(0, 48_KiB), {[] {
             EXPECT_THAT((std::array{peek(0x4000), peek(0xBFFF), peek(0xF000)}), ElementsAre(0x10, 0x11, 0x4C));
             poke(INPTCTRL, 0x04);
             EXPECT_THAT((std::array{peek(0xC000), peek(0xFFFF)}), ElementsAre(0x12, 0x12));
             poke(INPTCTRL, 0x01); // back to the BIOS, and locked
             poke(INPTCTRL, 0x04);
             EXPECT_EQ(peek(0xF000), 0x4C);
         }});
}

TEST_F(Atari7800Cartridge, SwitchesBanksWithinTheData) {
    play(cartridge(2, 128_KiB), {[] {
             poke(INPTCTRL, 0x04);
             EXPECT_THAT((std::array{peek(0x4000), peek(0x8000), peek(0xBFFF), peek(0xC000)}),
                         ElementsAre(0x16, 0x10, 0x10, 0x17));
             poke(0x8000, 0x0B);
             EXPECT_THAT((std::array{peek(0x8000), peek(0xA000)}), Each(0x13));
         }});
    play(cartridge(2, 64_KiB), {[] {
             poke(0x8000, 5);
             EXPECT_EQ(peek(0x9000), 0x11);
         }});
    play(cartridge(2, 48_KiB), {[] {
             poke(0x8000, 7); // past the three banks: the one that it mirrors
             EXPECT_EQ(peek(0x9000), 0x11);
         }});
    play(cartridge(4 | 2, 64_KiB), {[] {
             poke(0x4000, 0x5A);
             EXPECT_EQ(peek(0x4000), 0x5A);
         }});
}

TEST_F(Atari7800Cartridge, SwitchesTheBanksOfAbsoluteAndActivisionCartridges) {
    play(cartridge(0x200, 64_KiB), {[] {
             poke(INPTCTRL, 0x04);
             EXPECT_THAT((std::array{peek(0x4000), peek(0x8000), peek(0xC000)}), ElementsAre(0x10, 0x12, 0x13));
             poke(0x8000, 2);
             EXPECT_EQ(peek(0x4000), 0x11);
             poke(0x8000, 1);
             EXPECT_EQ(peek(0x4000), 0x10);
         }});
    play(cartridge(0x100, 128_KiB), {[] {
             poke(INPTCTRL, 0x04);
             // Data 0x0000 at 0xA000, 0x1A000 at 0x4000, 0x18000 at 0x6000, 0x1E000 at 0x8000, 0x1C000 at 0xE000.
             EXPECT_THAT((std::array{peek(0xA000), peek(0x4000), peek(0x6000), peek(0x8000), peek(0xE000)}),
                         ElementsAre(0x10, 0x16, 0x16, 0x17, 0x17));
             poke(0xFF85, 0);
             EXPECT_THAT((std::array{peek(0xA000), peek(0xDFFF)}), Each(0x15));
         }});
}

TEST_F(Atari7800Cartridge, ReadsTheFireButtonOnPortAForAControllerThatIsNoJoystick) {
    Bytes file = cartridge(0, 16_KiB);
    file[55] = 2;
    write_file("game.a78", file);
    const RunResult run = run_program({.arguments = {"a7800", "-cart", "./game.a78"},
                                       .frames = 10,
                                       .presses = {{2, KEYCODE_LCONTROL, 20}},
                                       .peeks = {{0, 0x0280, 1}, {0, 0x0008, 1}}});
    EXPECT_THAT(run.memory, ElementsAre(ElementsAre(0x10), ElementsAre(0x80)));
}

TEST_F(Atari7800Cartridge, MirrorsItsRamAndCountsDownInTheRiot) {
    play(cartridge(0, 16_KiB), {[] {
             poke(0x0040, 0x11);
             poke(0x0150, 0x22);
             poke(0x2001, 0x33);
             EXPECT_THAT((std::array{peek(0x2040), peek(0x2150), peek(0x3801), peek(0x0040)}),
                         ElementsAre(0x11, 0x22, 0x33, 0x11));
             poke(0x0297, 10);
             EXPECT_THAT((std::array{peek(0x0284), peek(0x0284), peek(0x0284)}), ElementsAre(10, 9, 8));
             EXPECT_THAT((std::array{peek(0x0000), peek(0x0107), peek(0x0008)}), ElementsAre(0xFF, 0xFF, 0x00));
         }});
}

// Port 2's bit 7 is set while the beam is in the vertical blank, 2.5 ms of each 16.7 ms frame, and clear the rest of
// the time; its other bits read 1.
TEST_F(Atari7800Cartridge, SetsTheVerticalBlankBitOfPort2OnlyDuringTheBlank) {
    static int in_blank, outside, other_bits;
    in_blank = outside = other_bits = 0;
    const auto sample = [](int) {
        const int value = readinputport(2);
        ++(value & 0x80 ? in_blank : outside);
        other_bits |= ~value & 0x7F;
    };
    play(cartridge(0, 16_KiB), {[=] { timer_pulse(time_in_usec(97), 0, sample); }, [] {}, [] {}, [] {}, [] {}});
    const double share = double(in_blank) / (in_blank + outside);
    EXPECT_NEAR(share, 2.5 / 16.7, 0.03);
    EXPECT_EQ(other_bits, 0);
}

/// A zone list of blank zones from line 16 to the end, at 0x1800.
void blank_zones() {
    for (int zone = 0; zone < 20; ++zone) poke(0x1800 + 3 * zone, {0x0F, 0x19, 0x00});
    poke(0x1900, {0, 0});
    poke(0x2C, 0x18);
    poke(0x30, 0x00);
}

TEST(Atari7800, TakesThePalHuesInTheirOwnOrder) {
    const ScratchFolder folder;
    write_file("bios/a7800/7800.rom", idle_bios());
    Bytes pal_bios(12_KiB, 0xEA);
    const Bytes top = idle_bios();
    pal_bios.insert(pal_bios.end(), top.begin(), top.end());
    write_file("bios/a7800p/7800pal.rom", pal_bios);
    write_file("game.a78", cartridge(0, 16_KiB));
    const auto background = [](const char* system, u8 color) {
        u32 shown = 0;
        probe({system, "-cart", "./game.a78"}, {[=] {
                                                    blank_zones();
                                                    poke(0x3C, 0x40);
                                                    poke(0x20, color);
                                                },
                                                [&] { shown = pixel(10, 100); }});
        return shown;
    };
    // Row 1 of PAL is row 14 of NTSC; rows 8 and 9 are both row 7.
    EXPECT_EQ(background("a7800p", 0x16), background("a7800", 0xE6));
    EXPECT_EQ(background("a7800p", 0x8A), background("a7800p", 0x9A));
    EXPECT_EQ(background("a7800p", 0x8A), background("a7800", 0x7A));
    EXPECT_NE(background("a7800p", 0xAA), background("a7800", 0xAA));
}

// MARIA's registers, and lists and graphics in RAM.
constexpr Offset BACKGRND = 0x20, P0C1 = 0x21, P0C2 = 0x22, P0C3 = 0x23, P3C1 = 0x2D, DPPH = 0x2C, DPPL = 0x30,
                 CTRL = 0x3C;
constexpr Offset ZONES = 0x1800, GRAPHICS = 0x2200;
constexpr u8 DMA_ON = 0x40;

/// Points the zone of picture row `row` at a display list.
void show_list(int row, Offset list) { poke(ZONES + 3 * (row + 1), {0x00, high_byte(list), low_byte(list)}); }

std::vector<Shade> shades(int row, std::initializer_list<int> xs) {
    std::vector<Shade> found;
    for (const int x : xs) found.push_back(shade_of(pixel(x, row)));
    return found;
}

TEST_F(Atari7800Cartridge, PaintsEachModeWithItsTransparencyAndWrapsRoundTheLine) {
    play(
        cartridge(0, 16_KiB),
        {[] {
             // Lines 16-24 blank, then picture rows 0, 1 and 2 a zone each, then blank zones to the end.
             poke(ZONES, {0x08, 0x19, 0x00});
             for (int zone = 4; zone < 20; ++zone) poke(ZONES + 3 * zone, {0x0F, 0x19, 0x00});
             poke(0x1900, {0, 0});
             poke(GRAPHICS, {0xFF, 0xFF, 0xFF, 0xFF});
             poke(GRAPHICS + 0x10, 0x1B);
             poke(GRAPHICS + 0x20, 0x80);
             poke(GRAPHICS + 0x30, 0x00);
             // 4 bytes from position 250, and a byte 0x1B at 0.
             poke(0x1910, {0x00, 0x1C, 0x22, 250, 0, 0});
             show_list(0, 0x1910);
             poke(0x1920, {0x10, 0x1F, 0x22, 0, 0, 0});
             show_list(1, 0x1920);
             // A byte 0xFF, and over it a byte 0x80.
             poke(0x1930, {0x00, 0x1F, 0x22, 0, 0x20, 0x1F, 0x22, 0, 0, 0});
             show_list(2, 0x1930);
             // A clear byte in palette 1.
             poke(0x1940, {0x30, 0x3F, 0x22, 0, 0, 0});
             // A 5-byte header that asks for the second group of modes, then a 4-byte one; both byte 0x1B.
             poke(0x1950, {0x10, 0xC0, 0x22, 0x1F, 0, 0x10, 0x1F, 0x22, 8, 0, 0});

             poke(BACKGRND, 0x00);
             poke(P0C1, 0x04);
             poke(P0C2, 0x08);
             poke(P0C3, 0x0F);
             poke(P3C1, 0x0F);
             poke(DPPH, 0x18);
             poke(DPPL, 0x00);
             poke(CTRL, DMA_ON); // 160A
         },
         [] {
             // 32 pixels from 500 go round to 19.
             EXPECT_THAT(shades(0, {0, 19, 20}), ElementsAre(BRIGHT, BRIGHT, DARK));
             EXPECT_THAT(shades(0, {300, 319}), Each(DARK));
             // Colour 0 is clear: the two pixels of each other colour follow.
             EXPECT_THAT(shades(1, {0, 1, 2, 3, 4, 5, 6, 7, 8}),
                         ElementsAre(DARK, DARK, MIDDLE, MIDDLE, LIGHT, LIGHT, BRIGHT, BRIGHT, DARK));
             poke(CTRL, DMA_ON | 3); // 320A
         },
         [] {
             // A pair with a bit set is drawn whole, the clear bit in the background; clear pairs let the first
             // object through.
             EXPECT_THAT(shades(2, {0, 1, 2, 7, 8}), ElementsAre(LIGHT, DARK, LIGHT, LIGHT, DARK));
             show_list(2, 0x1940);
             poke(CTRL, DMA_ON | 2); // 320D
         },
         [] {
             // Palette 1's low bits fill in the clear byte: the background and colour 1 in turn.
             EXPECT_THAT(shades(2, {0, 1, 2, 3, 6, 7, 8}), ElementsAre(DARK, MIDDLE, DARK, MIDDLE, DARK, MIDDLE, DARK));
             show_list(2, 0x1950);
             poke(CTRL, DMA_ON); // 160A, but the list switches to 160B
         },
         [] {
             // 160B: 0x1B is a clear pixel, then colour 1 of palette 3; the 4-byte header that follows keeps the
             // mode.
             EXPECT_THAT(shades(2, {0, 1, 2, 3, 4, 16, 17, 18, 19, 20}),
                         ElementsAre(DARK, DARK, BRIGHT, BRIGHT, DARK, DARK, DARK, BRIGHT, BRIGHT, DARK));
         }});
}

TEST_F(Atari7800Cartridge, EndsALineOfADisplayListThatGoesOnAfter256Objects) {
    // Row 0's list holds 255 objects that paint nothing and then one that paints a byte of colour 3; row 1's holds
    // one more of those that paint nothing before it.
    const auto list = [](Offset at, int blanks) {
        for (int i = 0; i < blanks; ++i) poke(at + 4 * i, {0x00, 0x1F, 0x27, 0}); // the clear byte at 0x2700
        poke(at + 4 * blanks, {0x00, 0x1F, 0x26, 0, 0, 0});                       // 0xFF at 0x2600, then the end mark
    };
    play(cartridge(0, 16_KiB), {[&] {
                                    poke(ZONES, {0x08, 0x19, 0x00});
                                    for (int zone = 4; zone < 20; ++zone) poke(ZONES + 3 * zone, {0x0F, 0x19, 0x00});
                                    poke(0x1900, {0, 0});
                                    poke(0x2600, 0xFF);
                                    list(0x1A00, 255);
                                    list(0x1E00, 256);
                                    show_list(0, 0x1A00);
                                    show_list(1, 0x1E00);
                                    show_list(2, 0x1900);
                                    poke(BACKGRND, 0x00);
                                    poke(P0C3, 0x0F);
                                    poke(DPPH, 0x18);
                                    poke(DPPL, 0x00);
                                    poke(CTRL, DMA_ON);
                                },
                                [] {
                                    EXPECT_THAT(shades(0, {0, 7, 8}), ElementsAre(BRIGHT, BRIGHT, DARK));
                                    EXPECT_THAT(shades(1, {0, 7}), Each(DARK));
                                }});
}

// A header with the console's mark is taken, and its type then logged; one without it is logged as refused.
TEST_F(Atari7800Cartridge, LogsTheHeaderItTakes) {
    write_file("game.a78", cartridge(2, 64_KiB));
    const RunResult run = run_program({.arguments = {"a7800", "-cart", "./game.a78", "-log", "log"}, .frames = 2});
    EXPECT_EQ(run.exit_code, 0);
    const Bytes log = read_file("log");
    EXPECT_THAT(std::string(log.begin(), log.end()), HasSubstr("returning ID_OK\nCart type: 2\n"));

    Bytes unsigned_image = cartridge(2, 64_KiB);
    unsigned_image[9] = '1';
    write_file("game.a78", unsigned_image);
    const RunResult refused = run_program(
        {.arguments = {"a7800", "-cart", "./game.a78", "-log", "log"}, .frames = 2, .capture_output = true});
    EXPECT_NE(refused.exit_code, 0);
    const Bytes refusal = read_file("log");
    EXPECT_THAT(std::string(refusal.begin(), refusal.end()), HasSubstr("Not a valid A7800 image\n"));
}

TEST_F(Atari7800Cartridge, RefusesAnImageThatDoesNotHoldWhatItSays) {
    Bytes unsigned_image = cartridge(0, 16_KiB);
    unsigned_image[1] = 'B';
    const Bytes short_header(unsigned_image.begin(), unsigned_image.begin() + 60);
    Bytes cut_image = short_header;
    cut_image[1] = 'A';
    const struct {
        Bytes file;
        const char* message;
    } cases[] = {
        {{}, "Not a valid A7800 image"},
        {unsigned_image, "Not a valid A7800 image"},
        {cut_image, "cut short"},
        {cartridge(0, 16_KiB, 32_KiB), "promises 32768 bytes"},
        {cartridge(0, 0), "holds no data"},
        {cartridge(0, 64_KiB), "at most 48 KB"},
        {cartridge(2, 16_KiB), "2 to 8 of 16 KB"},
        {cartridge(2, 40_KiB), "2 to 8 of 16 KB"},
        {cartridge(0x10, 16_KiB), "not known"},
        {cartridge(0x200, 32_KiB), "64 KB"},
        {cartridge(0x100, 64_KiB), "128 KB"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(message);
        write_file("game.a78", file);
        const RunResult run =
            run_program({.arguments = {"a7800", "-cart", "./game.a78"}, .frames = 2, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(message));
    }
}

} // namespace
