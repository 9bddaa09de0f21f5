// The Atari 400, 800, 800XL and 5200 through the whole program: a system ROM of our own that shows a display list
// with an interrupt, a player and a tone, and a ROM that only idles while the machine is worked from outside.
#include "base/spans.h"
#include "base/text.h"
#include "chips/video/atari_palette.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"

#include <gmock/gmock.h>
#include <zlib.h>

using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

/// Writes a 2 KB system ROM, which ends at 0xFFFF, where each model looks for its firmware.
void install_firmware(const std::string& system, const Bytes& top) {
    const auto padded = [&](std::size_t size, u8 fill) {
        Bytes image(size - top.size(), fill);
        image.insert(image.end(), top.begin(), top.end());
        return image;
    };
    if (system == "a5200") {
        write_file("bios/a5200/5200.rom", top);
    } else if (system == "a800xl") {
        // The operating system's first 4 KB show at 0xC000, the next 2 KB are the self-test at 0x5000.
        Bytes os = padded(16_KiB, 0x00);
        std::fill_n(os.begin(), 4_KiB, 0xC0);
        std::fill_n(os.begin() + 4_KiB, 2_KiB, 0x50);
        write_file("bios/a800xl/atarixl.rom", os);
        write_file("bios/a800xl/basic.rom", Bytes(8_KiB, 0xBA));
    } else {
        const std::string folder = system.starts_with("a400") ? "bios/a400/" : "bios/a800/";
        write_file(folder + "floatpnt.rom", Bytes(2_KiB));
        write_file(folder + (system.starts_with("a400") ? "atari400.rom" : "atari800.rom"), padded(8_KiB, 0x00));
    }
}

/// jmp $F800, and an interrupt routine that only returns.
Bytes idle_firmware() {
    Bytes rom(2_KiB, 0xEA);
    copy_bytes(rom, Bytes{0x4C, 0x00, 0xF8, 0x40});
    copy_bytes(slice(rom, 2_KiB - 6), Bytes{0x03, 0xF8, 0x00, 0xF8, 0x03, 0xF8});
    return rom;
}

/// A pixel of the screen bitmap, whose visible part begins at (24, 11).
u32 screen_at(const Picture& picture, int x, int y) { return picture.at(x - 24, y - 11); }
u32 screen_pixel(int x, int y) { return pixel(x - 24, y - 11); }

u32 color(u8 entry) { return atari_palette[entry]; }

