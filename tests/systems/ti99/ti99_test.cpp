// The TI-99/4A through the whole program: a console ROM of our own copies from the GROMs to the video chip, plays a
// tone, pages a cartridge, counts video interrupts through the TMS9901 and reads a key through it.
#include "disk_cards.h"

#include "base/spans.h"
#include "base/text.h"
#include "core/scheduler.h"
#include "files/chd.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "media/image.h"
#include "support/disk_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/ti99/console.h"
#include "systems/ti99/ti99.h"

#include <gmock/gmock.h>

#include <csignal>
#include <functional>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;

enum Color : u32 { BLACK = 0, BLUE = 0x000080, RED = 0x800000, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

/// Console GROM 0 holds the name table: rows of character 1 and of character 2 by turns.
Bytes console_groms() {
    Bytes groms(0x6000);
    for (std::size_t k = 0; k < 768; ++k) groms[k] = k / 32 % 2 ? 2 : 1;
    return groms;
}

/// The cartridge's GROM holds the two patterns: the left half of the cell lit, then the right half.
Bytes cartridge_grom() {
    Bytes grom(8, 0xF0);
    grom.resize(16, 0x0F);
    return grom;
}

class Ti99 : public testing::Test {
protected:
    Ti99() {
        Bytes rom(8_KiB);
        copy_bytes(rom, read_guest("ti99_firmware"));
        write_file("bios/ti99_4a/994arom.bin", rom);
        write_file("bios/ti99_4a/994agrom.bin", console_groms());
        write_file("gameg.bin", cartridge_grom());
        write_file("gamec.bin", Bytes{0x11, 0x11});
        write_file("gamed.bin", read_guest("ti99_cartridge"));
    }

    static bool have_guests() { return !read_guest("ti99_firmware").empty() && !read_guest("ti99_cartridge").empty(); }

    ScratchFolder folder;
};

TEST_F(Ti99, CopiesFromTheGromsPlaysATonePagesTheCartridgeAndReadsAKey) {
    if (!have_guests()) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program({
        .arguments = {"ti99_4a", "-cart", "./gameg.bin", "-cart", "./gamec.bin", "-cart", "./gamed.bin"},
        .frames = 60,
        .presses = {{40, KEYCODE_SPACE, 30}},
        .peeks = {{0, 0x8320, 8}, {0, 0x8380, 2}},
    });
    ASSERT_EQ(run.exit_code, 0);

    // The marks of the two pages, and of the code that ran in the second.
    EXPECT_THAT(run.memory[0], ElementsAre(0x11, 0x11, 0x22, 0x22, 0xF6, 0x87, 0x12, 0x34));
    // One video interrupt a frame, near enough.
    const int ticks = run.memory[1][0] << 8 | run.memory[1][1];
    EXPECT_NEAR(ticks, 60, 3);

    // Rows of characters 1 and 2 by turns, white on dark blue; the border dark red while the space bar is down. The
    // picture lies at (15, 9) of what the host shows.
    const auto at = [&](int x, int y) { return color_of(run.picture.at(15 + x, 9 + y)); };
    EXPECT_THAT((std::array{at(0, 0), at(3, 7), at(252, 184), at(4, 8), at(7, 15), at(255, 191)}),
                testing::Each(WHITE));
    EXPECT_THAT((std::array{at(4, 0), at(7, 7), at(0, 8), at(3, 15), at(248, 191)}), testing::Each(BLUE));
    EXPECT_THAT((std::array{at(-1, 0), at(0, -1), at(256, 0), at(0, 192)}), testing::Each(RED));

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 3'579'545.0 / 32 / 254, 2);
}

TEST_F(Ti99, RunsTheSameProgramThroughTheEvpcInTheTmsModes) {
    if (!have_guests()) GTEST_SKIP() << skip_reason();
    write_file("bios/ti99_4ev/994arom.bin", read_file("bios/ti99_4a/994arom.bin"));
    write_file("bios/ti99_4ev/994agr38.bin", read_file("bios/ti99_4a/994agrom.bin"));
    write_file("bios/ti99_4ev/evpcdsr.bin", Bytes(64_KiB));
    const RunResult run = run_program({
        .arguments = {"ti99_4ev", "-cart", "./gameg.bin", "-cart", "./gamec.bin", "-cart", "./gamed.bin"},
        .frames = 40,
        .peeks = {{0, 0x8320, 8}, {0, 0x8380, 2}},
    });
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.memory[0], ElementsAre(0x11, 0x11, 0x22, 0x22, 0, 0, 0x12, 0x34));
    EXPECT_NEAR(run.memory[1][0] << 8 | run.memory[1][1], 40, 3);

    // The V9938 doubles every pixel of the picture, which lies at (14, 34).
    const auto at = [&](int x, int y) { return color_of(run.picture.at(14 + 2 * x, 34 + 2 * y)); };
    EXPECT_THAT((std::array{at(0, 0), at(3, 7), at(4, 8), at(255, 191)}), testing::Each(WHITE));
    EXPECT_THAT((std::array{at(4, 0), at(0, 8), at(248, 191)}), testing::Each(BLUE));
    EXPECT_EQ(at(-1, 0), BLUE); // the border, with the space bar up
}

