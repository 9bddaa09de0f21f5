// The PC-8801 mkII SR with firmware of our own in the main computer and in the disk unit.
#include "core/machine.h"
#include "core/scheduler.h"
#include "input/port_list.h"
#include "support/gfx_elements.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0xFF0000, YELLOW = 0xFFFF00, CYAN = 0x00FFFF;
constexpr u8 SENT = 0x5A; ///< the main computer's byte, with which the disk unit fills its sectors
constexpr std::size_t HEADER = 0x2B0, SECTOR_HEADER = 16, SECTOR = 256;

/// A disk whose track 0 has sectors 1 and 2 of 256 bytes, filled with 0xE5.
Bytes d88_disk() {
    Bytes disk(HEADER);
    for (const u8 sector : {1, 2}) {
        const Bytes header = {0, 0, sector, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(SECTOR), SECTOR >> 8};
        disk.insert(disk.end(), header.begin(), header.end());
        disk.insert(disk.end(), SECTOR, 0xE5);
    }
    const u32 size = u32(disk.size());
    for (int i = 0; i < 4; ++i) disk[0x1C + i] = u8(size >> 8 * i);
    disk[0x20] = u8(HEADER);
    disk[0x21] = u8(HEADER >> 8);
    return disk;
}

class Pc8801 : public testing::Test {
protected:
    void SetUp() override {
        Bytes main = read_guest("pc8801_main");
        const Bytes disk = read_guest("pc8801_disk");
        if (main.empty() || disk.empty()) GTEST_SKIP() << skip_reason();
        main[0x6000] = 0x88; // N88-BASIC's upper 8 KiB
        write_file("bios/pc88srl/n88.rom", main);
        write_file("bios/pc88srl/n80.rom", Bytes(0x8000));
        for (const char* name : {"n88_0.rom", "n88_1.rom", "n88_2.rom", "n88_3.rom"})
            write_file(std::string("bios/pc88srl/") + name, Bytes(0x2000, name[4]));
        write_file("bios/pc88srl/disk.rom", disk);
        // Each character's top line shows its code's bits.
        Bytes kanji1(0x20000), kanji2(0x20000);
        for (int code = 0; code < 256; ++code) kanji1[0x1000 + 8 * std::size_t(code)] = u8(code);
        kanji1[2] = 0x4A;
        kanji1[3] = 0x4B;
        kanji2[3] = 0x4C;
        write_file("bios/pc88srl/kanji1.rom", kanji1);
        write_file("bios/pc88srl/kanji2.rom", kanji2);
        write_file("disk.d88", d88_disk());
    }

    static RunResult run(const char* system, int frames) {
        return run_program({.arguments = {system, "-flop", "./disk.d88", "-noautoframeskip", "-nothrottle"},
                            .frames = frames,
                            .peeks = {{0, 0x8400, 0x25}}});
    }

    /// What the firmware found, in the order of its probes.
    static void expect_probes(const Bytes& memory, u8 monitor) {
        EXPECT_THAT(Bytes(memory.begin(), memory.begin() + 0x0D),
                    ElementsAre('2', 0x88, 0x44, 0x3C, 0x77, 0x4B, 0x4A, 0x4C, 0xFA, monitor, 0xFF, 0x0F, 0xFF));
        // Bytes 0 and 1 of the sectors read back, byte 511, and the status of the write and of the read.
        EXPECT_THAT(Bytes(memory.begin() + 0x20, memory.end()),
                    ElementsAre(SENT, SENT + 1, u8(SENT + 511), 0x00, 0x00));
    }

    /// The disk keeps what the unit wrote, after the window was closed.
    static void expect_written_disk() {
        const Bytes disk = read_file("disk.d88");
        ASSERT_EQ(disk.size(), d88_disk().size());
        for (std::size_t i = 0; i < 2 * SECTOR; ++i) {
            const std::size_t at = HEADER + (i / SECTOR + 1) * SECTOR_HEADER + i;
            ASSERT_EQ(disk[at], u8(SENT + i)) << i;
        }
    }

