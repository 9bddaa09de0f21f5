// The Amiga's floppy drives, judged by an MFM decoder of our own written from the published track format: the
// firmware reads a track by disk DMA from its sync word and writes a sector back, and the disk file shows it.
#include "core/scheduler.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "systems/amiga/amiga.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <map>

namespace {

using Bytes = std::vector<u8>;
using testing::HasSubstr;

constexpr u32 TRACK_DATA = 11 * 512, DISK_BYTES = 160 * TRACK_DATA, REVOLUTION = 11 * 1088;
constexpr Offset DISK_RESULTS = 0x300, BUFFER = 0x40000;

// ---- The format: per sector two words of 0x00 and two sync words 0x4489, then each long split into its odd bits and
// its even bits, both in the data places of MFM: the info long, 16 bytes of label, the header and data checksums,
// and 512 data bytes. A checksum is the XOR of the coded longs, kept to the data places.

u32 be32(std::span<const u8> bytes, std::size_t at) {
    return u32(bytes[at]) << 24 | u32(bytes[at + 1]) << 16 | u32(bytes[at + 2]) << 8 | bytes[at + 3];
}

u32 decode_long(std::span<const u8> bytes, std::size_t odd, std::size_t even) {
    return (be32(bytes, odd) & 0x55555555) << 1 | (be32(bytes, even) & 0x55555555);
}

u32 checksum(std::span<const u8> bytes, std::size_t from, std::size_t to) {
    u32 sum = 0;
    for (std::size_t at = from; at < to; at += 4) sum ^= be32(bytes, at);
    return sum & 0x55555555;
}

struct Sector {
    u32 info = 0;
    Bytes data;
};

/// The sectors whose checksums hold, by number, from a stream that may begin anywhere.
std::map<int, Sector> decode_track(std::span<const u8> stream) {
    std::map<int, Sector> sectors;
    const auto sync = [&](std::size_t at) { return stream[at] == 0x44 && stream[at + 1] == 0x89; };
    for (std::size_t at = 0; at + 2 + 1080 <= stream.size(); ++at) {
        if (!sync(at) || sync(at + 2)) continue;
        const std::size_t info = at + 2, header_sum = info + 40, data_sum = info + 48, data = info + 56;
        if (decode_long(stream, header_sum, header_sum + 4) != checksum(stream, info, header_sum)) continue;
        if (decode_long(stream, data_sum, data_sum + 4) != checksum(stream, data, data + 1024)) continue;
        Sector sector{decode_long(stream, info, info + 4), {}};
        for (std::size_t n = 0; n < 512; n += 4) {
            const u32 value = decode_long(stream, data + n, data + 512 + n);
            for (int i = 0; i < 4; ++i) sector.data.push_back(u8(value >> (24 - 8 * i)));
        }
        sectors.emplace(int(sector.info >> 8 & 0xFF), sector);
    }
    return sectors;
}

// ---- Disks and the firmware's job.

Bytes sample_disk(u8 salt = 0) {
    Bytes disk(DISK_BYTES);
    for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = u8(i * 13 + i / 512 * 7 + (i >> 16) + salt);
    return disk;
}

Bytes part(const Bytes& bytes, std::size_t at, std::size_t length) {
    return {bytes.begin() + long(at), bytes.begin() + long(at + length)};
}

Bytes sector_of(const Bytes& disk, int track, int sector) { return part(disk, track * TRACK_DATA + sector * 512, 512); }

/// What the firmware writes: byte i is 0xA5 XOR (i times 7).
Bytes new_data() {
    Bytes data(512);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = u8(0xA5 ^ u8(i * 7));
    return data;
}

Bytes with_new_sector(Bytes disk, int track, int sector) {
    std::ranges::copy(new_data(), disk.begin() + track * TRACK_DATA + sector * 512);
    return disk;
}

enum Job : u8 { READ = 4, WRITE = 8, READ_AGAIN = 16, MOTOR_OFF = 32, WATCH_DSKBYTR = 64 };
struct DiskJob {
    u8 flags = READ;
    int cylinder = 0, head = 0, sector = 0;
    u16 words = REVOLUTION / 2;
    int start_frame = 5;
    int again_frame = 0, again_cylinder = 0, again_head = 0;
    u8 pointer_high = 0; ///< DSKPTH, when not the buffer's
    u8 dma = 0;          ///< DMACON's master switch (1) and disk DMA (2) as the read finds them; 0 for both
};

bool install(const DiskJob& job) {
    Bytes rom = read_guest("amiga_firmware");
    if (rom.size() != 0x80000) return false;
    const Bytes bytes = {job.flags,           u8(job.cylinder),    u8(job.head),
                         u8(job.sector),      u8(job.words >> 8),  u8(job.words),
                         u8(job.start_frame), u8(job.again_frame), u8(job.again_cylinder),
                         u8(job.again_head),  job.pointer_high,    job.dma};
    std::ranges::copy(bytes, rom.begin() + 0x7F000);
    write_file("bios/amiga/kick13.rom", rom);
    return true;
}

struct DiskRun {
    int exit_code = 0;
    u8 status_first = 0, status_second = 0, status_at_cylinder = 0;
    u16 dskbytr = 0;
    u32 reads = 0, writes = 0;
    u16 dskbytr_sync = 0;
    u32 index_at[2] = {};
    Bytes buffer;
    std::string output;
};

DiskRun run(std::vector<std::string> disks, int frames, u32 buffer_length = REVOLUTION,
            std::function<void(int)> on_frame = {}) {
    std::vector<std::string> arguments = {"amiga"};
    for (std::size_t n = 0; n < disks.size(); ++n) arguments.insert(arguments.end(), {"-flop", disks[n]});
    const RunResult result = run_program({.arguments = arguments,
                                          .frames = frames,
                                          .peeks = {{0, DISK_RESULTS, 28}, {0, BUFFER, buffer_length}},
                                          .on_frame = std::move(on_frame),
                                          .capture_output = true});
    DiskRun disk{.exit_code = result.exit_code, .output = result.output + result.errors};
    if (result.memory.size() < 2 || result.memory[0].size() < 28) return disk;
    const Bytes& m = result.memory[0];
    disk.status_first = m[0];
    disk.status_second = m[1];
    disk.dskbytr = u16(m[2] << 8 | m[3]);
    disk.reads = be32(m, 4);
    disk.writes = be32(m, 8);
    disk.status_at_cylinder = m[12];
    disk.dskbytr_sync = u16(m[14] << 8 | m[15]);
    disk.index_at[0] = be32(m, 20);
    disk.index_at[1] = be32(m, 24);
    disk.buffer = result.memory[1];
    return disk;
}

// CIA-A's port A: the drive's lines, low when true.
constexpr u8 CHANGE = 0x04, PROTECT = 0x08, TRACK0 = 0x10, READY = 0x20;

class AmigaDisk : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(AmigaDisk, ATrackReadByDmaFromItsSyncDecodesToItsElevenSectors) {
    // Cylinder 2 with the lower head is track 5; 0x1900 words are more than a revolution, so the transfer wraps.
    const u16 words = 0x1900;
    if (!install({.flags = READ, .cylinder = 2, .head = 1, .words = words})) GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk();
    write_file("disk.adf", disk);
    const DiskRun result = run({"./disk.adf"}, 60, 2 * words);
    ASSERT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.reads, 1u);
    // A new selection is not ready at the first look, then is.
    EXPECT_TRUE(result.status_first & READY);
    EXPECT_FALSE(result.status_second & READY);
    // Away from cylinder 0, writable, with a disk in.
    EXPECT_EQ(result.status_at_cylinder & (TRACK0 | PROTECT | CHANGE), TRACK0 | PROTECT | CHANGE);
    EXPECT_EQ(result.dskbytr & 0x6000, 0); // DMA is off again
    const std::map<int, Sector> sectors = decode_track(std::span(result.buffer).first(REVOLUTION));
    ASSERT_EQ(sectors.size(), 11u);
    for (const auto& [number, sector] : sectors) {
        EXPECT_EQ(sector.info, 0xFF050000u | u32(number) << 8 | u32(11 - number)) << number;
        EXPECT_EQ(sector.data, sector_of(disk, 5, number)) << number;
    }
    // After one revolution the stream comes round again.
    EXPECT_TRUE(std::equal(result.buffer.begin() + REVOLUTION, result.buffer.end(), result.buffer.begin()));
    EXPECT_EQ(read_file("disk.adf"), disk);
}

