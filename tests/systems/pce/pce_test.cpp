// The PC Engine through the whole program: a compiled program and a card of our own, and the video chips, the joypad
// and the loader worked from outside.
#include "base/spans.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/workload.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

constexpr Offset VDC = 0x1FE000, VCE = 0x1FE400, JOYPAD = 0x1FF000, BACKUP_RAM = 0x1EE000, WORK_RAM = 0x1F0000;
/// Where a window of 256 x 224 lies in the picture.
constexpr int LEFT = 180 - 128, TOP = 128 - 112;

/// Whether each of red, green and blue is well lit.
enum Color : u32 { BLACK = 0, BLUE = 0x000080, GREEN = 0x008000, RED = 0x800000, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

/// A card that idles with its interrupts off.
Bytes idle_card(u32 size = 8_KiB, u8 fill = 0) {
    Bytes card(size, fill);
    copy_bytes(card, Bytes{0x78, 0x80, 0xFE, 0x40}); // sei; bra $; rti
    const u32 vectors = 8_KiB - 10;
    copy_bytes(slice(card, vectors), Bytes{0x03, 0xE0, 0x03, 0xE0, 0x03, 0xE0, 0x03, 0xE0, 0x00, 0xE0});
    return card;
}

Bytes with_header(const Bytes& card) {
    Bytes file(512, 0xEE);
    file.insert(file.end(), card.begin(), card.end());
    return file;
}

void vdc_register(u8 number, u16 value) {
    poke(VDC, number);
    poke(VDC + 2, {low_byte(value), high_byte(value)});
}

int vram_word(u16 address) {
    vdc_register(1, address);
    poke(VDC, 2);
    return peek(VDC + 2) | peek(VDC + 3) << 8;
}

void set_color(u16 entry, u16 value) {
    poke(VCE + 2, {low_byte(entry), high_byte(entry), low_byte(value), high_byte(value)});
}

int color(u16 entry) {
    poke(VCE + 2, {low_byte(entry), high_byte(entry)});
    return peek(VCE + 4) | peek(VCE + 5) << 8;
}

class PcEngine : public testing::Test {
protected:
    RunResult play(const std::vector<std::function<void()>>& steps, const Bytes& card = idle_card()) {
        write_file("game.pce", card);
        return probe({"pce", "-cart", "./game.pce"}, steps);
    }