    ScratchFolder folder;
};

TEST_F(Pc8801, LoresCountsItsInterruptsDrawsThroughTheAluAndWritesATrackThroughItsDiskUnit) {
    constexpr int frames = 120;
    const RunResult result = run("pc88srl", frames);
    ASSERT_EQ(result.memory.size(), 1u);
    const Bytes& memory = result.memory[0];
    expect_probes(memory, 0x02);
    // 60 frames a second and 600 clock ticks.
    const int blanks = memory[0x10] | memory[0x11] << 8, ticks = memory[0x12] | memory[0x13] << 8;
    EXPECT_NEAR(blanks, frames, 2);
    EXPECT_NEAR(ticks, frames * 10, 20);
    expect_written_disk();

    // Pixels twice as high as wide: the host shows each line twice.
    const Picture& picture = result.picture;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    EXPECT_EQ(picture.at(1, 0), picture.at(1, 1));
    const auto at = [&](int x, int y) { return picture.at(x, 2 * y); };
    // Code 0x41 in yellow over the red band of lines 0-1; the cyan nibbles of lines 10-19; row 1 shows the disk
    // unit's first byte, 0x5A, in white.
    EXPECT_THAT((std::array{at(0, 0), at(1, 0), at(7, 0), at(9, 0), at(0, 1), at(639, 1), at(0, 2)}),
                ElementsAre(RED, YELLOW, YELLOW, YELLOW, RED, RED, BLACK));
    EXPECT_THAT((std::array{at(3, 10), at(4, 10), at(639, 19), at(4, 20)}), ElementsAre(BLACK, CYAN, CYAN, BLACK));
    EXPECT_THAT((std::array{at(0, 8), at(1, 8), at(2, 8), at(3, 8), at(4, 8), at(5, 8)}),
                ElementsAre(BLACK, WHITE, BLACK, WHITE, WHITE, BLACK));

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(1.0).pitch(), 2400, 10);
}

TEST_F(Pc8801, HiresRunsAt50FramesAndDoublesTheLinesOfText) {
    constexpr int frames = 100;
    const RunResult result = run("pc88srh", frames);
    ASSERT_EQ(result.memory.size(), 1u);
    const Bytes& memory = result.memory[0];
    expect_probes(memory, 0x00);
    const int blanks = memory[0x10] | memory[0x11] << 8, ticks = memory[0x12] | memory[0x13] << 8;
    EXPECT_NEAR(blanks, frames, 2);
    EXPECT_NEAR(ticks, frames * 12, 24);
    expect_written_disk();

    const Picture& screen = result.picture;
    ASSERT_EQ(screen.height, 400);
    // Each plane line shows on every second screen line; each text line twice.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(0, 1), screen.at(0, 2), screen.at(0, 3), screen.at(1, 0),
                            screen.at(1, 1), screen.at(1, 2)}),
                ElementsAre(RED, BLACK, RED, BLACK, YELLOW, YELLOW, RED));
    EXPECT_THAT((std::array{screen.at(4, 20), screen.at(4, 21), screen.at(1, 16), screen.at(1, 17)}),
                ElementsAre(CYAN, BLACK, WHITE, WHITE));
}

/// An idle main computer, worked from outside between frames.
class Pc8801Ports : public Pc8801 {
protected:
    void SetUp() override {
        Pc8801::SetUp();
        if (IsSkipped()) return;
        Bytes idle(0x8000);
        idle[0] = 0x18; // jr to itself
        idle[1] = 0xFE;
        write_file("bios/pc88srl/n88.rom", idle);
    }

    static int plane(int number, Offset address) {
        port_out(0x32, {0x80});
        port_out(0x5C + Offset(number), {0});
        const int value = peek(address);
        port_out(0x5F, {0});
        return value;
    }
};