// ---- The disk cards, under a console ROM that writes a sector and reads it back.

/// Changes a configuration switch; it takes effect at the next reset.
void choose(std::string_view setting, u16 value) {
    for (InputPort& entry : input_ports())
        if (port_kind(entry.type) == DIPSWITCH_NAME && entry.name == setting) entry.default_value = value;
}

class Ti99Disks : public Ti99, public testing::WithParamInterface<DiskCard> {};

TEST_P(Ti99Disks, WriteASectorOfSideOneAtItsPlaceInTheImageAndReadItBack) {
    const Bytes rom = disk_boot_rom(8_KiB, "ti99_disk", GetParam());
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/ti99_4a/994arom.bin", rom);
    write_file("disk.dsk", double_sided_disk());
    const RunResult run = run_program({
        .arguments = {"ti99_4a", "-flop", "./disk.dsk"},
        .frames = 90,
        .peeks = {{0, 0x8320, 6}, {0, 0x2000, 4}, {0, 0x20FE, 2}},
        .on_frame =
            [](int frame) {
                if (frame != 1) return;
                choose("Floppy disk controller", GetParam().setting);
                machine_reset();
            },
    });
    ASSERT_EQ(run.exit_code, 0);
    // Both commands ended without an error, and the program got to its end.
    EXPECT_EQ(run.memory[0][0], 0);
    EXPECT_EQ(run.memory[0][2], 0);
    EXPECT_THAT(slice(run.memory[0], 4), ElementsAre(0x60, 0x0D));
    EXPECT_THAT(run.memory[1], ElementsAre(0x41, 0x42, 0x43, 0x44));
    EXPECT_THAT(run.memory[2], ElementsAre(0x3F, 0x40));

    // Track 5 of side 1 is the 75th track of the file: side 1 runs backwards after side 0.
    const Bytes disk = read_file("disk.dsk");
    ASSERT_EQ(disk.size(), 2 * 40 * 9 * 256);
    const std::size_t at = 256 * (3 + 9 * (2 * 40 - 1 - 5));
    EXPECT_THAT(slice(disk, at, 3), ElementsAre(0x41, 0x42, 0x43));
    EXPECT_EQ(disk[at + 255], 0x40);
    EXPECT_EQ(std::count(disk.begin(), disk.end(), 0xE5), disk.size() - 256 - 10 + 1); // nothing else changed
}

TEST_F(Ti99, RefusesADiskThatNoGeometryDescribes) {
    Bytes lying = double_sided_disk();
    lying.resize(lying.size() - 256); // the block counts one sector more than there is
    write_file("lying.dsk", lying);
    write_file("empty.dsk", Bytes{});
    for (const char* name : {"./lying.dsk", "./empty.dsk"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"ti99_4a", "-flop", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, testing::HasSubstr(std::string(name + 2)));
    }
    EXPECT_EQ(read_file("lying.dsk"), lying);
    EXPECT_TRUE(read_file("empty.dsk").empty());
}

TEST_F(Ti99, KeepsTheWrittenSectorThroughEachWayOfEndingTheRunOrChangingTheDisk) {
    Bytes rom(8_KiB);
    copy_bytes(rom, read_guest("ti99_disk"));
    if (rom[0] == 0) GTEST_SKIP() << skip_reason();
    rom[0x0FFE] = rom[0x0FFF] = 0xFF; // the TI card
    write_file("bios/ti99_4a/994arom.bin", rom);
    const Bytes clean = double_sided_disk();
    Bytes other = clean;
    other[0x100] = 0x99;
    Bytes written = clean;
    const std::size_t at = 256 * (3 + 9 * (2 * 40 - 1 - 5));
    for (u32 k = 0; k < 256; ++k) written[at + k] = u8(0x41 + k);
    struct Ending {
        const char* name;
        std::function<void()> event;
    };
    const Ending endings[] = {
        {"the run ends with the motor on", [] {}},
        {"the disk is taken out", [] { image_unload(floppy_slot(0)); }},
        {"another disk goes in", [] { EXPECT_TRUE(image_load(floppy_slot(0), "./other.dsk")); }},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }},
    };
    for (const auto& [name, event] : endings) {
        SCOPED_TRACE(name);
        write_file("disk.dsk", clean);
        write_file("other.dsk", other);
        int done_at = -1;
        Bytes seen;
        const RunResult run = run_program({
            .arguments = {"ti99_4a", "-flop", "./disk.dsk"},
            .frames = 90,
            .on_frame =
                [&, &event = event](int frame) {
                    if (frame == 1) {
                        choose("Floppy disk controller", 0x10);
                        poke(0x8324, {0, 0});
                        machine_reset();
                    }
                    if (frame > 1 && done_at < 0 && peek(0x8324) == 0x60 && peek(0x8325) == 0x0D) {
                        done_at = frame;
                        event();
                    }
                    if (done_at >= 0 && frame == done_at + 2) seen = read_file("disk.dsk");
                },
        });
        ASSERT_GE(done_at, 0);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(read_file("disk.dsk"), written);
        if (!seen.empty()) {
            EXPECT_EQ(seen, written) << "in the file while the run goes on";
        }
        EXPECT_EQ(read_file("other.dsk"), other);
    }
}