TEST_F(AmigaDisk, ATransferBeginsAtItsSyncWordEvenWithDskbytrReadWhileItRuns) {
    // The head moves on under each read of DSKBYTR; what the transfer stores still follows the sync word it found.
    for (const u8 flags : {u8(READ), u8(READ | WATCH_DSKBYTR)}) {
        SCOPED_TRACE(int(flags));
        if (!install({.flags = flags, .cylinder = 1})) GTEST_SKIP() << skip_reason();
        const Bytes disk = sample_disk();
        write_file("disk.adf", disk);
        const DiskRun result = run({"./disk.adf"}, 60);
        ASSERT_EQ(result.reads, 1u);
        // The second of the sector's two sync words, then its info long.
        ASSERT_EQ(result.buffer.size(), REVOLUTION);
        EXPECT_EQ(result.buffer[0], 0x44);
        EXPECT_EQ(result.buffer[1], 0x89);
        EXPECT_EQ(decode_long(result.buffer, 2, 6) >> 16, 0xFF02u);
        const std::map<int, Sector> sectors = decode_track(result.buffer);
        ASSERT_EQ(sectors.size(), 11u);
        for (const auto& [number, sector] : sectors) EXPECT_EQ(sector.data, sector_of(disk, 2, number)) << number;
    }
}