TEST_F(Pc8801Ports, TheAluComparesColoursAndWritesAllThreePlanesAtOnce) {
    probe({"pc88srl"}, {[] {
              port_out(0x32, {0xC0});
              port_out(0x35, {0x80}); // compare colour 0
              EXPECT_EQ(peek(0xC000), 0xFF);
              port_out(0x34, {0x02}); // plane 1 set, the others cleared
              poke(0xC000, 0x0F);
              EXPECT_EQ(peek(0xC000), 0xF0);
              port_out(0x35, {0x82});
              EXPECT_EQ(peek(0xF000), 0x00); // bank 6 is the planes' last 4 KiB
              EXPECT_EQ(peek(0xC000), 0x0F);

              port_out(0x34, {0x21}); // plane 0 set, plane 1 inverted, plane 2 cleared
              port_out(0x35, {0x80});
              poke(0xC001, 0xFF);
              poke(0xC001, 0x0F);
              EXPECT_EQ(plane(0, 0xC001), 0xFF);
              EXPECT_EQ(plane(1, 0xC001), 0xF0);
              EXPECT_EQ(plane(2, 0xC001), 0x00);

              port_out(0x32, {0xC0});
              port_out(0x34, {0x35}); // plane 0 kept, plane 1 inverted, plane 2 set
              poke(0xC001, 0x3C);
              EXPECT_EQ(plane(0, 0xC001), 0xFF);
              EXPECT_EQ(plane(1, 0xC001), 0xCC);
              EXPECT_EQ(plane(2, 0xC001), 0x3C);

              port_out(0x32, {0xC0});
              port_out(0x35, {0x80});
              (void)peek(0xC000);     // latches 0, 0x0F, 0
              port_out(0x35, {0xA0}); // plane 0 takes the latched plane 1
              poke(0xC002, 0x55);
              EXPECT_EQ(plane(0, 0xC002), 0x0F);
              EXPECT_EQ(plane(1, 0xC002), 0x00);

              port_out(0x32, {0x80});
              port_out(0x5D, {0});
              EXPECT_EQ(port_in(0x5C), 0xFA);
              EXPECT_EQ(peek(0xC000), 0x0F);
              port_out(0x5F, {0});
              EXPECT_EQ(port_in(0x5C), 0xF8);
              EXPECT_EQ(peek(0xC000), 0x00); // main RAM again
          }});
}

/// Changes a setting; it takes effect at the next reset.
void choose(std::string_view setting, u16 value) {
    for (InputPort& entry : input_ports())
        if (port_kind(entry.type) == CONFIG_NAME && entry.name == setting) entry.default_value = value;
}

TEST_F(Pc8801Ports, ExtensionBanksAnswerTheirPortValuesOverTheLowBanks) {
    probe({"pc88srl"},
          {[] { choose("Extension memory", 4); }, // one 128 KiB board of type N: four banks, by E3's low nibble
           [] { machine_reset(); },
           [] {
               EXPECT_EQ(peek(0x0000), 0x18); // the firmware
               port_out(0xE3, {0x21});
               port_out(0xE2, {0x11}); // bank 1, read and written
               poke(0x0000, 0xA1);
               poke(0x7FFF, 0xA2);
               EXPECT_EQ(peek(0x0000), 0xA1);
               EXPECT_EQ(port_in(0xE2), 0x00); // the enables, inverted
               EXPECT_EQ(port_in(0xE3), 0x01);
               port_out(0xE3, {0x00});
               EXPECT_NE(peek(0x0000), 0xA1);
               port_out(0xE3, {0xF1}); // the high nibble does not matter
               EXPECT_EQ(peek(0x7FFF), 0xA2);
               port_out(0xE2, {0x10}); // written only: read as well
               EXPECT_EQ(peek(0x0000), 0xA1);
               port_out(0xE2, {0x01}); // read only: writes are lost
               poke(0x0000, 0x33);
               EXPECT_EQ(peek(0x0000), 0xA1);
               port_out(0xE2, {0x00});
               EXPECT_EQ(peek(0x0000), 0x18);
           }});
}

