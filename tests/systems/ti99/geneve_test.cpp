// The Geneve through the whole program: a boot ROM of our own maps pages, draws through the V9938 in native and in TI
// mode (the bottom half from the GROM emulation), plays a tone and stores the scan codes that INT8 brings; another
// writes a sector through each disk card.
#include "disk_cards.h"

#include "base/spans.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/ti99/geneve.h"
#include "systems/ti99/ti99.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;

enum Color : u32 { RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF, YELLOW = 0xFFFF00 };

class Geneve : public testing::Test {
protected:
    Geneve() {
        Bytes rom(16_KiB);
        copy_bytes(rom, read_guest("ti99_geneve"));
        write_file("bios/geneve/genbt100.bin", rom);
    }

    static bool have_guest() { return !read_guest("ti99_geneve").empty(); }

    /// The static RAM, where the program leaves its results, as it is at the end of the run.
    static std::function<void(int)> keep_static_ram(int last_frame, Bytes& kept) {
        return [last_frame, &kept](int frame) {
            if (frame == last_frame)
                kept = Bytes(memory_region(REGION_CPU1).subspan(ti99::GENEVE_SRAM, 0x200).begin(),
                             memory_region(REGION_CPU1).subspan(ti99::GENEVE_SRAM, 0x200).end());
        };
    }

    ScratchFolder folder;
};

TEST_F(Geneve, MapsPagesDrawsInBothModesAndPlaysATone) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    Bytes sram;
    const RunResult run = run_program({.arguments = {"geneve"}, .frames = 40, .on_frame = keep_static_ram(40, sram)});
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(sram.size(), 0x200u);

    // Pages 2 and 5 on one DRAM page; a mark made with page 5 elsewhere, seen once page 2 goes there too.
    EXPECT_THAT(slice(sram, 0, 6), ElementsAre(0x12, 0x34, 0x12, 0x34, 0xAB, 0xCD));
    EXPECT_THAT(slice(sram, 0x10, 8), ElementsAre(0xF0, 0xF1, 0x10, 0x36, 0x11, 0x10, 0xE8, 0x38));
    // The GROM address after 128 bytes read from where an address of 0 points: 1, one past it.
    EXPECT_THAT(slice(sram, 0x20, 2), ElementsAre(0x00, 0x81));
    // The program got to its loop, which counts.
    EXPECT_GT(sram[0x30] << 8 | sram[0x31], 0);

    // Graphic mode 4 with every pixel doubled; the picture lies at (14, 34). The top half came through the native
    // ports, the bottom through TI mode's from the GROM emulation, which also set the border.
    const auto at = [&](int x, int y) { return run.picture.at(14 + 2 * x, 34 + 2 * y); };
    EXPECT_THAT((std::array{at(0, 0), at(127, 0), at(0, 95), at(127, 95)}), testing::Each(RED));
    EXPECT_THAT((std::array{at(128, 0), at(255, 0), at(128, 95), at(255, 95)}), testing::Each(GREEN));
    EXPECT_THAT((std::array{at(0, 96), at(127, 96), at(0, 191), at(127, 191)}), testing::Each(BLUE));
    EXPECT_THAT((std::array{at(128, 96), at(255, 96), at(128, 191), at(255, 191)}), testing::Each(WHITE));
    EXPECT_THAT((std::array{at(-1, 0), at(0, -1), at(256, 100), at(100, 192)}), testing::Each(YELLOW));

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 3'579'545.0 / 32 / 254, 2);
}

TEST_F(Geneve, DeliversScanCodesThroughTheKeyboardInterrupt) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    Bytes sram;
    const RunResult run = run_program({
        .arguments = {"geneve"},
        .frames = 100,
        // A shifted keypad slash, then a key held long enough to repeat twice.
        .presses = {{20, KEYCODE_LSHIFT, 10}, {23, KEYCODE_SLASH_PAD, 3}, {40, KEYCODE_A, 40}},
        .on_frame = keep_static_ram(100, sram),
    });
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(sram.size(), 0x200u);
    // The keypad slash takes back the held shift while it is down.
    EXPECT_THAT(slice(sram, 0x100, 16), ElementsAre(0x2A, 0xE0, 0xAA, 0xE0, 0x35, 0xE0, 0x2A, 0xE0, 0xB5, 0xAA, 0x1E,
                                                    0x1E, 0x1E, 0x9E, 0x00, 0x00));
}

TEST_F(Geneve, RunsWithEveryCardInTheBoxAndNoImagesForThem) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    Bytes sram;
    std::array<int, 3> cards{};
    const RunResult run = run_program({
        .arguments = {"geneve"},
        .frames = 40,
        .on_frame =
            [&](int frame) {
                if (frame == 1) {
                    // The HFDC (the default), the IDE card and the RS232 card, from the next reset on.
                    for (InputPort& entry : input_ports()) {
                        const std::string_view name = entry.name ? entry.name : "";
                        if (port_kind(entry.type) == DIPSWITCH_NAME && (name == "IDE card" || name == "TI RS232 card"))
                            entry.default_value = entry.mask;
                    }
                    machine_reset();
                }
                if (frame == 2) cards = {ti99::ti99_state.fdc, ti99::ti99_state.has_ide, ti99::ti99_state.has_rs232};
                keep_static_ram(40, sram)(frame);
            },
    });
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_THAT(cards, ElementsAre(ti99::FDC_HFDC, 1, 1));
    ASSERT_EQ(sram.size(), 0x200u);
    EXPECT_THAT(slice(sram, 0, 6), ElementsAre(0x12, 0x34, 0x12, 0x34, 0xAB, 0xCD));
    EXPECT_GT(sram[0x30] << 8 | sram[0x31], 0);
}

// ---- The disk cards, under a boot ROM that writes a sector and reads it back through the box's window.