TEST(Atari8Bit, ShowsTheDisplayListWithItsInterruptThePlayerAndATone) {
    if (read_guest("atari_scene").empty() || read_guest("a5200_scene").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    const struct {
        const char* system;
        const char* guest;
        double frame_rate;
    } models[] = {
        {"a400", "atari_scene", 59.92},   {"a800", "atari_scene", 59.92},  {"a800pal", "atari_scene", 50.32},
        {"a800xl", "atari_scene", 59.92}, {"a5200", "a5200_scene", 59.92},
    };
    for (const auto& model : models) {
        SCOPED_TRACE(model.system);
        install_firmware(model.system, read_guest(model.guest));
        const RunResult run = run_program({.arguments = {model.system}, .frames = 60, .peeks = {{0, 0x80, 4}}});
        const auto at = [&](int x, int y) { return screen_at(run.picture, x, y); };
        // The band of scanlines 32-47: playfield 0 from x 32, playfield 2 from x 192 to 351, and player 0 (position
        // 100, 8 clocks) at x 136-151 over it and over everything below.
        EXPECT_THAT((std::array{at(28, 40), at(34, 40), at(135, 40), at(136, 40), at(151, 40), at(152, 40), at(192, 40),
                                at(351, 40), at(352, 40)}),
                    ElementsAre(color(0x00), color(0x1A), color(0x1A), color(0x0E), color(0x0E), color(0x1A),
                                color(0x94), color(0x94), color(0x00)));
        // A line is drawn into the row below its own once its cycle 104 has passed, which comes in the next line:
        // the band's lines 32-47 show in rows 34-49. The interrupt on line 55 waits for the end of that line and
        // changes the background from the line after: row 58, since row 57 is drawn just before the write.
        EXPECT_THAT(
            (std::array{at(60, 33), at(60, 34), at(60, 49), at(60, 50), at(60, 57), at(60, 58), at(300, 235)}),
            ElementsAre(color(0x00), color(0x1A), color(0x1A), color(0x00), color(0x00), color(0x46), color(0x46)));
        EXPECT_EQ(at(144, 200), color(0x0E));

        const int frames = run.memory[0][0] | run.memory[0][1] << 8, interrupts = run.memory[0][2];
        EXPECT_NEAR(frames, 60, 1);
        EXPECT_NEAR(interrupts, frames, 1);
        EXPECT_EQ(run.memory[0][3], 0x01); // player 0 met playfield 0
        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
        EXPECT_NEAR(sound.part(0.2).pitch(), 1'789'790.0 / 28 / 200, 1.5);
        EXPECT_NEAR(double(sound.samples.size()) / sound.sample_rate, 60 / model.frame_rate, 0.1);
    }
}

TEST(Atari8Bit, HoldsTheProcessorForTheCyclesThatAnticTakes) {
    Bytes rom = read_guest("atari_count");
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    constexpr int FRAMES = 120;
    /// The cycles a frame that the counting loop ran, at 8 a turn.
    const auto cycles_run = [&](u8 dmactl) {
        rom[rom.size() - 7] = dmactl; // at 0xFFF9
        install_firmware("a800", rom);
        const RunResult run = run_program({.arguments = {"a800"}, .frames = FRAMES, .peeks = {{0, 0x80, 3}}});
        return 8.0 * (run.memory[0][0] | run.memory[0][1] << 8 | run.memory[0][2] << 16) / FRAMES;
    };
    // ANTIC's cycles are 114 to a scanline period of the 225 lines that the frame shows outside its vertical blank
    // of 1 microsecond. The memory refresh takes 9 on each of the 249 calls that find a line below 248 (the first
    // two of a frame both find line 0); the text takes 40 a line on 192 lines, and the display list's 30 bytes one
    // each. A hold can begin up to the rest of one of the loop's instructions late: up to 4 cycles a line.
    constexpr double frame = 1 / 59.923328, cycle = 1 / 1'789'790.0;
    constexpr double antic_cycle = (frame - 1e-6) / 225 / 114;
    constexpr double refresh = 249 * 9 * antic_cycle / cycle, text = (192 * 40 + 30) * antic_cycle / cycle;
    constexpr double free_cycles = frame / cycle - refresh, late = 249 * 4;
    const double without_text = cycles_run(0x00), with_text = cycles_run(0x22);
    EXPECT_GE(without_text, free_cycles - 10);
    EXPECT_LE(without_text, free_cycles + late);
    EXPECT_GE(with_text, free_cycles - text - 10);
    EXPECT_LE(with_text, free_cycles - text + late);
}

// ---- Worked from outside while the CPU idles.

constexpr Offset HPOSP0 = 0xD000, HPOSP1 = 0xD001, HPOSM0 = 0xD004, M0PL = 0xD008, P0PF = 0xD004, P0PL = 0xD00C,
                 P1PL = 0xD00D, GRAFP0 = 0xD00D, GRAFP1 = 0xD00E, GRAFM = 0xD011, COLPM0 = 0xD012, COLPM1 = 0xD013,
                 COLPF0 = 0xD016, COLPF3 = 0xD019, COLBK = 0xD01A, PRIOR = 0xD01B, HITCLR = 0xD01E;
constexpr Offset DMACTL = 0xD400, DLISTL = 0xD402, DLISTH = 0xD403;
constexpr Offset DISPLAY_LIST = 0x0600, SCREEN = 0x2000;

class Atari8BitProbe : public testing::Test {
protected:
    void play(const std::string& system, const std::vector<std::function<void()>>& steps,
              std::vector<std::string> images = {}) {
        install_firmware(system, idle_firmware());
        images.insert(images.begin(), system);
        probe(images, steps);
    }

    ScratchFolder folder;
};

/// 24 blank lines, then 16 lines of `mode`, each from SCREEN, then a wait for the vertical blank.
void show_band(u8 mode, u8 fill) {
    Bytes list = {0x70, 0x70, 0x70};
    for (int line = 0; line < 16; ++line) list.insert(list.end(), {u8(0x40 | mode), 0x00, 0x20});
    list.insert(list.end(), {0x41, 0x00, 0x06});
    poke(DISPLAY_LIST, list);
    poke(SCREEN, Bytes(48, fill));
    poke(DLISTL, 0x00);
    poke(DLISTH, 0x06);
    poke(DMACTL, 0x22);
}

TEST_F(Atari8BitProbe, ShowsTheGtiaModesInTheirColoursWhileTheBackgroundIsStillBlack) {
    play("a800", {[] {
                      show_band(0x0F, 0x12);
                      poke(PRIOR, 0x40);
                  },
                  [] {
                      // Each byte is two pixels of 2 clocks: luminances 1 and 2 of the background's hue 0.
                      EXPECT_THAT((std::array{screen_pixel(32, 40), screen_pixel(36, 40)}),
                                  ElementsAre(color(0x01), color(0x02)));
                      poke(PRIOR, 0xC0);
                  },
                  [] {
                      // Hues 1 and 2 with the background's luminance 0.
                      EXPECT_THAT((std::array{screen_pixel(32, 40), screen_pixel(36, 40)}),
                                  ElementsAre(color(0x10), color(0x20)));
                      poke(COLBK, 0x94);
                      poke(SCREEN, 0x33);
                  },
                  [] {
                      EXPECT_EQ(screen_pixel(32, 40), color(0x34));
                      poke(PRIOR, 0x40);
                  },
                  [] { EXPECT_EQ(screen_pixel(32, 40), color(0x93)); }});
}

TEST_F(Atari8BitProbe, DrawsCharactersWithTheirInverseTheirColoursAndTheHorizontalScroll) {
    constexpr Offset COLPF1 = 0xD017, COLPF2 = 0xD018, CHACTL = 0xD401, HSCROL = 0xD404, CHBASE = 0xD409;
    // Character 1 is a glyph of four lit pixels and four dark ones on every row, in a character set at 0x3000.
    const auto characters = [](u8 mode, u8 dma = 0x22) {
        return [=] {
            show_band(mode, 0x00);
            poke(0x3008, Bytes(8, 0xF0));
            poke(SCREEN, {0x01, 0x81});
            poke(CHBASE, 0x30);
            poke(COLPF1, 0x0F);
            poke(COLPF2, 0x94);
            poke(COLPF0, 0x1A);
            poke(DMACTL, dma);
        };
    };
    const auto row = [] {
        std::vector<u32> pixels;
        for (const int x : {30, 32, 36, 40, 44, 64, 68}) pixels.push_back(screen_pixel(x, 40));
        return pixels;
    };
    // Mode 2: a lit half-pixel pair takes playfield 2's hue with playfield 1's luminance, over playfield 2.
    const u32 ground = color(0x94), lit = color(0x9F), back = color(0x00);
    play("a800", {characters(0x02),
                  [&] {
                      EXPECT_THAT(row(), ElementsAre(back, lit, ground, lit, ground, ground, ground));
                      poke(CHACTL, 0x02); // inverse characters inverted
                  },
                  [&] {
                      EXPECT_THAT(row(), ElementsAre(back, lit, ground, ground, lit, ground, ground));
                      poke(CHACTL, 0x01); // and blanked
                  },
                  [&] {
                      EXPECT_THAT(row(), ElementsAre(back, lit, ground, ground, ground, ground, ground));
                      poke(CHACTL, 0x03); // blanked whether inverted or not
                  },
                  [&] { EXPECT_THAT(row(), ElementsAre(back, lit, ground, ground, ground, ground, ground)); }});
    // Mode 6: eight clocks a character, its top two bits choosing the playfield: 0x81 is playfield 2.
    play("a800", {characters(0x06), [&] {
                      EXPECT_THAT(row(), ElementsAre(back, color(0x1A), color(0x1A), back, back, back, back));
                      EXPECT_THAT((std::array{screen_pixel(48, 40), screen_pixel(55, 40), screen_pixel(56, 40)}),
                                  ElementsAre(color(0x94), color(0x94), back));
                  }});
    // A narrow playfield begins 16 clocks later; scrolled by 4 clocks, a normal one shows from 4 bytes before.
    play("a800", {characters(0x02, 0x21),
                  [&] {
                      EXPECT_THAT(row(), ElementsAre(back, back, back, back, back, lit, ground));
                      show_band(0x12, 0x00);
                      poke(SCREEN, {0, 0, 0, 0, 0x01});
                      poke(HSCROL, 4);
                  },
                  [&] { EXPECT_THAT(row(), ElementsAre(ground, ground, ground, lit, ground, ground, ground)); }});
}

TEST_F(Atari8BitProbe, LaysAPlayerOverTextAndKeepsTheTextBesideIt) {
    constexpr Offset COLPF1 = 0xD017, COLPF2 = 0xD018, CHBASE = 0xD409;
    play("a800",
         {[] {
              // Every character's glyph lights its first four half-pixels; player 0 covers clocks 100-107.
              show_band(0x02, 0x01);
              poke(0x3008, Bytes(8, 0xF0));
              poke(CHBASE, 0x30);
              poke(COLPF1, 0x0F);
              poke(COLPF2, 0x94);
              poke(COLPM0, 0x0E);
              poke(HPOSP0, 100);
              poke(GRAFP0, 0xFF);
          },
          [] {
              EXPECT_THAT((std::array{screen_pixel(132, 40), screen_pixel(136, 40), screen_pixel(151, 40),
                                      screen_pixel(152, 40), screen_pixel(156, 40), screen_pixel(136, 200)}),
                          ElementsAre(color(0x94), color(0x0E), color(0x0E), color(0x9F), color(0x94), color(0x0E)));
          }});
}

TEST_F(Atari8BitProbe, ExpandsTheBytesOfEachModeIntoItsColours) {
    constexpr Offset COLPF1 = 0xD017, COLPF2 = 0xD018, CHBASE = 0xD409;
    constexpr u8 BK = 0x00, PF0 = 0x1A, PF1 = 0x0F, PF2 = 0x94, PF3 = 0x36;
    // Every byte of the band is `fill`; each x is the first pixel of a part of the first byte, from x 32.
    const struct {
        u8 mode, fill;
        std::array<int, 4> xs;
        std::array<u8, 4> colors;
    } cases[] = {
        {0x04, 0x81, {32, 34, 36, 38}, {BK, PF0, PF1, PF3}}, // the glyph's pairs, an inverse 3 in playfield 3
        {0x08, 0x1B, {32, 40, 48, 56}, {BK, PF0, PF1, PF2}}, // four clocks a pixel
        {0x09, 0xA0, {32, 34, 36, 38}, {PF0, BK, PF0, BK}},  // a bit a clock
        {0x0A, 0x1B, {32, 36, 40, 44}, {BK, PF0, PF1, PF2}}, // two clocks a pixel
        {0x0D, 0x1B, {32, 34, 36, 38}, {BK, PF0, PF1, PF2}}, // a clock a pixel
        {0x0E, 0xE4, {32, 34, 36, 38}, {PF2, PF1, PF0, BK}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        play("a800", {[&] {
                          show_band(c.mode, c.fill);
                          poke(0x3008, Bytes(8, 0x1B));
                          poke(CHBASE, 0x30);
                          poke(COLPF0, PF0);
                          poke(COLPF1, PF1);
                          poke(COLPF2, PF2);
                          poke(COLPF3, PF3);
                      },
                      [&] {
                          for (int i = 0; i < 4; ++i) {
                              EXPECT_EQ(screen_pixel(c.xs[i], 40), color(c.colors[i])) << c.xs[i];
                              EXPECT_EQ(screen_pixel(c.xs[i] + 1, 40), color(c.colors[i])) << c.xs[i] + 1;
                          }
                      }});
    }
}

TEST_F(Atari8BitProbe, DropsTheDescendersOfMode3ToTheBottomOfItsTenLines) {
    constexpr Offset COLPF1 = 0xD017, COLPF2 = 0xD018, CHBASE = 0xD409;
    play("a800", {[] {
                      poke(DISPLAY_LIST, {0x70, 0x70, 0x70, 0x43, 0x00, 0x20, 0x41, 0x00, 0x06});
                      poke(SCREEN, {0x01, 0x61});
                      poke(0x3008, Bytes(8, 0xFF));
                      poke(0x3308, Bytes(8, 0xFF));
                      poke(CHBASE, 0x30);
                      poke(COLPF1, 0x0F);
                      poke(COLPF2, 0x94);
                      poke(DLISTL, 0x00);
                      poke(DLISTH, 0x06);
                      poke(DMACTL, 0x22);
                  },
                  [] {
                      // Lines 32-41, in rows 34-43: a plain character on its first eight, a descender on its last.
                      const auto lit_rows = [](int x) {
                          std::vector<int> rows;
                          for (int y = 30; y < 50; ++y)
                              if (screen_pixel(x, y) == color(0x9F)) rows.push_back(y);
                          return rows;
                      };
                      EXPECT_THAT(lit_rows(33), ElementsAre(34, 35, 36, 37, 38, 39, 40, 41));
                      EXPECT_THAT(lit_rows(41), ElementsAre(36, 37, 38, 39, 40, 41, 42, 43));
                  }});
}

TEST_F(Atari8BitProbe, WidensPlayersAndMissilesAndDelaysThemByALine) {
    constexpr Offset SIZEP0 = 0xD008, SIZEM = 0xD00C, VDELAY = 0xD01C;
    play("a800", {[] {
                      show_band(0x0E, 0x00);
                      poke(COLPM0, 0x0E);
                      poke(HPOSP0, 100);
                      poke(GRAFP0, 0x81);
                      poke(SIZEP0, 3); // four clocks a bit: clocks 100-103 and 128-131
                      poke(HPOSM0, 150);
                      poke(GRAFM, 0x03);
                      poke(SIZEM, 1); // two clocks a bit: clocks 150-153
                  },
                  [] {
                      EXPECT_THAT((std::array{screen_pixel(136, 40), screen_pixel(143, 40), screen_pixel(144, 40),
                                              screen_pixel(191, 40), screen_pixel(192, 40), screen_pixel(199, 40),
                                              screen_pixel(200, 40)}),
                                  ElementsAre(color(0x0E), color(0x0E), color(0x00), color(0x00), color(0x0E),
                                              color(0x0E), color(0x00)));
                      EXPECT_THAT((std::array{screen_pixel(235, 40), screen_pixel(236, 40), screen_pixel(243, 40),
                                              screen_pixel(244, 40)}),
                                  ElementsAre(color(0x00), color(0x0E), color(0x0E), color(0x00)));
                      // With the delay, player 0 shows what its graphics held before the last line was drawn, until
                      // the next write to them.
                      poke(VDELAY, 0x10);
                      poke(GRAFP0, 0x00);
                  },
                  [] {
                      EXPECT_EQ(screen_pixel(136, 40), color(0x0E));
                      poke(GRAFP0, 0x00);
                  },
                  [] { EXPECT_EQ(screen_pixel(136, 40), color(0x00)); }});
}

TEST_F(Atari8BitProbe, StartsAVerticallyScrolledRegionAtVscrolAndEndsItShort) {
    constexpr Offset COLPF1 = 0xD017, COLPF2 = 0xD018, VSCROL = 0xD405, CHBASE = 0xD409;
    play("a800", {[] {
                      // Three mode lines of character 1, whose glyph has only row 3 lit; the first is scrolled.
                      poke(DISPLAY_LIST, {0x70, 0x70, 0x70, 0x62, 0x00, 0x20, 0x02, 0x02, 0x41, 0x00, 0x06});
                      poke(SCREEN, Bytes(120, 0x01));
                      poke(0x3008, {0, 0, 0, 0xFF, 0, 0, 0, 0});
                      poke(CHBASE, 0x30);
                      poke(COLPF1, 0x0F);
                      poke(COLPF2, 0x94);
                      poke(VSCROL, 3);
                      poke(DLISTL, 0x00);
                      poke(DLISTH, 0x06);
                      poke(DMACTL, 0x22);
                  },
                  [] {
                      // Lines 32-36 show rows 3-7, lines 37-40 rows 0-3, lines 41-48 rows 0-7; each line shows in
                      // the row two below its number.
                      std::vector<int> lit_rows;
                      for (int y = 30; y < 56; ++y)
                          if (screen_pixel(33, y) == color(0x9F)) lit_rows.push_back(y);
                      EXPECT_THAT(lit_rows, ElementsAre(34, 42, 46));
                  }});
}

TEST_F(Atari8BitProbe, ColoursLoneHalfPixelsOfHighResolutionGraphicsAsATelevisionWould) {
    constexpr Offset COLPF1 = 0xD017;
    // 0x44: each second clock has its right half lit, so each clock after it sees a lone lit half to its left.
    play("a800", {[] {
                      show_band(0x0F, 0x44);
                      poke(COLPF1, 0x0A);
                  },
                  [] {
                      EXPECT_THAT((std::array{screen_pixel(32, 40), screen_pixel(33, 40), screen_pixel(34, 40)}),
                                  ElementsAre(color(0x00), color(0x0A), color(0x00)));
                      set_switch("Television Artifacts", 0x40);
                  },
                  [] {}, // the switch is seen at the end of a frame, and shows in the next
                  [] {
                      // The lone half shows the background's hue moved on by 7 with playfield 1's luminance.
                      EXPECT_THAT((std::array{screen_pixel(32, 40), screen_pixel(33, 40), screen_pixel(34, 40)}),
                                  ElementsAre(color(0x00), color(0x00), color(0x7A)));
                  }});
}

TEST_F(Atari8BitProbe, LaysPlayersAndMissilesOverThePlayfieldByPriorityAndNotesTheirCollisions) {
    // Player 0 at position 100 and player 1 at 104 overlap on clocks 104-107 (x 144-151) over playfield 0; missile 0
    // is at 80 (x 96-99).
    const auto set_up = [](u8 prior) {
        return [prior] {
            show_band(0x0E, 0x55);
            poke(COLPF0, 0x1A);
            poke(COLPF3, 0x36);
            poke(COLPM0, 0x0E);
            poke(COLPM1, 0x86);
            poke(HPOSP0, 100);
            poke(HPOSP1, 104);
            poke(GRAFP0, 0xFF);
            poke(GRAFP1, 0xFF);
            poke(HPOSM0, 80);
            poke(GRAFM, 0x03);
            poke(PRIOR, prior);
            poke(HITCLR, 0);
        };
    };
    const struct {
        u8 prior;
        u8 alone, overlap, below, missile; // colours at x 140 and 148 in the band, x 148 far below it, x 97 in the band
    } cases[] = {
        {0x01, 0x0E, 0x0E, 0x0E, 0x0E}, // players over the playfield, player 0 over player 1, missile in its colour
        {0x04, 0x1A, 0x1A, 0x0E, 0x1A}, // the playfield over all of them
        {0x11, 0x0E, 0x0E, 0x0E, 0x36}, // the missiles make a fifth player in playfield 3's colour
        {0x21, 0x0E, 0xFF, 0xFF, 0x0E}, // players 0 and 1 mix where they overlap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prior);
        play("a800", {set_up(c.prior), [&] {
                          EXPECT_THAT((std::array{screen_pixel(140, 40), screen_pixel(148, 40), screen_pixel(148, 200),
                                                  screen_pixel(97, 40)}),
                                      ElementsAre(color(c.alone), color(c.overlap), color(c.below), color(c.missile)));
                          EXPECT_EQ(peek(P0PF), 0x01);
                          EXPECT_EQ(peek(P0PL), 0x02);
                          EXPECT_EQ(peek(P1PL), 0x01);
                          EXPECT_EQ(peek(M0PL), 0x00);
                          poke(HITCLR, 0);
                          EXPECT_EQ(peek(P0PF), 0x00);
                      }});
    }
}

TEST_F(Atari8BitProbe, FetchesThePlayersAndMissilesOfEachLineFromTheirArea) {
    constexpr Offset PMBASE = 0xD407;
    play("a800", {[] {
                      // A line each, from 0x3000: the missiles' bytes at 0x3300, player 0's at 0x3400. Both show on
                      // lines 40-47 only: player 0 on clocks 100-107, missile 0 on 80-81.
                      show_band(0x0E, 0x00);
                      poke(0x3300 + 40, Bytes(8, 0x03));
                      poke(0x3400 + 40, Bytes(8, 0xFF));
                      poke(PMBASE, 0x30);
                      poke(COLPM0, 0x0E);
                      poke(HPOSP0, 100);
                      poke(HPOSM0, 80);
                      poke(DMACTL, 0x3E);
                  },
                  [] {
                      // Line 42 shows in row 44, line 58 in row 60.
                      EXPECT_THAT((std::array{screen_pixel(140, 44), screen_pixel(97, 44), screen_pixel(140, 60),
                                              screen_pixel(97, 60)}),
                                  ElementsAre(color(0x0E), color(0x0E), color(0x00), color(0x00)));
                  }});
}

TEST_F(Atari8BitProbe, LetsAnObjectThatReachesClock32CollideThereWhereverItsSizeTakesIt) {
    constexpr Offset SIZEP0 = 0xD008, SIZEM = 0xD00C, M0PF = 0xD000;
    // A wide playfield 0 from clock 32, where GTIA's clocks begin; each object's last bit is its only one set. The
    // size comes after the position, so that a change of size alone must bring an object on or off.
    const struct {
        bool missile;
        u8 position, size;
        u8 hits; // of playfield 0
    } cases[] = {
        {false, 25, 0, 0x01},                      // the last bit on clock 32
        {false, 24, 0, 0x00},                      // on clock 31
        {false, 17, 3, 0x01},                      // four clocks a bit: the last on clocks 45-48
        {false, 16, 1, 0x00},                      // two clocks a bit: the last on clocks 30-31
        {true, 31, 0, 0x01},                       // a missile's second bit on clock 32
        {true, 30, 0, 0x00},  {true, 30, 1, 0x01}, // on clocks 32-33
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.missile << " " << int(c.position) << " " << int(c.size));
        play("a800", {[&] {
                          show_band(0x0E, 0x55);
                          poke(DMACTL, 0x23);
                          poke(c.missile ? HPOSM0 : HPOSP0, c.position);
                          poke(c.missile ? GRAFM : GRAFP0, 0x01);
                          poke(c.missile ? SIZEM : SIZEP0, c.size);
                          poke(HITCLR, 0);
                      },
                      [&] { EXPECT_EQ(peek(c.missile ? M0PF : P0PF), c.hits); }});
    }
}

TEST_F(Atari8BitProbe, MixesMulticolouredPlayersOverHighResolutionGraphicsToo) {
    play("a800", {[] {
                      show_band(0x0F, 0x00);
                      poke(COLPM0, 0x0E);
                      poke(COLPM1, 0x86);
                      poke(HPOSP0, 100);
                      poke(HPOSP1, 104);
                      poke(GRAFP0, 0xFF);
                      poke(GRAFP1, 0xFF);
                      poke(PRIOR, 0x21);
                  },
                  [] {
                      EXPECT_THAT((std::array{screen_pixel(140, 40), screen_pixel(148, 40)}),
                                  ElementsAre(color(0x0E), color(0xFF)));
                  }});
}

TEST_F(Atari8BitProbe, ShowsWhatLiesBehindTheCartridgeWindowOfEachModel) {
    play("a400", {[] {
             poke(0xA000, 0x55);
             poke(0x3FFF, 0x66);
             EXPECT_THAT((std::array{peek(0xA000), peek(0x3FFF)}), ElementsAre(0x00, 0x66));
         }});
    play("a800", {[] {
             poke(0xA000, 0x55);
             poke(0x8000, 0x44);
             EXPECT_THAT((std::array{peek(0xA000), peek(0x8000)}), ElementsAre(0x55, 0x44));
         }});
}

TEST_F(Atari8BitProbe, TellsTheTelevisionStandard) {
    constexpr Offset PAL = 0xD014;
    const struct {
        const char* system;
        u8 pal;
    } cases[] = {{"a800", 0xFF}, {"a800pal", 0xF1}, {"a400pal", 0xF1}, {"a800xl", 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        play(c.system, {[&] { EXPECT_EQ(peek(PAL), c.pal); }});
    }
}

Bytes filled(std::initializer_list<std::pair<u32, u8>> blocks) {
    Bytes image;
    for (const auto& [size, value] : blocks) image.insert(image.end(), size, value);
    return image;
}

TEST_F(Atari8BitProbe, MapsCartridgesAtTheirWindows) {
    write_file("left8.rom", filled({{8_KiB, 0x11}}));
    play("a800", {[] {
             poke(0xA000, 0x55);
             EXPECT_THAT((std::array{peek(0xA000), peek(0xBFFF), peek(0x8000)}), ElementsAre(0x11, 0x11, 0x00));
         }},
         {"-cart", "./left8.rom"});
    write_file("left16.rom", filled({{8_KiB, 0x11}, {8_KiB, 0x22}}));
    write_file("right.rom", filled({{8_KiB, 0x33}}));
    play("a800", {[] {
             EXPECT_THAT((std::array{peek(0x8000), peek(0xA000)}), ElementsAre(0x11, 0x22));
         }},
         {"-cart", "./left16.rom"});
    play("a800", {[] {
             EXPECT_THAT((std::array{peek(0x8000), peek(0xA000)}), ElementsAre(0x33, 0x11));
         }},
         {"-cart", "./left8.rom", "-cart", "./right.rom"});
    play("a400", {[] {
             EXPECT_THAT((std::array{peek(0x8000), peek(0xA000)}), ElementsAre(0x11, 0x22));
         }},
         {"-cart", "./left16.rom"});
}

TEST_F(Atari8BitProbe, SwitchesThe800XLsMemoryThroughPortB) {
    constexpr Offset PORTB = 0xD301, PBCTL = 0xD303;
    play("a800xl", {[] {
             // From the reset the port's pins are high: the system ROM in, BASIC and the self-test out.
             poke(0xA000, 0x0A);
             poke(0x5000, 0x05);
             EXPECT_THAT((std::array{peek(0xC000), peek(0xA000), peek(0x5000)}), ElementsAre(0xC0, 0x0A, 0x05));
             poke(PBCTL, 0x04);
             poke(PORTB, 0x7D); // BASIC and the self-test in
             poke(PBCTL, 0x00);
             poke(PORTB, 0xFF); // all outputs
             EXPECT_THAT((std::array{peek(0xC000), peek(0xA000), peek(0x5000)}), ElementsAre(0xC0, 0xBA, 0x50));
             poke(PBCTL, 0x04);
             poke(PORTB, 0xFF);
             EXPECT_THAT((std::array{peek(0xA000), peek(0x5000)}), ElementsAre(0x0A, 0x05));
         }});
}

TEST_F(Atari8BitProbe, Mirrors5200CartridgesThroughTheirWindow) {
    const struct {
        Bytes image;
        std::array<int, 5> shown; // at 0x4000, 0x6000, 0x8000, 0xA000 and 0xB000
    } cases[] = {
        {filled({{4_KiB, 1}}), {1, 1, 1, 1, 1}},
        {filled({{4_KiB, 1}, {4_KiB, 2}}), {1, 1, 1, 1, 2}},
        {filled({{8_KiB, 1}, {8_KiB, 3}}), {1, 3, 1, 3, 3}},
        {filled({{8_KiB, 1}, {8_KiB, 3}, {8_KiB, 5}, {8_KiB, 7}}), {1, 3, 5, 7, 7}},
    };
    for (const auto& c : cases) {
        write_file("game.a52", c.image);
        play("a5200", {[&] {
                 EXPECT_THAT((std::array{peek(0x4000), peek(0x6000), peek(0x8000), peek(0xA000), peek(0xB000)}),
                             ElementsAreArray(c.shown));
             }},
             {"-cart", "./game.a52"});
    }
    // A 16 KB board known to decode A13 in place of A14 shows each half twice in a row.
    const Bytes image = filled({{8_KiB, 1}, {8_KiB, 3}});
    write_file("game.a52", image);
    write_file("crc/a5200.crc", strprintf("[a5200]\n%08lx=Game|Maker|1982|OK|A13MIRRORING\n",
                                          crc32(0, image.data(), uInt(image.size()))));
    play("a5200", {[] {
             EXPECT_THAT((std::array{peek(0x4000), peek(0x6000), peek(0x8000), peek(0xA000)}), ElementsAre(1, 1, 3, 3));
         }},
         {"-cart", "./game.a52", "-crc", "crc"});
}

TEST(Atari8Bit, RefusesCartridgesThatTheSlotsCannotHold) {
    const ScratchFolder folder;
    install_firmware("a800", idle_firmware());
    install_firmware("a5200", idle_firmware());
    write_file("left.rom", Bytes(8_KiB));
    const struct {
        std::vector<std::string> arguments;
        Bytes image;
        const char* message;
    } cases[] = {
        {{"a800", "-cart", "./game.rom"}, {}, "empty"},
        {{"a800", "-cart", "./game.rom"}, Bytes(12_KiB), "8 or 16 KB"},
        {{"a800", "-cart", "./left.rom", "-cart", "./game.rom"}, Bytes(16_KiB), "at most 8 KB"},
        {{"a5200", "-cart", "./game.rom"}, {}, "empty"},
        {{"a5200", "-cart", "./game.rom"},
         Bytes(40_KiB),
         "too large (40960 bytes, where this device takes at most 32768)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        write_file("game.rom", c.image);
        const RunResult run = run_program({.arguments = c.arguments, .frames = 2, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(c.message));
    }
}

// ---- The keyboard, console keys, triggers and keypads, as POKEY and GTIA show them.

TEST(Atari8Bit, HandsTheKeysToPokeyAndTheConsoleKeysAndTriggersToGtia) {
    const ScratchFolder folder;
    install_firmware("a800", idle_firmware());
    install_firmware("a5200", idle_firmware());
    constexpr Offset KBCODE = 0xD209, TRIG0 = 0xD010, CONSOL = 0xD01F;
    const struct {
        const char* system;
        std::vector<KeyPress> presses;
        Offset address;
        u8 expected;
    } cases[] = {
        {"a800", {{2, KEYCODE_A, 20}}, KBCODE, 0x3F},
        {"a800", {{2, KEYCODE_LSHIFT, 20}, {2, KEYCODE_6, 20}}, KBCODE, 0x47},
        {"a800", {{2, KEYCODE_LCONTROL, 20}, {2, KEYCODE_A, 20}}, KBCODE, 0xBF},
        {"a800", {{2, KEYCODE_INSERT, 20}}, KBCODE, 0x77},
        {"a800", {}, KBCODE, 0x09},
        {"a800", {{2, KEYCODE_F1, 20}}, CONSOL, 0x06},
        {"a800", {{2, KEYCODE_F3, 20}}, CONSOL, 0x03},
        {"a800", {}, TRIG0, 0x01},
        {"a800", {{2, KEYCODE_LCONTROL, 20}}, TRIG0, 0x00},
        {"a5200", {{2, KEYCODE_1_PAD, 20}}, 0xE809, 0x3F},
        {"a5200", {{2, KEYCODE_0_PAD, 20}}, 0xE809, 0x25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system << " " << std::hex << c.address << " " << int(c.expected));
        const RunResult run =
            run_program({.arguments = {c.system}, .frames = 10, .presses = c.presses, .peeks = {{0, c.address, 1}}});
        EXPECT_THAT(run.memory[0], ElementsAre(c.expected));
    }
}

TEST_F(Atari8BitProbe, ReadsThePaddlesAndTheAnalogSticksThroughPokey) {
    // A scan that POTGO starts counts each of the eight pots up to its position: the paddles and the sticks rest in
    // the middle of their range.
    const struct {
        const char* system;
        Offset pokey;
        int middle;
    } cases[] = {{"a800", 0xD200, 116}, {"a5200", 0xE800, 114}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        play(c.system, {[&] { poke(c.pokey + 0x0B, 0); },
                        [&] {
                            std::vector<int> pots;
                            for (Offset pot = 0; pot < 8; ++pot) pots.push_back(peek(c.pokey + pot));
                            EXPECT_THAT(pots, Each(c.middle));
                        }});
    }
}

// ---- The disk drives, spoken to through POKEY's serial port and the PIA's command line.

constexpr Offset SERIAL = 0xD20D, PBCTL = 0xD303;
constexpr u8 LINE_LOW = 0x34, LINE_HIGH = 0x3C;

u8 bus_checksum(std::span<const u8> bytes) {
    u32 sum = 0;
    for (const u8 byte : bytes) {
        sum += byte;
        sum = (sum & 0xFF) + (sum >> 8);
    }
    return u8(sum);
}

/// A command frame, and as many bytes of the answer as are asked for.
Bytes command(u8 device, char verb, u16 sector, int answer_length) {
    Bytes frame = {device, u8(verb), low_byte(sector), high_byte(sector)};
    frame.push_back(bus_checksum(frame));
    poke(PBCTL, LINE_HIGH);
    poke(PBCTL, LINE_LOW);
    for (const u8 byte : frame) poke(SERIAL, byte);
    poke(PBCTL, LINE_HIGH);
    Bytes answer;
    for (int i = 0; i < answer_length; ++i) answer.push_back(u8(peek(SERIAL)));
    return answer;
}

/// A data frame, sent while the command line is high, and the two bytes of its answer.
Bytes data_frame(const Bytes& data) {
    for (const u8 byte : data) poke(SERIAL, byte);
    poke(SERIAL, bus_checksum(data));
    return {u8(peek(SERIAL)), u8(peek(SERIAL))};
}

/// A single-density ATR of 720 sectors, each filled with its number.
Bytes atr_image() {
    Bytes image(16 + 720 * 128);
    copy_bytes(image, Bytes{0x96, 0x02, 0x80, 0x16, 0x80});
    for (int sector = 1; sector <= 720; ++sector) std::fill_n(image.begin() + 16 + (sector - 1) * 128, 128, u8(sector));
    return image;
}

/// Sector `sector` of a single-density ATR, as the format lays it out.
Bytes atr_sector(const Bytes& image, int sector) {
    const auto start = image.begin() + 16 + (sector - 1) * 128;
    return Bytes(start, start + 128);
}

/// 'A', 'C', the data and its checksum.
Bytes data_answer(const Bytes& data) {
    Bytes answer = {'A', 'C'};
    answer.insert(answer.end(), data.begin(), data.end());
    answer.push_back(bus_checksum(data));
    return answer;
}

TEST_F(Atari8BitProbe, ReadsAndWritesSectorsOfAnAtrImageThroughTheSerialBus) {
    const Bytes original = atr_image();
    write_file("disk.atr", original);
    const Bytes written(128, 0xA5);
    play("a800", {[&] {
             EXPECT_THAT(command(0x31, 'S', 0, 7), ElementsAre('A', 'C', 0x04, 0xFF, 0xE0, 0x00, 0xE4));
             EXPECT_EQ(command(0x31, 'R', 300, 131), data_answer(Bytes(128, 44)));
             EXPECT_THAT(command(0x31, 'W', 7, 1), ElementsAre('A'));
             EXPECT_THAT(data_frame(written), ElementsAre('A', 'C'));
             EXPECT_EQ(command(0x31, 'R', 7, 131), data_answer(written));
             // Outside the disk, to no drive, and with a wrong checksum.
             EXPECT_THAT(command(0x31, 'R', 0, 1), ElementsAre('E'));
             EXPECT_THAT(command(0x31, 'R', 721, 1), ElementsAre('E'));
             EXPECT_THAT(command(0x35, 'S', 0, 1), ElementsAre(0));
             poke(PBCTL, LINE_LOW);
             for (const u8 byte : Bytes{0x31, 'S', 0, 0, 0}) poke(SERIAL, byte);
             poke(PBCTL, LINE_HIGH);
             EXPECT_EQ(peek(SERIAL), 'E');
             EXPECT_THAT(command(0x31, 'X', 0, 1), ElementsAre('N'));
         }},
         {"-flop", "./disk.atr"});
    // Once the run has ended, sector 7 holds the data and nothing else has changed.
    const Bytes after = read_file("disk.atr");
    ASSERT_EQ(after.size(), original.size());
    EXPECT_EQ(atr_sector(after, 7), written);
    Bytes expected = original;
    std::fill_n(expected.begin() + 16 + 6 * 128, 128, 0xA5);
    EXPECT_TRUE(after == expected);
}

TEST_F(Atari8BitProbe, ReportsAnImageThatCannotBeWrittenAsProtected) {
    const Bytes original(92'160, 0x11);
    write_file("disk.xfd", original);
    ASSERT_EQ(shell("zip -q disk.zip disk.xfd").exit_code, 0);
    play("a800", {[] {
             EXPECT_THAT(command(0x31, 'S', 0, 7), ElementsAre('A', 'C', 0x00, 0xFF, 0xE0, 0x00, 0xE0));
             EXPECT_THAT(command(0x31, 'W', 7, 1), ElementsAre('A'));
             EXPECT_THAT(data_frame(Bytes(128, 0xA5)), ElementsAre('A', 'E'));
             EXPECT_EQ(command(0x31, 'R', 7, 131), data_answer(Bytes(128, 0x11)));
         }},
         {"-flop", "./disk.zip"});
    EXPECT_TRUE(read_file("disk.xfd") == original);
}

TEST_F(Atari8BitProbe, KnowsTheGeometryOfEachImageFormat) {
    // A double-density ATR: sectors 1-3 of 128 bytes, then sectors of 256.
    Bytes double_density(16 + 3 * 128 + 717 * 256, 0x22);
    copy_bytes(double_density, Bytes{0x96, 0x02, 0x20, 0x2C, 0x00});
    std::fill_n(double_density.begin() + 16 + 3 * 128, 256, 0x44);
    write_file("double.atr", double_density);
    // A DSK of 40 tracks of 18 sectors of 256 bytes, one side.
    Bytes dsk(80 + 40 * 18 * 256, 0x33);
    dsk[1] = 40;
    dsk[4] = 18;
    dsk[5] = 0;
    dsk[7] = 0x01;
    dsk[8] = 0x00;
    write_file("disk.dsk", dsk);
    play("a800", {[] {
             EXPECT_THAT(command(0x31, 'S', 0, 3), ElementsAre('A', 'C', 0x24));
             EXPECT_EQ(command(0x31, 'R', 4, 259), data_answer(Bytes(256, 0x44)));
             EXPECT_EQ(command(0x31, 'R', 3, 131), data_answer(Bytes(128, 0x22)));
             EXPECT_THAT(command(0x31, 'R', 721, 1), ElementsAre('E'));
             EXPECT_EQ(command(0x32, 'R', 720, 259), data_answer(Bytes(256, 0x33)));
             EXPECT_THAT(command(0x32, 'R', 721, 1), ElementsAre('E'));
         }},
         {"-flop", "./double.atr", "-flop", "./disk.dsk"});
}

TEST_F(Atari8BitProbe, MakesABlankDiskForAnImageThatDoesNotExist) {
    // A plain dump is known by its size; a DSK file needs its header, and is read the same the next time.
    const std::pair<const char*, std::size_t> cases[] = {{"new.xfd", 184'320}, {"new.dsk", 80 + 184'320}};
    for (const auto& [name, size] : cases) {
        SCOPED_TRACE(name);
        for (int run = 0; run < 2; ++run) {
            play("a800", {[] {
                     EXPECT_THAT(command(0x31, 'S', 0, 3), ElementsAre('A', 'C', 0x04));
                     EXPECT_EQ(command(0x31, 'R', 1440, 131), data_answer(Bytes(128, 0)));
                     EXPECT_THAT(command(0x31, 'R', 1441, 1), ElementsAre('E'));
                 }},
                 {"-flop", std::string("./") + name});
            EXPECT_EQ(read_file(name).size(), size);
        }
    }
}

TEST(Atari8Bit, RefusesDiskImagesThatAreNotWhatTheySay) {
    const ScratchFolder folder;
    install_firmware("a800", idle_firmware());
    Bytes big_sectors(80 + 512 * 10, 0);
    big_sectors[1] = 10;
    big_sectors[4] = 1;
    big_sectors[7] = 0x02; // 512 bytes a sector
    Bytes lying(80 + 100 * 256, 0);
    lying[1] = 40;
    lying[4] = 18;
    lying[7] = 0x01;
    const struct {
        const char* name;
        Bytes image;
        const char* message;
    } cases[] = {
        {"empty.xfd", {}, "empty"},
        {"odd.xfd", Bytes(90'000), "no disk"},
        {"big.dsk", big_sectors, "neither 128 nor 256"},
        {"lying.dsk", lying, "shorter than its header"},
        {"cut.dsk", Bytes(40), "cut short"},
        {"huge.atr", Bytes(2'000'000), "too large (2000000 bytes, where this device takes at most 1474640)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.image);
        const RunResult run = run_program(
            {.arguments = {"a800", "-flop", std::string("./") + c.name}, .frames = 2, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(c.message));
        EXPECT_TRUE(read_file(c.name) == c.image);
    }
}

} // namespace