TEST_F(Pc8801Ports, AnUnprogrammedCrtcShowsTwentyFiveRowsTheTextWrapsAtTheEndOfMemoryAndAnOffScreenCursorIsNowhere) {
    probe({"pc88srl"}, {[] {
                            choose("Basic mode", 0x03); // N88-BASIC V1 at the slow speed: the text is in main RAM
                            choose("Speed mode", 0x00);
                        },
                        [] { machine_reset(); },
                        [] {
                            port_out(0x51, {0x20}); // display on, without the reset's parameters
                            port_out(0x51, {0x81}); // the cursor on, one column past the right edge
                            port_out(0x50, {80, 0});
                            port_out(0x64, {0xC0, 0xFF}); // channel 2 from 0xFFC0: row 1 at 0x10038
                            port_out(0x68, {0x04});       // channel 2 on
                            poke(0x0038, {0xFF, 0xFF});   // row 1, columns 0 and 1: eight dots on the top line
                        },
                        [] {
                            // Rows of 8 lines (25 to the screen), each line shown twice.
                            EXPECT_EQ(pixel(0, 2 * 8), WHITE);
                            EXPECT_EQ(pixel(15, 2 * 8), WHITE);
                            EXPECT_EQ(pixel(0, 2 * 7), BLACK);
                            EXPECT_EQ(pixel(0, 2 * 10), BLACK);
                            // The cursor's underline would be the last line of row 1, column 0.
                            EXPECT_EQ(pixel(0, 2 * 15), BLACK);
                            poke(0x0039, 0x0F); // nothing else changes
                        },
                        [] {
                            EXPECT_EQ(pixel(0, 2 * 8), WHITE);
                            EXPECT_EQ(pixel(8, 2 * 8), BLACK);
                            EXPECT_EQ(pixel(12, 2 * 8), WHITE);
                        }});
}

TEST_F(Pc8801Ports, AnalogPaletteBytesSetGreenOrBlueAndRed) {
    probe({"pc88srl"}, {[] {
                            port_out(0x31, {0x18}); // colour graphics, all planes 0: pen 0
                            port_out(0x32, {0xA0}); // analog
                            port_out(0x54, {0x47});
                        },
                        [] {
                            EXPECT_EQ(pixel(0, 0), 0x00FF00u);
                            port_out(0x54, {0x3A});
                        },
                        [] {
                            EXPECT_EQ(pixel(0, 0), 0xFFFF49u);
                            // The background keeps its levels in pen 0's place: its green of 0 is pen 0's green
                            // once pen 0 is next written.
                            port_out(0x52, {0x40});
                            port_out(0x54, {0x3A});
                        },
                        [] { EXPECT_EQ(pixel(0, 0), 0xFF0049u); }});
}

TEST_F(Pc8801Ports, AResetKeepsThePalettesLevelsAndTheDisplayMode) {
    probe({"pc88srl"}, {[] {
                            port_out(0x31, {0x18}); // colour graphics, all planes 0: pen 0
                            port_out(0x32, {0xA0}); // analog
                            port_out(0x54, {0x47}); // pen 0's green
                        },
                        [] {
                            EXPECT_EQ(pixel(0, 0), 0x00FF00u);
                            machine_reset();
                        },
                        [] {
                            // The reset left the analog mode; the colour graphics and pen 0's green stay.
                            port_out(0x32, {0xA0});
                            port_out(0x54, {0x3A}); // blue and red
                        },
                        [] { EXPECT_EQ(pixel(0, 0), 0xFFFF49u); }});
}