TEST_F(Ti99, RefusesACartridgeThatIsEmptyOrLargerThanItsArea) {
    const std::pair<const char*, std::size_t> files[] = {
        {"./emptyc.bin", 0}, {"./largec.bin", 8_KiB + 1}, {"./larged.bin", 8_KiB + 1}, {"./largeg.bin", 40'961}};
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        write_file(name, Bytes(size, 0x5A));
        const RunResult run =
            run_program({.arguments = {"ti99_4a", "-cart", name}, .frames = 2, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, testing::HasSubstr(std::string(name + 2)));
    }
    // At the size of its area a file is taken.
    write_file("fullg.bin", Bytes(40'960, 0x5A));
    EXPECT_EQ(run_program({.arguments = {"ti99_4a", "-cart", "./fullg.bin"}, .frames = 2}).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cards, Ti99Disks, testing::Values(DiskCard{0x10, 0xFF}, DiskCard{0x20, 0x00}));

// ---- The RS232 card, under a console ROM that sends a line through each of its ports.

class Ti99Rs232 : public Ti99 {
protected:
    Ti99Rs232() {
        Bytes rom(8_KiB);
        copy_bytes(rom, read_guest("ti99_rs232"));
        write_file("bios/ti99_4a/994arom.bin", rom);
    }
};

TEST_F(Ti99Rs232, SendsTextThroughTheSerialAndParallelPortsIntoTheirFiles) {
    if (read_guest("ti99_rs232").empty()) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program({
        .arguments = {"ti99_4a", "-serl", "./serial.txt", "-parl", "./printer.txt"},
        .frames = 10,
        .peeks = {{0, 0x8320, 2}},
    });
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.memory[0], ElementsAre(0x60, 0x0D));
    EXPECT_EQ(read_text_file("serial.txt"), "HELLO\r\n");
    EXPECT_EQ(read_text_file("printer.txt"), "PRINT\r\n");
}

TEST_F(Ti99Rs232, WaitsForASerialImageAndLeavesNothingForTheNextRun) {
    if (read_guest("ti99_rs232").empty()) GTEST_SKIP() << skip_reason();
    const RunResult waiting = run_program({.arguments = {"ti99_4a"}, .frames = 10, .peeks = {{0, 0x8320, 2}}});
    ASSERT_EQ(waiting.exit_code, 0);
    // Without a serial image the chip's CTS is off: the first character never leaves.
    EXPECT_THAT(waiting.memory[0], ElementsAre(0, 0));

    const RunResult next = run_program({.arguments = {"ti99_4a", "-serl", "./serial.txt"}, .frames = 10});
    ASSERT_EQ(next.exit_code, 0);
    EXPECT_EQ(read_text_file("serial.txt"), "HELLO\r\n");
}

// ---- The IDE card, under a console ROM that writes logical sector 5 and reads it back.

/// An empty writable disk of 16 cylinders, 2 heads and 4 sectors of 512 bytes.
void make_writable_disk(const std::string& path) {
    use_plain_disk_names();
    ASSERT_EQ(chd_create(path, 128 * 512, 4096, ChdCompression::NONE), ChdError::NONE);
    const ChdPtr disk = chd_open(path, true);
    ASSERT_TRUE(disk);
    const std::string geometry = strprintf(CHD_GEOMETRY_FORMAT, 16, 2, 4, 512) + '\0';
    ASSERT_EQ(chd_set_metadata(*disk, CHD_TAG_GEOMETRY, 0, as_bytes(geometry)), ChdError::NONE);
}

TEST_F(Ti99, WritesAndReadsASectorThroughTheIdeCard) {
    Bytes rom(8_KiB);
    copy_bytes(rom, read_guest("ti99_ide"));
    if (rom[0] == 0) GTEST_SKIP() << skip_reason();
    write_file("bios/ti99_4a/994arom.bin", rom);
    const std::string path = folder.path() + "/disk.hd";
    make_writable_disk(path);
    // The IDE card's disk is the fourth hard disk.
    const RunResult run = run_program({
        .arguments = {"ti99_4a"},
        .frames = 20,
        .peeks = {{0, 0x8320, 6}, {0, 0x2000, 4}, {0, 0x21FE, 2}},
        .on_frame =
            [&](int frame) {
                if (frame != 1) return;
                EXPECT_TRUE(image_load(harddisk_slot(3), path));
                machine_reset();
            },
    });
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_THAT(slice(run.memory[0], 4), ElementsAre(0x60, 0x0D));
    EXPECT_EQ(run.memory[0][1] & 0x01, 0) << "an error after writing";
    EXPECT_EQ(run.memory[0][3] & 0x01, 0) << "an error after reading";
    // The words read back as they were written, high byte first.
    EXPECT_THAT(run.memory[1], ElementsAre(0x42, 0x41, 0x44, 0x43));
    EXPECT_THAT(run.memory[2], ElementsAre(0x42, 0x3F)); // 0x4241 + 255 * 0x0202

    // On the disk each word is stored low byte first, at sector 5, and nothing else is written.
    Bytes expected(4096);
    for (u32 k = 0; k < 256; ++k) {
        const u16 word = u16(0x4241 + k * 0x0202);
        expected[5 * 512 + 2 * k] = u8(word);
        expected[5 * 512 + 2 * k + 1] = u8(word >> 8);
    }
    use_plain_disk_names();
    const ChdPtr disk = chd_open(path, false);
    ASSERT_TRUE(disk);
    Bytes hunk(4096);
    ASSERT_EQ(chd_read(*disk, 0, 1, hunk), 1u);
    EXPECT_EQ(hunk, expected);
}

// ---- The HFDC card, under a console ROM that writes a sector to a floppy disk and one to a hard disk.

/// An empty writable disk of 256-byte sectors: 20 cylinders, 2 heads, 16 sectors a track.
void make_hfdc_disk(const std::string& path) {
    use_plain_disk_names();
    ASSERT_EQ(chd_create(path, 20 * 2 * 16 * 256, 4096, ChdCompression::NONE), ChdError::NONE);
    const ChdPtr disk = chd_open(path, true);
    ASSERT_TRUE(disk);
    const std::string geometry = strprintf(CHD_GEOMETRY_FORMAT, 20, 2, 16, 256) + '\0';
    ASSERT_EQ(chd_set_metadata(*disk, CHD_TAG_GEOMETRY, 0, as_bytes(geometry)), ChdError::NONE);
}

TEST_F(Ti99, WritesSectorsThroughTheHfdcToAFloppyAndAHardDisk) {
    Bytes rom(8_KiB);
    copy_bytes(rom, read_guest("ti99_hfdc"));
    if (rom[0] == 0) GTEST_SKIP() << skip_reason();
    write_file("bios/ti99_4a/994arom.bin", rom);
    write_file("disk.dsk", Bytes(2 * 80 * 18 * 256, 0xE5)); // known by its size: 80 tracks of 18 sectors
    const std::string path = folder.path() + "/disk.hd";
    make_hfdc_disk(path);
    const RunResult run = run_program({
        .arguments = {"ti99_4a", "-flop", "./disk.dsk", "-hard", path},
        .frames = 10,
        .peeks = {{0, 0x8320, 8}, {0, 0x5400, 4}},
    });
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_THAT(slice(run.memory[0], 6), ElementsAre(0x60, 0x0D));
    for (const int status : {0, 2, 4}) EXPECT_EQ(run.memory[0][std::size_t(status)] & 0x18, 0) << status;
    EXPECT_THAT(run.memory[1], ElementsAre(0x42, 0x41, 0x44, 0x43)); // read back

    Bytes sector(256);
    for (u32 k = 0; k < 128; ++k) {
        const u16 word = u16(0x4241 + k * 0x0202);
        sector[2 * k] = u8(word >> 8);
        sector[2 * k + 1] = u8(word);
    }
    // Cylinder 5 of side 1 is the 155th track of the file.
    const Bytes floppy = read_file("disk.dsk");
    const std::size_t at = 256 * (3 + 18 * (2 * 80 - 1 - 5));
    EXPECT_EQ(Bytes(floppy.begin() + at, floppy.begin() + at + 256), sector);
    EXPECT_EQ(std::count(floppy.begin(), floppy.end(), 0xE5), floppy.size() - 256 + 1);

    // Block (2 x 2 + 1) x 16 + 3 of the hard disk.
    use_plain_disk_names();
    const ChdPtr disk = chd_open(path, false);
    ASSERT_TRUE(disk);
    Bytes hunk(4096);
    ASSERT_EQ(chd_read(*disk, 83 * 256 / 4096, 1, hunk), 1u);
    EXPECT_EQ(Bytes(hunk.begin() + 83 * 256 % 4096, hunk.begin() + 83 * 256 % 4096 + 256), sector);
}

// ---- Worked from outside, under a console ROM that only loops.

class Ti99Ports : public Ti99 {
protected:
    Ti99Ports() {
        Bytes rom(8_KiB);
        copy_bytes(rom, Bytes{0x83, 0x00, 0x01, 0x00});   // reset: workspace 0x8300, start 0x0100
        copy_bytes(slice(rom, 0x100), Bytes{0x10, 0xFF}); // jmp $
        write_file("bios/ti99_4a/994arom.bin", rom);
        Bytes groms(0x6000);
        for (std::size_t i = 0; i < groms.size(); ++i) groms[i] = u8(i >> 8 ^ i);
        write_file("bios/ti99_4a/994agrom.bin", groms);
    }
};

u8 grom_byte(Offset address) { return u8(address >> 8 ^ address); }

TEST_F(Ti99Ports, ReadsTheGromsThroughTheirPrefetchAndWrapsInsideEachGrom) {
    probe({"ti99_4a"}, {[] {
              poke(0x9C02, 0x20);
              poke(0x9C02, 0x10);
              // The address reads back one past the byte fetched, high byte first.
              EXPECT_THAT((std::array{peek(0x9802), peek(0x9802)}), ElementsAre(0x20, 0x11));
              EXPECT_EQ(peek(0x9800), grom_byte(0x2010));
              EXPECT_EQ(peek(0x9800), grom_byte(0x2011));
              // A data read in between starts the address over at its high byte.
              EXPECT_EQ(peek(0x9802), 0x20);
              EXPECT_EQ(peek(0x9800), grom_byte(0x2012));
              EXPECT_EQ(peek(0x9802), 0x20);
              EXPECT_EQ(peek(0x9802), 0x14);

              poke(0x9C02, 0x3F);
              poke(0x9C02, 0xFF);
              EXPECT_EQ(peek(0x9800), grom_byte(0x3FFF));
              EXPECT_EQ(peek(0x9800), grom_byte(0x2000)); // not 0x4000
              // Writing data only fetches the next byte.
              poke(0x9C00, 0x55);
              EXPECT_EQ(peek(0x9800), grom_byte(0x2002));
          }});
}

/// Each byte at the port's even address, where the chip takes the high byte of the bus.
void vdp_out(Offset port, std::initializer_list<u8> bytes) {
    for (const u8 byte : bytes) poke(port, byte);
}

TEST_F(Ti99Ports, ReachesTheVideoChipOnTheHighByte) {
    probe({"ti99_4a"}, {[] {
              vdp_out(0x8C02, {0x34, 0x52}); // write address 0x1234
              vdp_out(0x8C00, {0xA5, 0x5A});
              vdp_out(0x8C02, {0x34, 0x12}); // read address 0x1234, which fetches its first byte
              EXPECT_THAT((std::array{peek(0x8800), peek(0x8800)}), ElementsAre(0xA5, 0x5A));
              vdp_out(0x8C02, {0xF1, 0x87});     // register 7
              EXPECT_EQ(peek(0x8802) & 0x1F, 0); // the status: no fifth sprite
          }});
}

TEST_F(Ti99Ports, ShowsTheCartridgePageThatTheLastWriteChose) {
    write_file("page0.crom", Bytes{0xC0, 0xDE});
    write_file("PAGE1D.BIN", Bytes{0xD0, 0x0D});
    probe({"ti99_4a", "-cart", "./PAGE1D.BIN", "-cart", "./page0.crom"}, {[] {
              EXPECT_THAT((std::array{peek(0x6000), peek(0x6001)}), ElementsAre(0xC0, 0xDE));
              poke(0x6002, 0);
              EXPECT_THAT((std::array{peek(0x6000), peek(0x6001)}), ElementsAre(0xD0, 0x0D));
              poke(0x6004, 0);
              EXPECT_EQ(peek(0x6000), 0xC0);
              poke(0x7FFE, 0);
              EXPECT_EQ(peek(0x6000), 0xD0);
          }});
}

// ---- The RAM cards, the handsets and the cartridges' RAM, worked from outside.

void cru_write(u32 bit, bool value) { Bus16be::write_port<u16>(2 * bit, value); }
u8 cru_read(u32 group) { return u8(Bus16be::read_port<u16>(2 * group)); }

TEST_F(Ti99Ports, KeepsTheSerialChipsFlagsOverAReset) {
    // The first TMS9902 of the RS232 card: its bit 21 clears the data set's change, which bit 29 shows.
    constexpr u32 CLEAR_CHANGE = 0x9B5, STATUS_GROUP = 0x137;
    const auto changed = [] { return cru_read(STATUS_GROUP) >> 5 & 1; };
    probe({"ti99_4a", "-serl", "./serial.txt"}, {[&] {
                                                     // The serial image raised CTS and DSR at the start.
                                                     EXPECT_EQ(changed(), 1);
                                                     cru_write(CLEAR_CHANGE, false);
                                                     EXPECT_EQ(changed(), 0);
                                                 },
                                                 [] { machine_reset(); },
                                                 // The lines are still up: nothing has changed since.
                                                 [&] { EXPECT_EQ(changed(), 0); }});
}

TEST_F(Ti99Ports, KeepsTheParallelPortsLatchOverAReset) {
    constexpr u32 RS232_CARD = 0x980; // the card's bit 0, at CRU base 0x1300
    probe({"ti99_4a"}, {[] {
                            cru_write(RS232_CARD, true);
                            poke(0x5000, 0x41);
                            EXPECT_EQ(peek(0x5000), 0x41);
                        },
                        [] { machine_reset(); },
                        [] {
                            cru_write(RS232_CARD, true);
                            EXPECT_EQ(peek(0x5000), 0x41);
                        }});
}

void poke_word(Offset address, u16 value) { Bus16be::write<u16>(address, value); }
u16 peek_word(Offset address) { return Bus16be::read<u16>(address); }
u16 xram_word(u32 index) { return u16(ti99::xram()[2 * index] | ti99::xram()[2 * index + 1] << 8); }

TEST_F(Ti99Ports, KeepsThe32KiBCardsTwoAreasContiguous) {
    probe({"ti99_4a"}, {[] {
              poke_word(0x3FFE, 0x1234);
              poke_word(0xA000, 0x5678);
              EXPECT_EQ(xram_word(0x0FFF), 0x1234);
              EXPECT_EQ(xram_word(0x1000), 0x5678);
              poke(0xA001, 0x9A); // a byte leaves the other half of the word
              EXPECT_EQ(peek_word(0xA000), 0x569A);
          }});
}

TEST_F(Ti99Ports, MapsSuperAmsPagesThroughItsRegisters) {
    probe({"ti99_4a"}, {[] { choose("RAM extension", ti99::RAM_SAMS); }, [] { machine_reset(); },
                        [] {
                            cru_write(0xF00, true); // the card's registers in the window
                            poke(0x4014, 0x23);     // register 10, for 0xA000-0xAFFF
                            EXPECT_EQ(peek_word(0x4014), 0x2323);
                            poke_word(0xA000, 0xBEEF);
                            EXPECT_EQ(xram_word(0xA000 / 2), 0xBEEF); // mapping off: the address itself
                            cru_write(0xF01, true);
                            poke_word(0xA000, 0xCAFE);
                            EXPECT_EQ(xram_word(0x23000 / 2), 0xCAFE);
                            EXPECT_EQ(peek_word(0xB000), 0); // register 11 still shows page 11
                            poke(0x4016, 0x23);
                            EXPECT_EQ(peek_word(0xB000), 0xCAFE);
                        }});
}

TEST_F(Ti99Ports, SwitchesFoundationBanksByCruBitsOneAndTwo) {
    probe({"ti99_4a"}, {[] { choose("RAM extension", ti99::RAM_FOUNDATION128); }, [] { machine_reset(); },
                        [] {
                            poke_word(0x2000, 0x1111);
                            cru_write(0xF01, true); // bank 1
                            EXPECT_EQ(peek_word(0x2000), 0);
                            poke_word(0x2000, 0x2222);
                            EXPECT_EQ(cru_read(0x1E0), 1);
                            cru_write(0xF03, true); // beyond the 128 KiB card's two bits
                            EXPECT_EQ(peek_word(0x2000), 0x2222);
                            cru_write(0xF01, false);
                            EXPECT_EQ(peek_word(0x2000), 0x1111);
                        }});
}

TEST_F(Ti99Ports, KeepsMiniMemoryRamInTheUpperHalfOfItsPage) {
    write_file("minim.bin", Bytes(8_KiB, 0x77));
    probe({"ti99_4a", "-cart", "./minim.bin"}, {[] {
              poke_word(0x7000, 0x1234);
              poke_word(0x6000, 0x5678);
              EXPECT_EQ(peek_word(0x7000), 0x1234);
              EXPECT_EQ(peek_word(0x6000), 0x7777);
          }});
}

/// The handset's nibble: the TMS9901 reads it through keyboard column 7, in bits 3-6 of its first group.
int handset_nibble() {
    for (int pin = 2; pin <= 4; ++pin) cru_write(16 + pin, true);
    return cru_read(0) >> 3 & 15;
}

/// The 99/4's ROM in its even and odd bytes: workspace 0x8300, start 0x0100, where it loops (0x10FF). Its GROMs are
/// dumps of 6 KiB.
void install_looping_99_4(u8 grom_fill) {
    Bytes even(4_KiB), odd(4_KiB);
    even[0] = 0x83;
    even[1] = 0x01;
    even[0x80] = 0x10;
    odd[0x80] = 0xFF;
    write_file("bios/ti99_4/u610.bin", even);
    write_file("bios/ti99_4/u611.bin", odd);
    Bytes grom(0x1800, grom_fill);
    std::fill_n(grom.begin() + 0x1000, 0x800, 0x0F);
    for (const char* name : {"u500.bin", "u501.bin", "u502.bin"}) write_file(std::string("bios/ti99_4/") + name, grom);
}

TEST_F(Ti99Ports, FillsTheMissingQuarterOfThe99_4sFirstTwoGroms) {
    install_looping_99_4(0x50);
    probe({"ti99_4"}, {[] {
              const auto byte_at = [](u16 address) {
                  poke(0x9C02, u8(address >> 8));
                  poke(0x9C02, u8(address));
                  return peek(0x9800);
              };
              EXPECT_EQ(byte_at(0x1800), 0x5F); // 0x50 | 0x0F
              EXPECT_EQ(byte_at(0x3FFF), 0x5F);
              EXPECT_EQ(byte_at(0x5800), 0x00); // GROM 2 stays as it was dumped
          }});
}

TEST_F(Ti99Ports, SendsAHandsetMessageANibbleAtEachAcknowledge) {
    install_looping_99_4(0);
    probe({"ti99_4"}, {[] { choose("I/R remote handset", ti99::CONFIG_HANDSET); }, [] { machine_reset(); },
                       [] {
                           // The first stick, at rest, is posted: 0x441, its sign bits set. Ready, and not busy.
                           EXPECT_EQ(handset_nibble(), ~0x441 & 15);
                           EXPECT_EQ(cru_read(2) & 0x02, 0x02);
                           EXPECT_EQ(cru_read(3) & 0x04, 0);
                           cru_write(16, true); // acknowledge at the ready line's level
                       },
                       [] {
                           EXPECT_EQ(handset_nibble(), ~0x441 >> 4 & 15);
                           EXPECT_EQ(cru_read(2) & 0x02, 0);
                           EXPECT_EQ(cru_read(3) & 0x04, 0x04);
                           cru_write(16, false);
                       },
                       [] {
                           // The third nibble went by 1 ms after the second acknowledge; the poll that followed
                           // posted the second handset's stick, at rest too.
                           EXPECT_EQ(handset_nibble(), ~0x443 & 15);
                           EXPECT_EQ(cru_read(3) & 0x04, 0);
                       }});
}

TEST_F(Ti99Ports, PullsInt7DownInEveryColumnWhileTheAlphaLockIsEngagedAndP5Low) {
    const auto int7_by_column = [](bool p5) {
        cru_write(21, p5);
        std::vector<int> levels;
        for (int column = 0; column < 8; ++column) {
            for (int pin = 2; pin <= 4; ++pin) cru_write(16 + pin, column >> (pin - 2) & 1);
            levels.push_back(cru_read(0) >> 7 & 1);
        }
        return levels;
    };
    probe({"ti99_4a"}, {[] { headless_key(KEYCODE_CAPSLOCK); }, [] { headless_key(KEYCODE_CAPSLOCK, false); },
                        [&] {
                            EXPECT_THAT(int7_by_column(false), testing::Each(0));
                            // With P5 high the lock is not sensed: row 4 reads its keys, none of them down.
                            EXPECT_THAT(int7_by_column(true), testing::Each(1));
                        },
                        [] { headless_key(KEYCODE_CAPSLOCK); }, [] { headless_key(KEYCODE_CAPSLOCK, false); },
                        [&] { EXPECT_THAT(int7_by_column(false), testing::Each(1)); }});
}

/// Selects keyboard column 7, where the mouse is read, and leaves it again; the X or Y code read meanwhile.
int mouse_code() {
    for (int pin = 2; pin <= 4; ++pin) cru_write(16 + pin, true);
    const int code = cru_read(0) >> 4 & 7;
    for (int pin = 2; pin <= 4; ++pin) cru_write(16 + pin, false);
    return code;
}

TEST_F(Ti99Ports, DeliversAMouseMovementAsFarAsEachReadingAllows) {
    probe({"ti99_4a"}, {[] { choose("Mechatronics Mouse", ti99::CONFIG_MOUSE); }, [] { machine_reset(); },
                        [] { headless.mouse.x = 10; },
                        [] {
                            ASSERT_EQ(readinputport(ti99::MOUSE_X_PORT), 10);
                            // Each latch takes at most 3 steps, and is read as the step minus one: 3, 3, 3, then
                            // 1. Every second reading is Y, which has not moved: its code is -1.
                            std::vector<int> codes;
                            for (int reading = 0; reading < 8; ++reading) codes.push_back(mouse_code());
                            EXPECT_THAT(codes, ElementsAre(2, 7, 2, 7, 2, 7, 0, 7));
                        }});
}

TEST_F(Ti99Ports, LatchesAMouseSwitchedOnWhileItsColumnIsSelectedAtTheNextColumnWrite) {
    const auto select_column_7 = [] {
        for (int pin = 2; pin <= 4; ++pin) cru_write(16 + pin, true);
    };
    probe({"ti99_4a"}, {[&] {
                            select_column_7();
                            headless.mouse.x = 10;
                        },
                        [] { choose("Mechatronics Mouse", ti99::CONFIG_MOUSE); },
                        [&] {
                            // The column stays where it was, and the write latches X's first 3 steps.
                            select_column_7();
                            EXPECT_EQ(cru_read(0) >> 4 & 7, 2);
                        }});
}

TEST_F(Ti99Ports, PagesAnMbxCartridgeByTheHighByteAt0x6FFE) {
    Bytes page0(8_KiB, 0x00), page1(8_KiB, 0x11);
    page0[0] = 0xA0;
    write_file("gameb.bin", page0);
    write_file("gamed.bin", page1);
    probe({"ti99_4a", "-cart", "./gameb.bin", "-cart", "./gamed.bin"}, {[] {
              EXPECT_EQ(peek(0x6000), 0xA0);
              poke_word(0x6C00, 0x1234); // the MBX RAM, always in page 0
              poke_word(0x6FFE, 0x0100);
              EXPECT_EQ(peek(0x6000), 0x11);
              EXPECT_EQ(peek_word(0x6C00), 0x1234);
              poke(0x6FFF, 0x00); // the low byte alone chooses nothing
              EXPECT_EQ(peek(0x6000), 0x11);
              poke_word(0x6FFE, 0x0000);
              EXPECT_EQ(peek(0x6000), 0xA0);
          }});
}

TEST_F(Ti99Ports, KeepsTheEvpcPaletteRegistersAndReadsThemBack) {
    write_file("bios/ti99_4ev/994arom.bin", read_file("bios/ti99_4a/994arom.bin"));
    write_file("bios/ti99_4ev/994agr38.bin", Bytes(0x6000));
    write_file("bios/ti99_4ev/evpcdsr.bin", Bytes(64_KiB, 0xD5));
    probe({"ti99_4ev"}, {[] {
              cru_write(0xA00, true); // the card at CRU 0x1400
              EXPECT_EQ(peek(0x4000), 0xD5);
              poke(0x5FF8, 0x10); // the index for writing
              for (const u8 component : {1, 2, 3, 4, 5, 6}) poke(0x5FFA, component);
              EXPECT_EQ(peek(0x5FF6), 3); // not reading
              poke(0x5FFE, 0x10);         // the index for reading
              EXPECT_EQ(peek(0x5FF6), 0);
              std::vector<int> colors;
              for (int n = 0; n < 6; ++n) colors.push_back(peek(0x5FF2));
              EXPECT_THAT(colors, ElementsAre(1, 2, 3, 4, 5, 6));
              EXPECT_EQ(peek(0x5FF0), 0x12); // the write index moved on by two entries
          }},
          2, nullptr);
}

TEST(Ti99Cartridges, TellTheirKindByTheEndOfTheirName) {
    const struct {
        const char* name;
        int slot, kind;
    } cases[] = {
        {"game.bin", 1, 1}, {"gameg.bin", 2, 0}, {"GAMED.BIN", 0, 2}, {"x.crom", 2, 1},
        {"x.M", 1, 3},      {"x.brom", 0, 4},    {"x.xyz", 0, 0},     {"x.xyz", 2, 2},
        {"noext", 1, 1},    {".d", 0, 2},        {"c.bin.g", 1, 0},   {".dbin", 2, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(ti99::cartridge_kind(c.name, c.slot), c.kind) << c.name;
}

// ---- The speech memory, read as the TMS5220 reads it.

TEST(Ti99SpeechRom, ReadsBitsFromTheTopOfEachByteAfterFiveAddressNibbles) {
    const Bytes rom = {0x00, 0xA5, 0x3C, 0x12, 0x34};
    ti99::speech_rom_attach(rom);
    for (const int nibble : {1, 0, 0, 0, 0}) ti99::speech_rom_load_address(nibble); // address 1
    EXPECT_EQ(ti99::speech_rom_read(4), 0b101);    // the first read after an address takes one bit fewer
    EXPECT_EQ(ti99::speech_rom_read(6), 0b001010); // 0xA5's last five bits and 0x3C's first
    EXPECT_EQ(ti99::speech_rom_read(7), 0b0111100);
    // Read and branch: the low 14 bits of the address from the pointer where it stands, 0x1234.
    ti99::speech_rom_read_and_branch();
    EXPECT_EQ(ti99::speech_rom_read(8), 0); // beyond the end of the memory

    for (const int nibble : {4, 0, 0, 0, 0}) ti99::speech_rom_load_address(nibble); // the last byte
    ti99::speech_rom_read(1);
    EXPECT_EQ(ti99::speech_rom_read(6), 0b001101); // 0x34's last six bits
    EXPECT_EQ(ti99::speech_rom_read(8), 0);        // the missing next byte gives zeros, and the end is reached
    ti99::speech_rom_attach({});
    EXPECT_EQ(ti99::speech_rom_read(8), 0);
}

TEST(Ti99SpeechRom, KeepsItsAddressAcrossAMachineStartAndDropsNibblesBeyondEighteenBits) {
    const Bytes rom = {0x00, 0xA5, 0x3C, 0x12, 0x34};
    ti99::speech_rom_attach(rom);
    for (const int nibble : {2, 0, 0, 0, 0, 0xF, 0xF, 0xF, 0xF}) ti99::speech_rom_load_address(nibble); // address 2
    ti99::speech_rom_read(1);                                                                           // the bit fewer
    ti99::speech_rom_attach(rom);
    EXPECT_EQ(ti99::speech_rom_read(8), 0x3C);
}

} // namespace
