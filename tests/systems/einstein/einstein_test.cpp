// The Einstein with a boot ROM of our own: paging, screen, sound, a sector, the daisy chain and the keyboard; and the
// 80-column device.
#include "base/byte_writer.h"
#include "core/driver.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

/// A one-sided disk of one track with sector 1 of 512 bytes, filled with `fill`.
Bytes one_sector_disk(u8 fill) {
    ByteWriter disk;
    disk.text("MV - CPCEMU Disk-File\r\nDisk-Info\r\n").pad_to(48).byte(1).byte(1).le16(256 + 512).pad_to(256);
    disk.text("Track-Info\r\n").pad_to(256 + 20).byte(2).byte(1).byte(0x4E).byte(0xE5);
    disk.byte(0).byte(0).byte(1).byte(2).byte(0).byte(0).le16(512).pad_to(512);
    for (int i = 0; i < 512; ++i) disk.byte(u8(fill + i));
    return disk.data;
}

class Einstein : public testing::Test {
protected:
    void SetUp() override {
        const Bytes rom = read_guest("einstein_firmware");
        if (rom.empty()) GTEST_SKIP() << skip_reason();
        write_file("bios/einstein/einstein.rom", rom);
        write_file("disk.dsk", one_sector_disk(0x30));
    }

    ScratchFolder folder;
};

TEST_F(Einstein, PagesItselfOutDrawsPlaysReadsASectorAndTakesItsInterruptsThroughTheChain) {
    int ticks_at_20 = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 20) ticks_at_20 = peek(0x8000) | peek(0x8001) << 8;
    };
    const RunResult result =
        run_program({.arguments = {"einstein", "-floppydisk", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                     .frames = 70,
                     .presses = {{40, KEYCODE_A, 10}},
                     .peeks = {{0, 0x8000, 4}, {0, 0x8010, 8}, {0, 0x9000, 4}, {0, 0x1FF0}},
                     .on_frame = step,
                     .capture_output = true});
    ASSERT_EQ(result.memory.size(), 4u);
    const auto word = [&](int at) { return result.memory[0][at] | result.memory[0][at + 1] << 8; };
    // 1 MHz / 250 over 50 frames of a 50 Hz machine.
    EXPECT_NEAR(word(0) - ticks_at_20, 4000, 4);
    // A key held for 10 frames is seen by the scan of every 20 ms while it is down.
    EXPECT_NEAR(word(2), 10, 1);
    EXPECT_THAT(result.memory[1], ElementsAre(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBF, 0xFF));
    EXPECT_THAT(result.memory[2], ElementsAre(0x30, 0x31, 0x32, 0x33));
    EXPECT_THAT(result.memory[3], ElementsAre(0x5A)); // the RAM under the ROM
    EXPECT_EQ(read_file(".hoxel/nvram/einstein/einstein.bin").size(), 64_KiB);

    const Picture& screen = result.picture;
    constexpr u32 WHITE = 0xFFFFFF;
    EXPECT_EQ(std::ranges::count(screen.pixels, WHITE), 8 * 32 * 24);

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 2'000'000.0 / (16 * 284), 2);
}

