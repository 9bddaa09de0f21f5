// The drives with their own processor, alone: a drive ROM of ours steps the head and reads a header off a D64 that
// the test makes, whose GCR the test decodes by itself; the stepper, the motor, the bus lines and the C1551's port.
#include "support/bench_machine.h"
#include "support/guests.h"
#include "support/media_bench.h"

#include "chips/disk/vc1541.h"
#include "chips/io/via6522.h"
#include "core/machine_description.h"
#include "core/regions.h"
#include "media/device.h"

#include <gmock/gmock.h>

#include <bit>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr Offset HEADER = 0x0300, DONE = 0x0310;

/// 683 sectors; each starts with its track and sector, and track 18 sector 0 holds the disk ID "AB".
Bytes sample_d64() {
    Bytes image;
    for (int track = 1; track <= 35; ++track) {
        const int sectors = track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
        for (int sector = 0; sector < sectors; ++sector) {
            Bytes block(256, u8(track * 3 + sector));
            block[0] = u8(track), block[1] = u8(sector);
            if (track == 18 && sector == 0) block[0xA2] = 'A', block[0xA3] = 'B';
            image.insert(image.end(), block.begin(), block.end());
        }
    }
    return image;
}

/// Groups of 5 bits, most significant first, back to nibbles by the Commodore code.
Bytes decode_gcr(const Bytes& gcr) {
    constexpr u8 codes[16] = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                              0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};
    std::vector<int> nibbles;
    int bits = 0, count = 0;
    for (const u8 byte : gcr) {
        bits = (bits << 8 | byte) & 0xFFFF;
        count += 8;
        while (count >= 5) {
            const int group = (bits >> (count - 5)) & 0x1F;
            count -= 5;
            const auto found = std::ranges::find(codes, group);
            nibbles.push_back(found == std::end(codes) ? -1 : int(found - std::begin(codes)));
        }
    }
    Bytes out;
    for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2) out.push_back(u8(nibbles[i] << 4 | nibbles[i + 1]));
    return out;
}

/// A 1541 as device 9, with a ROM of zeros unless the test gives one.
BenchMachine::Setup vc1541_with(const Bytes& rom) {
    return [rom](MachineDescription& machine) {
        construct_cpu_vc1541(machine);
        machine.machine_init = vc1541_reset;
        std::ranges::copy(rom, new_memory_region(REGION_CPU1, 64_KiB).begin() + 0xC000);
    };
}

struct SerialDrive : testing::Test {
    explicit SerialDrive(const Bytes& rom = {}) : bench(vc1541_with(rom)) {
        vc1541_config(0, 9);
        bench.reset();
    }

    BenchMachine bench;
};

struct DriveRom : SerialDrive {
    DriveRom() : SerialDrive(read_guest("drive_firmware")) {}
};

TEST_F(DriveRom, StepsToTrack18AndReadsAHeaderThatDecodesToItsTrackAndSector) {
    if (read_guest("drive_firmware").empty()) GTEST_SKIP() << "no ca65";
    vc1541_mount(sample_d64());
    bench.run_for(0.2);
    ASSERT_EQ(bench.peek(DONE), 0xA5);
    const Bytes header = decode_gcr(bench.peek(HEADER, 10));
    ASSERT_EQ(header.size(), 8u);
    const u8 sector = header[2];
    EXPECT_LT(sector, 19);
    EXPECT_THAT(header, ElementsAre(0x08, u8(sector ^ 18 ^ 'A' ^ 'B'), sector, 18, 'A', 'B', 0x0F, 0x0F));
    EXPECT_THAT(vc1541_drive_status(), HasSubstr("LED 18.0 MOTOR 60"));
}

TEST_F(SerialDrive, TheStepperMovesHalfATrackAPhaseAndStopsAtTrackOne) {
    via_write(3, 2, 0xFF); // port B all outputs, the motor off
    for (const u8 phase : {0, 1, 2, 3, 0}) via_write(3, 0, phase);
    EXPECT_THAT(vc1541_drive_status(), HasSubstr(" 3.0 motor"));
    vc1541_reset();
    for (const u8 phase : {0, 3, 2}) via_write(3, 0, phase);
    EXPECT_THAT(vc1541_drive_status(), HasSubstr(" 1.0 motor"));
    via_write(3, 0, 0x00); // a jump by two does nothing
    EXPECT_THAT(vc1541_drive_status(), HasSubstr(" 1.0 motor"));
}