TEST_F(AmigaDisk, TheIndexPulsesOnceARevolutionAndDskbytrSeesTheSyncWordPass) {
    if (!install({.flags = READ, .cylinder = 1})) GTEST_SKIP() << skip_reason();
    write_file("disk.adf", sample_disk());
    const DiskRun result = run({"./disk.adf"}, 135);
    ASSERT_EQ(result.reads, 1u);
    // A new byte, the sync word, and its first byte.
    EXPECT_EQ(result.dskbytr_sync & 0x90FF, 0x9044);
    // 11,968 bytes of 16 microseconds a turn: 5.22 turns in the second from frame 70 to frame 130.
    EXPECT_NEAR(double(result.index_at[1] - result.index_at[0]), 1 / (11'968 * 16e-6), 1.0);
}

TEST_F(AmigaDisk, ATransferWaitsForBothDmaconsMasterSwitchAndDiskDmaThenBegins) {
    // DSKLEN is written twice with one of the two off; the other is turned on at frame 30, or never.
    constexpr u8 MASTER = 1, DISK = 2;
    for (const u8 on : {MASTER, DISK})
        for (const bool later : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(on) << (later ? " then both" : " alone"));
            if (!install({.flags = READ, .cylinder = 1, .dma = on})) GTEST_SKIP() << skip_reason();
            const Bytes disk = sample_disk();
            write_file("disk.adf", disk);
            const DiskRun result = run({"./disk.adf"}, 60, REVOLUTION, [&](int frame) {
                if (later && frame == 30) amiga::amiga_custom_w(0x096 / 2, on == MASTER ? 0x8010 : 0x8200, 0xFFFF);
            });
            ASSERT_EQ(result.exit_code, 0);
            if (!later) {
                EXPECT_EQ(result.reads, 0u);
                EXPECT_EQ(result.buffer, Bytes(REVOLUTION, 0));
                continue;
            }
            ASSERT_EQ(result.reads, 1u);
            const std::map<int, Sector> sectors = decode_track(result.buffer);
            ASSERT_EQ(sectors.size(), 11u);
            for (const auto& [number, sector] : sectors) EXPECT_EQ(sector.data, sector_of(disk, 2, number)) << number;
        }
}

TEST_F(AmigaDisk, AResetForgetsATransferThatWaitedForDiskDma) {
    // The read waits with disk DMA off; after the reset, before the program starts its job again, drive 0 is
    // selected and disk DMA turned on, which must begin nothing, as a transfer under way would have gone too.
    if (!install({.flags = READ, .cylinder = 1, .dma = 1})) GTEST_SKIP() << skip_reason();
    write_file("disk.adf", sample_disk());
    const DiskRun result = run({"./disk.adf"}, 60, REVOLUTION, [](int frame) {
        if (frame == 20) machine_reset();
        if (frame != 22) return;
        amiga::amiga_drive_control_w(0xFF & ~0x80 & ~0x08); // the motor on and drive 0 selected, both low
        amiga::amiga_custom_w(0x096 / 2, 0x8210, 0xFFFF);
    });
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.reads, 0u);
    EXPECT_EQ(result.buffer, Bytes(REVOLUTION, 0));
}