TEST_F(Einstein, PortsOfTheBoard) {
    write_file("bios/einstein/einstein.rom", Bytes{0xF3, 0x76}); // di; halt
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame == 5) {
            EXPECT_EQ(port_in(0x20), 0xFF); // nothing held
            // The video chip marks each frame in its status, which a read clears, though its interrupt goes nowhere.
            EXPECT_EQ(port_in(0x09) & 0x80, 0x80);
            EXPECT_EQ(port_in(0x09) & 0x80, 0);
            EXPECT_EQ(peek(0x0001), 0x76); // the boot ROM
            poke(0x0001, 0x00);
            EXPECT_EQ(peek(0x0001), 0x76);
            for (const Offset unhandled : {0x21, 0x27, 0x38, 0x40, 0xFF}) EXPECT_EQ(port_in(unhandled), 0xFF);
        }
        if (frame != 15) return;
        EXPECT_EQ(port_in(0x20), 0x7D); // SHIFT, and the second fire button, whose default key is A
        // A is row 6 bit 6; the line byte selects rows by its 0 bits, from port A made an output.
        const auto scan = [](u8 line) {
            port_out(0x02, {7});
            port_out(0x03, {0x40});
            port_out(0x02, {14});
            port_out(0x03, {line});
            port_out(0x02, {15});
            return port_in(0x02);
        };
        EXPECT_THAT((std::array{scan(0xBF), scan(0xFE), scan(0xFF), scan(0x00)}), ElementsAre(0xBF, 0xFF, 0xFF, 0xBF));
        // The RAM written under the ROM shows when the ROM is switched out, and again when it is back.
        port_out(0x24, {0});
        EXPECT_EQ(peek(0x0001), 0x00);
        port_out(0x24, {0});
        EXPECT_EQ(peek(0x0001), 0x76);
    };
    run_program({.arguments = {"einstein", "-noautoframeskip", "-nothrottle"},
                 .frames = 16,
                 .presses = {{10, KEYCODE_A, 10}, {10, KEYCODE_LSHIFT, 10}},
                 .on_frame = step});
    // The RAM as it was at the first switch.
    const Bytes dump = read_file(".hoxel/nvram/einstein/einstein.bin");
    ASSERT_EQ(dump.size(), 64_KiB);
    EXPECT_EQ(dump[1], 0x00);
}

const SystemDriver& eighty_columns() {
    return **std::ranges::find(test_drivers, std::string_view("einstei2"), &SystemDriver::name);
}

TEST_F(Einstein, TheEightyColumnDeviceDrawsItsCharactersOverThePicture) {
    write_file("bios/einstei2/einstein.rom", Bytes{0xF3, 0x76}); // di; halt
    Bytes characters(0x800);
    characters[1 * 8] = 0xFF; // character 1's first row
    write_file("bios/einstei2/charrom.rom", characters);
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame != 2) return;
        EXPECT_THAT((std::array{port_in(0x4C), port_in(0x4C), port_in(0x4C)}), ElementsAre(7, 6, 7));
        port_out(0x1243, {0x5C});
        EXPECT_EQ(port_in(0x1243), 0x5C);
        EXPECT_EQ(port_in(0x0243 + 0x1200 + 0x100), 0); // another address
        port_out(0x5A41, {1});                          // address 0x15A: row 4, column 26 of 80
        // 100 characters a line, 80 shown, the sync from 85 to 95; 19 rows of 16 lines, 18 shown, the sync in
        // the last: 30,400 clocks a frame.
        for (const auto& [r, value] : {std::pair{0, 99},
                                       {1, 80},
                                       {2, 85},
                                       {3, 0x0A},
                                       {4, 18},
                                       {5, 0},
                                       {6, 18},
                                       {7, 18},
                                       {9, 15},
                                       {12, 0},
                                       {13, 0}}) {
            port_out(0x48, {u8(r)});
            port_out(0x49, {u8(value)});
        }
        // The video chip's backdrop, white, stands for pixel value 0.
        port_out(0x09, {0x0F, 0x87});
    };
    const RunResult result = run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                                          .system = &eighty_columns(),
                                          .frames = 100,
                                          .on_frame = step,
                                          .capture_output = true});
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width * 1000 + screen.height, 640'400);
    std::vector<std::pair<int, int>> dark;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (screen.at(x, y) == 0) dark.emplace_back(x, y);
    ASSERT_EQ(dark.size(), 8u);
    EXPECT_EQ(dark.front(), std::pair(26 * 8, 4 * 16));
    EXPECT_EQ(dark.back(), std::pair(26 * 8 + 7, 4 * 16));
}

} // namespace