TEST_F(SerialDrive, WithTheMotorOffNoByteComesAndNoSyncIsSeen) {
    vc1541_mount(sample_d64());
    via_write(3, 2, 0x6F); // bit 7, the sync, an input
    via_write(3, 0, 0x00);
    for (int i = 0; i < 200; ++i) {
        bench.run_for(0.0001);
        ASSERT_EQ(via_read(3, 0) & 0x80, 0x80);
    }
}

TEST_F(SerialDrive, SyncLastsOneByteOnTheFifthOfEachRun) {
    vc1541_mount(sample_d64());
    via_write(3, 2, 0x6F);
    via_write(3, 0, 0x04); // the motor, at 26 us a byte
    int syncs = 0, samples = 0;
    bool was = false;
    for (; samples < 20000; ++samples) { // 2 us apart: three sector passes
        bench.run_for(0.000002);
        const bool sync = !(via_read(3, 0) & 0x80);
        if (sync && !was) ++syncs;
        was = sync;
    }
    // Two syncs a sector, 370 bytes of 26 us, in 40 ms.
    EXPECT_NEAR(syncs, 2.0 * 40000 / (370 * 26), 1);
}

TEST_F(SerialDrive, TheBusLinesAreWiredAndAndTheDeviceNumberShowsOnVia2) {
    EXPECT_EQ(via_read(2, 0) & 0x60, 0x20); // device 9
    vc1541_serial_data_write(0, false);
    EXPECT_FALSE(vc1541_serial_data_read());
    EXPECT_EQ(via_read(2, 0) & 0x01, 0x01);
    vc1541_serial_data_write(0, true);
    via_write(2, 2, 0x1A);
    via_write(2, 0, 0x08); // the drive pulls CLOCK
    EXPECT_FALSE(vc1541_serial_clock_read());
    EXPECT_TRUE(vc1541_serial_data_read());
    vc1541_serial_atn_write(0, false);
    EXPECT_EQ(via_read(2, 0) & 0x80, 0x80);
    EXPECT_TRUE(via_get_input_ca1(2));
    EXPECT_THAT(vc1541_drive_status(), HasSubstr("atn clock DATA"));

    // A reset releases every line, and port B shows DATA and ATN released at once.
    vc1541_serial_data_write(0, false);
    EXPECT_EQ(via_read(2, 0) & 0x81, 0x81);
    vc1541_reset();
    EXPECT_EQ(via_read(2, 0) & 0x81, 0x00);
}

TEST(DriveImages, AnEmptyFileOrOneLongerThanAnyD64IsTurnedDownAndAShortOneTaken) {
    MediaBench bench(
        [](DeviceConfigBlock& config) {
            config.add({.type = DEVICE_FLOPPY, .load = device_load_vc1541, .unload = device_unload_vc1541});
        },
        vc1541_with({}));
    vc1541_config(0, 8);
    bench.machine.reset();
    EXPECT_FALSE(bench.mount(floppy_slot(), "empty.d64", Bytes{}));
    EXPECT_THAT(bench.messages(), HasSubstr("empty"));
    EXPECT_FALSE(bench.mount(floppy_slot(), "long.d64", Bytes(802 * 257 + 1, 0)));
    EXPECT_THAT(bench.messages(), HasSubstr("longer than any D64"));
    for (const std::size_t size : {std::size_t{256}, std::size_t{174848}, std::size_t{802 * 257}})
        EXPECT_TRUE(bench.mount(floppy_slot(), "disk.d64", Bytes(size, 0))) << size;
}

TEST(C1551Drive, ItsPortShowsAByteOnceAndItsTpiTheSync) {
    BenchMachine bench([](MachineDescription& machine) {
        construct_cpu_c1551(machine);
        machine.machine_init = vc1541_reset;
        new_memory_region(REGION_CPU1, 64_KiB);
    });
    c1551_config(0);
    bench.reset();
    vc1541_mount(sample_d64());
    bench.poke(0x0000, {0x0F});
    bench.poke(0x0001, {0x04}); // the motor
    int seen = 0;
    for (int i = 0; i < 5; ++i) {
        bench.run_for(0.000013);
        const bool first = bench.peek(0x0001) & 0x80, second = bench.peek(0x0001) & 0x80;
        EXPECT_FALSE(second);
        seen += first;
    }
    EXPECT_GT(seen, 0);
    EXPECT_EQ(bench.peek(0x4002) & 0x20, 0x00); // TPI port C: bit 5 low
    c1551x_0_write_data(0x5A);
    EXPECT_EQ(c1551x_0_read_data(), 0x5A);
    EXPECT_THAT(vc1541_drive_status(), testing::StartsWith("led  1.0 MOTOR 00"));
}

} // namespace