TEST_F(AmigaDisk, ADriveThatNeverHadADiskGivesItsFillerOnceAndThenReportsTheChange) {
    // The first look at the empty drive finds no file: that read still gives the byte under the head, of the filler
    // that a drive starts with, and from then on the drive has no disk, so DSKBYTR gives no byte and the status
    // line tells of the change.
    if (!install({.flags = 0})) GTEST_SKIP() << skip_reason();
    u16 first = 0, second = 0;
    u8 status = 0;
    const DiskRun result = run({}, 12, REVOLUTION, [&](int frame) {
        if (frame == 5) amiga::amiga_drive_control_w(0xFF & ~0x80 & ~0x08); // the motor on and drive 0 selected
        if (frame != 10) return;
        first = amiga::amiga_dskbytr_r();
        second = amiga::amiga_dskbytr_r();
        status = amiga::amiga_drive_status_r();
    });
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(first & 0xFF, 0xAA);
    EXPECT_EQ(second & 0xFF, 0x00);
    EXPECT_EQ(status & CHANGE, 0);
}

TEST_F(AmigaDisk, DiskDmaPointedAtTheRomOrBeyondTheRegionWritesNothing) {
    // The ROM lies at region offset 0x180000; 0xFF in DSKPTH folds into the region at 0x1F0000, in the ROM too.
    for (const u8 high : {u8(0x18), u8(0xFF)}) {
        SCOPED_TRACE(int(high));
        if (!install({.flags = READ, .pointer_high = high})) GTEST_SKIP() << skip_reason();
        const Bytes rom = read_file("bios/amiga/kick13.rom");
        write_file("disk.adf", sample_disk());
        const Offset at = 0xF80000 + (u32(high & 0x1F) << 16) - 0x180000;
        const RunResult result = run_program({.arguments = {"amiga", "-flop", "./disk.adf"},
                                              .frames = 60,
                                              .peeks = {{0, DISK_RESULTS + 4, 4}, {0, at, REVOLUTION}}});
        EXPECT_EQ(be32(result.memory.at(0), 0), 1u); // the read ended, with its interrupt
        EXPECT_EQ(result.memory.at(1), part(rom, at - 0xF80000, REVOLUTION));
    }
}

TEST_F(AmigaDisk, ASectorWrittenByDmaLandsAtItsPlaceInTheFileAndNothingElseChanges) {
    for (const auto& [cylinder, head, sector] : {std::tuple{10, 0, 7}, std::tuple{0, 1, 0}, std::tuple{79, 1, 10}}) {
        SCOPED_TRACE(testing::Message() << cylinder << "/" << head << "/" << sector);
        if (!install({.flags = READ | WRITE, .cylinder = cylinder, .head = head, .sector = sector}))
            GTEST_SKIP() << skip_reason();
        const Bytes disk = sample_disk(u8(cylinder));
        write_file("disk.adf", disk);
        const DiskRun result = run({"./disk.adf"}, 70);
        ASSERT_EQ(result.writes, 1u);
        EXPECT_EQ(read_file("disk.adf"), with_new_sector(disk, 2 * cylinder + head, sector));
    }
}