class GeneveDisks : public Geneve, public testing::WithParamInterface<DiskCard> {};

TEST_P(GeneveDisks, WriteASectorOfSideOneAtItsPlaceInTheImageAndReadItBack) {
    const Bytes rom = disk_boot_rom(16_KiB, "ti99_geneve_disk", GetParam());
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/geneve/genbt100.bin", rom);
    write_file("disk.dsk", double_sided_disk());
    Bytes sram;
    const RunResult run = run_program({
        .arguments = {"geneve", "-flop", "./disk.dsk"},
        .frames = 90,
        .on_frame =
            [&](int frame) {
                if (frame == 1) {
                    for (InputPort& entry : input_ports())
                        if (port_kind(entry.type) == DIPSWITCH_NAME && entry.name &&
                            std::string_view(entry.name) == "Floppy disk controller")
                            entry.default_value = GetParam().setting;
                    machine_reset();
                }
                keep_static_ram(90, sram)(frame);
            },
    });
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(sram.size(), 0x200u);
    // Both commands ended without an error, and the program got to its end.
    EXPECT_EQ(sram[0], 0);
    EXPECT_EQ(sram[2], 0);
    EXPECT_THAT(slice(sram, 4, 2), ElementsAre(0x60, 0x0D));
    EXPECT_THAT(slice(sram, 0x100, 4), ElementsAre(0x41, 0x42, 0x43, 0x44));
    EXPECT_THAT(slice(sram, 0x1FE, 2), ElementsAre(0x3F, 0x40));

    // Track 5 of side 1 is the 75th track of the file: side 1 runs backwards after side 0.
    const Bytes disk = read_file("disk.dsk");
    ASSERT_EQ(disk.size(), 2 * 40 * 9 * 256);
    const std::size_t at = 256 * (3 + 9 * (2 * 40 - 1 - 5));
    EXPECT_THAT(slice(disk, at, 3), ElementsAre(0x41, 0x42, 0x43));
    EXPECT_EQ(disk[at + 255], 0x40);
    EXPECT_EQ(std::count(disk.begin(), disk.end(), 0xE5), disk.size() - 256 - 10 + 1); // nothing else changed
}

INSTANTIATE_TEST_SUITE_P(Cards, GeneveDisks, testing::Values(DiskCard{0x10, 0xFFFF}, DiskCard{0x20, 0x0000}),
                         [](const auto& info) { return info.param.setting == 0x10 ? "TI" : "BwG"; });

/// Through the native ports, where the boot ROM leaves the devices.
void vdp_register(int number, int value) {
    poke(0xF102, u8(value));
    poke(0xF102, u8(0x80 | number));
}

TEST_F(Geneve, RaisesInt2AtTheV9938sFrameInterruptUntilItsStatusIsRead) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    const auto int2 = [] { return ~cpu_readport16(0) >> 2 & 1; }; // the TMS9901 reads an active input as 0
    probe({"geneve"},
          {[] {}, [] { vdp_register(1, 0x60); }, // the display on, with its frame interrupt
           [&] {
               EXPECT_EQ(int2(), 1);
               peek(0xF102); // status register 0
               EXPECT_EQ(int2(), 0);
           }},
          10);
}

TEST_F(Geneve, GivesTheV9938ItsMouseMovementsEachFrame) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    const auto mouse_x = [&] {
        vdp_register(15, 3);
        const int moved = peek(0xF102);
        vdp_register(15, 0);
        return s8(moved);
    };
    // Mouse mode on; then the host's mouse moves so that the counter goes to 5, and on to 250: 11 to the left.
    const auto mouse_mode = [&] { vdp_register(8, 0x8A); };
    probe({"geneve"},
          {[] {}, mouse_mode, [] { headless.mouse.x = 5; }, [&] { EXPECT_EQ(mouse_x(), 5); },
           [] { headless.mouse.x = 245; }, [&] { EXPECT_EQ(mouse_x(), -11); }},
          10);
}

TEST_F(Geneve, PagesTheCartridgeAreaOfTiModeAndGuardsItsRam) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    const auto dram_page = [](int page) {
        return memory_region(REGION_CPU1).subspan(ti99::GENEVE_DRAM + page * 8_KiB);
    };
    probe({"geneve"}, {[&] {
              dram_page(0x36)[0] = 0x36;
              dram_page(0x37)[0] = 0x37;
              // TI mode without the boot mapping: mode bits 5 and 6 clear, at CRU 0xF7A and 0xF7B.
              cpu_writeport16(0xF7A, 0);
              cpu_writeport16(0xF7B, 0);
              EXPECT_EQ(peek(0x6000), 0x36);
              poke(0x6002, 0);
              EXPECT_EQ(peek(0x6000), 0x37);
              EXPECT_EQ(dram_page(0x37)[2], 0) << "the write selects, and stores nothing";
              poke(0x6000, 0);
              EXPECT_EQ(peek(0x6000), 0x36);

              // Mode bit 7 makes it page 0x36's RAM, whatever the bank; bits 8 and 9 let its halves be written.
              poke(0x6002, 0);
              cpu_writeport16(0xF7C, 1);
              EXPECT_EQ(peek(0x6000), 0x36);
              poke(0x6001, 0xAA);
              poke(0x7000, 0xAA);
              cpu_writeport16(0xF7D, 1);
              poke(0x6001, 0x61);
              poke(0x7000, 0xBB);
              cpu_writeport16(0xF7E, 1);
              poke(0x7001, 0x71);
              EXPECT_THAT((std::array{dram_page(0x36)[1], dram_page(0x36)[0x1000], dram_page(0x36)[0x1001]}),
                          ElementsAre(0x61, 0x00, 0x71));
          }});
}

} // namespace