TEST_F(Pc8801Ports, DecodesTheTextCharactersSlicesForTheGraphicsViewer) {
    probe({"pc88srl"}, {[] {
              // Slice 0 of character 0x41, whose top line is 0x41: plain, each half doubled in width, and each of the
              // three doubled in height.
              constexpr u32 slice = 0x41 * 4;
              const struct {
                  std::vector<u32> rows;
              } sets[] = {{{0x41, 0}},          {{0x30, 0}},          {{0x03, 0}},
                          {{0x41, 0x41, 0, 0}}, {{0x30, 0x30, 0, 0}}, {{0x03, 0x03, 0, 0}}};
              for (std::size_t n = 0; n < std::size(sets); ++n) {
                  SCOPED_TRACE(n);
                  ASSERT_NE(Machine->gfx_sets[n], nullptr);
                  const GfxSet& set = *Machine->gfx_sets[n];
                  EXPECT_EQ(set.element_count, 1024u);
                  EXPECT_EQ(set.color_code_count, 16u);
                  EXPECT_EQ(element_rows(set, slice), sets[n].rows);
                  EXPECT_THAT(element_rows(set, slice + 1), testing::Each(0u));
              }
              // A reversed colour swaps the pens of its plain colour.
              const GfxSet& plain = *Machine->gfx_sets[0];
              EXPECT_THAT((std::array{plain.colortable[2 * 2], plain.colortable[2 * 2 + 1], plain.colortable[2 * 10],
                                      plain.colortable[2 * 10 + 1]}),
                          ElementsAre(Machine->pens[0], Machine->pens[10], Machine->pens[10], Machine->pens[0]));
          }});
}

TEST_F(Pc8801Ports, TheCalendarShiftsOutTheTimeSecondsFirst) {
    probe({"pc88srl"}, {[] {
              const auto strobe = [](u8 bit) { port_out(0x40, {0x00, bit, 0x00}); };
              port_out(0x10, {0x03}); // load the time
              strobe(0x02);
              port_out(0x10, {0x01}); // shift, with 0s coming in
              strobe(0x02);
              std::array<u8, 5> bytes{};
              for (int bit = 0; bit < 40; ++bit) {
                  if (port_in(0x40) & 0x10) bytes[std::size_t(bit / 8)] |= u8(1 << bit % 8);
                  strobe(0x04);
              }
              EXPECT_LT(bytes[0], 0x60); // seconds, minutes and hours in BCD
              EXPECT_LT(bytes[1], 0x60);
              EXPECT_LT(bytes[2], 0x24);
              EXPECT_TRUE(bytes[3] >= 1 && bytes[3] <= 0x31);
              EXPECT_TRUE(bytes[4] >> 4 >= 1 && bytes[4] >> 4 <= 12 && (bytes[4] & 0x0F) <= 6);
              for (const u8 byte : bytes) EXPECT_LE(byte & 0x0F, 9);
              EXPECT_EQ(port_in(0x40) & 0x10, 0); // all shifted out
          }});
}

TEST_F(Pc8801, RefusesADiskWhoseHeaderDoesNotDescribeItAndLeavesItAlone) {
    const Bytes good = d88_disk();
    Bytes cut = good;
    cut.pop_back();
    Bytes lying_track = good;
    lying_track[0x24] = 0xFF; // track 1 beyond the end
    lying_track[0x25] = 0xFF;
    Bytes no_tracks = good;
    no_tracks[0x20] = no_tracks[0x21] = 0;
    const std::pair<Bytes, const char*> cases[] = {
        {Bytes{}, "header"},      {Bytes(good.begin(), good.begin() + 0x100), "header"},
        {cut, "the file has"},    {lying_track, "track 1 starts outside"},
        {no_tracks, "no tracks"},
    };
    for (const auto& [disk, message] : cases) {
        write_file("bad.d88", disk);
        const RunResult result =
            run_program({.arguments = {"pc88srl", "-flop", "./bad.d88", "-noautoframeskip", "-nothrottle"},
                         .frames = 2,
                         .capture_output = true});
        EXPECT_NE(result.exit_code, 0) << message;
        EXPECT_THAT(result.output + result.errors, testing::HasSubstr(message));
        EXPECT_EQ(read_file("bad.d88"), disk) << message;
    }
}

} // namespace