TEST_F(AmigaDisk, ADiskThatCannotBeWrittenSaysSoAndKeepsItsBytes) {
    if (!install({.flags = READ | WRITE, .cylinder = 5, .head = 1, .sector = 6})) GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk();
    write_file("disk.adf", disk);
    ASSERT_EQ(shell("zip -q disk.zip disk.adf").exit_code, 0);
    const Bytes zip = read_file("disk.zip");
    const DiskRun result = run({"./disk.zip"}, 70);
    ASSERT_EQ(result.writes, 1u);
    EXPECT_EQ(result.status_at_cylinder & PROTECT, 0);
    EXPECT_EQ(read_file("disk.zip"), zip);
    EXPECT_EQ(read_file("disk.adf"), disk);
}

TEST_F(AmigaDisk, WhatWasWrittenSurvivesEachWayOfEndingOrChanging) {
    const int track = 2 * 3 + 1, sector = 4;
    if (!install({.flags = READ | WRITE, .cylinder = 3, .head = 1, .sector = sector})) GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk(), other = sample_disk(99), expected = with_new_sector(disk, track, sector);
    struct Ending {
        const char* name;
        std::function<void()> event;
        bool written_at_once = true; ///< in the file two frames later, with the run going on
    };
    const Ending endings[] = {
        {"the run ends with the motor on", [] {}, false},
        {"the disk is taken out", [] { image_unload(floppy_slot(0)); }},
        {"another disk goes in", [] { EXPECT_TRUE(image_load(floppy_slot(0), "./other.adf")); }},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }, false},
    };
    for (const auto& [name, event, written_at_once] : endings) {
        SCOPED_TRACE(name);
        write_file("disk.adf", disk);
        write_file("other.adf", other);
        Bytes seen;
        const DiskRun result = run({"./disk.adf"}, 80, REVOLUTION, [&, &event = event](int frame) {
            if (frame == 60) event();
            if (frame == 62) seen = read_file("disk.adf");
        });
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(read_file("disk.adf"), expected);
        if (written_at_once) {
            EXPECT_EQ(seen, expected);
        }
        EXPECT_EQ(read_file("other.adf"), other);
    }
}