    ScratchFolder folder;
};

TEST_F(PcEngine, RunsACompiledProgram) {
    const Bytes card = read_guest("pce_workload");
    if (card.empty()) GTEST_SKIP() << skip_reason();
    write_file("workload.pce", card);
    const RunResult run = run_program(
        {.arguments = {"pce", "-cart", "./workload.pce"}, .frames = 60, .peeks = {{0, WORK_RAM + 0x1C00, 21}}});
    std::vector<u8> expected = expected_workload_result();
    expected.push_back(0xA5);
    EXPECT_EQ(run.memory[0], expected);
    const auto at = [&](int x, int y) { return color_of(run.picture.at(LEFT + x, TOP + y)); };
    EXPECT_THAT((std::array{at(0, 0), at(255, 0), at(0, 223), at(255, 223)}), Each(GREEN));
    EXPECT_THAT((std::array{at(-1, 0), at(256, 0), at(0, -1), at(0, 224)}), Each(BLACK));
}

TEST_F(PcEngine, ShowsACardWithOrWithoutItsHeaderAndKeepsItsBackupRam) {
    const Bytes card = read_guest("pce_card");
    if (card.empty()) GTEST_SKIP() << skip_reason();
    write_file("plain.pce", card);
    write_file("headed.pce", with_header(card));
    int run_count = 0;
    for (const char* name : {"./plain.pce", "./headed.pce"}) {
        SCOPED_TRACE(name);
        const RunResult run =
            run_program({.arguments = {"pce", "-cart", name}, .frames = 30, .peeks = {{0, BACKUP_RAM, 1}}});
        EXPECT_EQ(run.memory[0][0], ++run_count);
        const auto at = [&](int x, int y) { return color_of(run.picture.at(LEFT + x, TOP + y)); };
        // The tile: its left half white, its right half the first entry of its palette, which is the first palette's.
        EXPECT_THAT((std::array{at(128, 80), at(131, 87), at(132, 80), at(135, 87), at(127, 80), at(136, 87)}),
                    ElementsAre(WHITE, WHITE, BLUE, BLUE, BLUE, BLUE));
        // The sprite, flipped: its lit left half shows on the right.
        EXPECT_THAT((std::array{at(64, 40), at(71, 55), at(72, 40), at(79, 55), at(80, 40), at(72, 56)}),
                    ElementsAre(BLUE, BLUE, RED, RED, BLUE, BLUE));
        // The raster interrupt after line 100.
        EXPECT_THAT((std::array{at(0, 100), at(0, 101), at(255, 223)}), ElementsAre(BLUE, GREEN, GREEN));
    }
    EXPECT_EQ(read_file(".hoxel/nvram/pce.nv").size(), 8_KiB);
}

// ---- The video display controller.

TEST_F(PcEngine, WritesVideoRamByItsIncrement) {
    play({[] {
        vdc_register(0, 0x0100);
        vdc_register(2, 0x1111);
        vdc_register(2, 0x2222); // no increment until the control register's high byte is written
        EXPECT_EQ(vram_word(0x0100), 0x2222);
        EXPECT_EQ(vram_word(0x0101), 0);

        poke(VDC, 5);
        poke(VDC + 3, 0x08); // 32
        vdc_register(0, 0x7FFF);
        vdc_register(2, 0x3333);
        vdc_register(2, 0x4444);
        EXPECT_EQ(vram_word(0x7FFF), 0x3333);
        EXPECT_EQ(vram_word(0x001F), 0x4444);
        poke(VDC, 0);
        EXPECT_EQ(peek(VDC + 2), 0); // only the data register reads back
    }});
}

TEST_F(PcEngine, ReadingTheStatusClearsItsFlags) {
    play({[] {
              vdc_register(15, 0x0010); // a sprite-table copy at each vertical blank
          },
          [] {
              EXPECT_EQ(peek(VDC), 0x28);
              EXPECT_EQ(peek(VDC), 0);
          }});
}

TEST_F(PcEngine, ColourEncoderCopiesTheFirstEntryIntoEveryPalette) {
    play({[] {
        set_color(0, 0x0123);
        set_color(5, 0x01FF);
        EXPECT_THAT((std::array{color(0), color(5), color(16), color(496), color(17)}),
                    ElementsAre(0x0123, 0x01FF, 0x0123, 0x0123, 0));
        set_color(32, 0x0055);
        EXPECT_EQ(color(32), 0x0123);
        EXPECT_EQ(color(511), 0);
        // Reading the high byte moves on to the next entry.
        poke(VCE + 2, {5, 0});
        EXPECT_THAT((std::array{peek(VCE + 5), peek(VCE + 4)}), ElementsAre(0x01, 0x00));
    }});
}

TEST_F(PcEngine, TilesAndSpritesShowTheirPatternsAsLastWritten) {
    // Tile 0x100 at the map's corner, and sprite 0 at (100, 100) with the cell whose rows begin at 0x2000. Their
    // first rows take value 1, from their plane 0; then value 9, once their plane 3 is written too.
    const auto write_words = [](u16 address, const std::vector<u16>& words) {
        vdc_register(0, address);
        for (const u16 word : words) vdc_register(2, word);
    };
    const auto at = [](int x, int y) { return color_of(pixel(LEFT + x, TOP + y)); };
    play({[&] {
              vdc_register(5, 0x0000); // an increment of 1, and nothing shown until all is written
              write_words(0x0000, {0x0100});
              write_words(0x1000, {0x00FF});
              write_words(0x2000, {0xFFFF});
              write_words(0x7F00, {64 + 100, 32 + 100, 0x100, 0x0000});
              set_color(0, 0x0007);       // blue
              set_color(1, 0x0038);       // red
              set_color(9, 0x01C0);       // green
              set_color(256 + 1, 0x0038); // red
              set_color(256 + 9, 0x01C0); // green
              vdc_register(19, 0x7F00);
              vdc_register(15, 0x0010); // the sprite table copied at each vertical blank
              vdc_register(11, 0x001F);
              vdc_register(13, 224);
              vdc_register(5, 0x00C0);
          },
          [&] {
              EXPECT_THAT((std::array{at(0, 0), at(7, 0), at(0, 1), at(100, 100), at(115, 100), at(100, 101)}),
                          ElementsAre(RED, RED, BLUE, RED, RED, BLUE));
              write_words(0x1008, {0xFF00});
              write_words(0x2030, {0xFFFF});
          },
          [&] {
              EXPECT_THAT((std::array{at(0, 0), at(7, 0), at(0, 1), at(100, 100), at(115, 100), at(100, 101)}),
                          ElementsAre(GREEN, GREEN, BLUE, GREEN, GREEN, BLUE));
          }});
}

// ---- Joypad and the unconnected chips.

TEST_F(PcEngine, ReadsEitherHalfOfTheJoypad) {
    write_file("game.pce", idle_card());
    std::vector<int> reads;
    run_program({.arguments = {"pce", "-cart", "./game.pce"},
                 .frames = 8,
                 .presses = {{4, KEYCODE_LCONTROL, 10}, {4, KEYCODE_LEFT, 10}},
                 .on_frame = [&](int frame) {
                     if (frame != 2 && frame != 6) return;
                     const CpuScope scope(0);
                     for (const u8 select : {0, 1}) {
                         poke(JOYPAD, select);
                         reads.push_back(peek(JOYPAD));
                     }
                 }});
    EXPECT_THAT(reads, ElementsAre(0xFF, 0x0F, 0x7D, 0x07));
}

TEST_F(PcEngine, LeavesTheSoundTimerAndInterruptControlUnconnected) {
    play({[] {
        for (const Offset address : {0x1FE800, 0x1FE80F, 0x1FEC00, 0x1FF402, 0x1FF403}) {
            poke(address, 0x5A);
            EXPECT_EQ(peek(address), 0) << std::hex << address;
        }
    }});
}

// ---- Cards.

TEST_F(PcEngine, TakesOffACopiersHeaderByTheLength) {
    Bytes large = idle_card(256_KiB, 0x33);
    large.back() = 0x77;
    write_file("large.pce", with_header(large));
    Bytes small = idle_card(1_KiB + 512, 0x44);
    write_file("small.pce", small);
    const RunResult run = run_program(
        {.arguments = {"pce", "-cart", "./large.pce"}, .frames = 2, .peeks = {{0, 0, 4}, {0, 256_KiB - 1, 2}}});
    EXPECT_THAT(run.memory[0], ElementsAre(0x78, 0x80, 0xFE, 0x40));
    EXPECT_THAT(run.memory[1], ElementsAre(0x77, 0));
    const RunResult cut = run_program(
        {.arguments = {"pce", "-cart", "./small.pce"}, .frames = 2, .peeks = {{0, 0, 1}, {0, 1_KiB - 1, 2}}});
    EXPECT_THAT(cut.memory[0], ElementsAre(0x44)); // the first 512 bytes were taken for a header
    EXPECT_THAT(cut.memory[1], ElementsAre(0x44, 0));
}

TEST_F(PcEngine, RefusesWhatHoldsNoCard) {
    write_file("empty.pce", Bytes{});
    write_file("header.pce", Bytes(512, 0xEE));
    for (const char* name : {"./empty.pce", "./header.pce"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"pce", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    const RunResult bare = run_program({.arguments = {"pce"}, .capture_output = true});
    EXPECT_NE(bare.exit_code, 0);
}

TEST_F(PcEngine, LoadsOnlyTheCardsRangeOfAFileTooLong) {
    // As long as the region, the most of a file that is looked at, and as long as the largest cards, of which no more
    // than that is read: either length has a header, and the card's range ends before the file does.
    for (const std::size_t length : {std::size_t{0x200200}, std::size_t{2'621'440}}) {
        SCOPED_TRACE(length);
        Bytes huge(length, 0x11);
        copy_bytes(huge, Bytes(512, 0xEE));
        copy_bytes(slice(huge, 512 + 0x1EE000 - 1), Bytes{0x55, 0x66});
        write_file("huge.pce", huge);
        const RunResult run =
            run_program({.arguments = {"pce", "-cart", "./huge.pce"},
                         .frames = 1,
                         .peeks = {{0, 0, 1}, {0, 0x1EE000 - 1, 1}, {0, BACKUP_RAM, 1}, {0, WORK_RAM, 1}}});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_THAT(run.memory, ElementsAre(ElementsAre(0x11), ElementsAre(0x55), ElementsAre(0), ElementsAre(0)));
    }
}

TEST_F(PcEngine, ChangesTheCardInItsOneRegion) {
    write_file("second.pce", with_header(idle_card(8_KiB, 0x22)));
    Bytes huge(0x1EE000 + 1024, 0x11);
    huge[0x1EE000] = 0x77;
    write_file("huge.pce", huge);
    play({[] {
              poke(WORK_RAM, 0x99);
              poke(BACKUP_RAM, 0x98);
              EXPECT_EQ(peek(0x4000), 0xCC);
              EXPECT_TRUE(image_load(cartridge_slot(), "./huge.pce"));
              EXPECT_EQ(peek(0x4000), 0x11);
              EXPECT_THAT((std::array{peek(BACKUP_RAM), peek(WORK_RAM)}), ElementsAre(0x98, 0x99));
              EXPECT_TRUE(image_load(cartridge_slot(), "./second.pce"));
              poke(JOYPAD, 1);
          },
          [] {
              EXPECT_THAT((std::array{peek(0x0004), peek(0x1FFF), peek(0x2000), peek(0x4000)}),
                          ElementsAre(0x22, 0xE0, 0, 0));
              EXPECT_EQ(peek(BACKUP_RAM), 0x98);
              EXPECT_EQ(peek(JOYPAD), 0x0F); // the directions chosen before the reset
          }},
         idle_card(32_KiB, 0xCC));
}

} // namespace