// With the motor left running, the written track reaches the file a second or two after the writing stopped, so that
// a run killed some seconds later keeps the sector. In a process of its own, as the kill ends it.
TEST_F(AmigaDisk, ASectorWrittenWithTheMotorRunningSurvivesAKillSecondsLater) {
    if (!install({.flags = READ | WRITE, .cylinder = 3, .head = 1, .sector = 4})) GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk();
    write_file("disk.adf", disk);
    EXPECT_EXIT(run({"./disk.adf"}, 260, REVOLUTION,
                    [](int frame) {
                        if (frame == 250) std::raise(SIGKILL);
                    }),
                testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(read_file("disk.adf"), with_new_sector(disk, 2 * 3 + 1, 4));
}

TEST_F(AmigaDisk, AStoppedMotorPutsTheTrackBackAtOnce) {
    if (!install({.flags = READ | WRITE | MOTOR_OFF, .cylinder = 1, .head = 1, .sector = 2}))
        GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk();
    write_file("disk.adf", disk);
    Bytes seen;
    run({"./disk.adf"}, 70, REVOLUTION, [&](int frame) {
        if (frame == 65) seen = read_file("disk.adf");
    });
    EXPECT_EQ(seen, with_new_sector(disk, 3, 2));
}

TEST_F(AmigaDisk, ATrackWrittenGoesBackWhenTheHeadLeavesItForAnother) {
    // Sector 4 of track 7 is written with the motor left on; then cylinder 6's upper head, track 12, is read.
    const DiskJob job = {.flags = READ | WRITE | READ_AGAIN,
                         .cylinder = 3,
                         .head = 1,
                         .sector = 4,
                         .again_frame = 50,
                         .again_cylinder = 6,
                         .again_head = 0};
    if (!install(job)) GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk(), expected = with_new_sector(disk, 7, 4);
    write_file("disk.adf", disk);
    Bytes seen;
    const DiskRun result = run({"./disk.adf"}, 80, REVOLUTION, [&](int frame) {
        if (frame == 70) seen = read_file("disk.adf");
    });
    ASSERT_EQ(result.writes, 1u);
    ASSERT_EQ(result.reads, 2u);
    const std::map<int, Sector> sectors = decode_track(result.buffer);
    ASSERT_EQ(sectors.size(), 11u);
    for (const auto& [number, sector] : sectors) EXPECT_EQ(sector.data, sector_of(disk, 12, number)) << number;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(read_file("disk.adf"), expected);
}

TEST_F(AmigaDisk, ANewDiskIsReadAfreshAndATakenOutOneIsNotReadAtAll) {
    const DiskJob job = {
        .flags = READ | READ_AGAIN, .cylinder = 4, .head = 1, .again_frame = 50, .again_cylinder = 4, .again_head = 1};
    if (!install(job)) GTEST_SKIP() << skip_reason();
    const Bytes first = sample_disk(), second = sample_disk(200);
    write_file("first.adf", first);
    write_file("second.adf", second);
    const DiskRun changed = run({"./first.adf"}, 100, REVOLUTION, [](int frame) {
        if (frame == 40) {
            EXPECT_TRUE(image_load(floppy_slot(0), "./second.adf"));
        }
    });
    ASSERT_EQ(changed.reads, 2u);
    const std::map<int, Sector> sectors = decode_track(changed.buffer);
    ASSERT_EQ(sectors.size(), 11u);
    for (const auto& [number, sector] : sectors) EXPECT_EQ(sector.data, sector_of(second, 9, number)) << number;

    // Once the disk is out, DMA finds none: the second read never ends, and the first one's data stay.
    const DiskRun emptied = run({"./first.adf"}, 100, REVOLUTION, [](int frame) {
        if (frame == 40) image_unload(floppy_slot(0));
    });
    EXPECT_EQ(emptied.reads, 1u);
    for (const auto& [number, sector] : decode_track(emptied.buffer))
        EXPECT_EQ(sector.data, sector_of(first, 9, number)) << number;
    EXPECT_EQ(read_file("first.adf"), first);
}

TEST_F(AmigaDisk, BytesBeyondTheEndOfAFileThatShrankReadAsZeros) {
    // Track 0 is read first; the file is then cut inside sector 3 of track 7, which is read next.
    const DiskJob job = {.flags = READ | READ_AGAIN, .again_frame = 50, .again_cylinder = 3, .again_head = 1};
    if (!install(job)) GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk();
    write_file("disk.adf", disk);
    const std::size_t cut = 7 * TRACK_DATA + 3 * 512 + 100;
    const DiskRun result = run({"./disk.adf"}, 100, REVOLUTION, [&](int frame) {
        if (frame == 40) std::filesystem::resize_file("disk.adf", cut);
    });
    ASSERT_EQ(result.reads, 2u);
    const std::map<int, Sector> sectors = decode_track(result.buffer);
    ASSERT_EQ(sectors.size(), 11u);
    for (const auto& [number, sector] : sectors) {
        Bytes expected(512, 0);
        if (number < 3) expected = sector_of(disk, 7, number);
        if (number == 3) std::copy_n(disk.begin() + long(cut) - 100, 100, expected.begin());
        EXPECT_EQ(sector.info >> 16, 0xFF07u);
        EXPECT_EQ(sector.data, expected) << number;
    }
}

TEST_F(AmigaDisk, DamagedImagesAreRefusedAndLeftAlone) {
    if (!install({})) GTEST_SKIP() << skip_reason();
    const Bytes disk = sample_disk();
    const std::pair<const char*, Bytes> files[] = {
        {"cut.adf", part(disk, 0, DISK_BYTES - 1)},
        {"long.adf",
         [&] {
             Bytes longer = disk;
             longer.push_back(0);
             return longer;
         }()},
        {"empty.adf", {}},
        // Twice the size: a high-density disk, which this drive cannot read.
        {"high.adf",
         [&] {
             Bytes twice = disk;
             twice.insert(twice.end(), disk.begin(), disk.end());
             return twice;
         }()},
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        write_file(name, contents);
        const DiskRun result = run({std::string("./") + name}, 10);
        EXPECT_NE(result.exit_code, 0);
        EXPECT_THAT(result.output, HasSubstr(contents.empty() ? "empty" : "901,120 bytes"));
        EXPECT_EQ(read_file(name), contents);
    }
}

} // namespace
