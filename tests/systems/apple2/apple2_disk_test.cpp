// The Disk II and the Apple II's disk images, judged by a decoder of the 16-sector format of our own: the firmware
// copies a track as the Disk II gives it and writes a sector's data field, and the image file shows it.
#include "media/floppy_device.h"
#include "media/formats/apple2_dsk.h"
#include "media/image.h"
#include "support/apple2_firmware.h"
#include "support/run_program.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<u8>;
using testing::HasSubstr;

// ---- The DOS 3.3 16-sector format, from its published description.

constexpr u8 DISK_BYTES[64] = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
// Where an image keeps the sector that the disk has in each physical place.
constexpr int DOS_ORDER[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
constexpr int PRODOS_ORDER[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
constexpr u32 SECTOR = 256, TRACK_BYTES = 6656, SECTOR_IMAGE = 35 * 16 * SECTOR;

u8 bits_swapped(u8 two_bits) { return u8((two_bits & 1) << 1 | (two_bits >> 1 & 1)); }

/// The 342 six-bit values of a sector: 86 of the low two bits of each byte, then the high six.
std::vector<u8> six_bit_values(std::span<const u8> data) {
    std::vector<u8> values(86);
    for (int i = 0; i < 256; ++i) values[i % 86] |= u8(bits_swapped(data[i] & 3) << (2 * (i / 86)));
    for (int i = 0; i < 256; ++i) values.push_back(data[i] >> 2);
    return values;
}

/// Data field: each value XOR the one before, the last as the checksum, the epilogue.
Bytes data_field(std::span<const u8> data) {
    Bytes field;
    u8 previous = 0;
    for (const u8 value : six_bit_values(data)) {
        field.push_back(DISK_BYTES[value ^ previous]);
        previous = value;
    }
    field.push_back(DISK_BYTES[previous]);
    for (const u8 byte : {0xDE, 0xAA, 0xEB}) field.push_back(byte);
    return field;
}

void odd_even(Bytes& out, u8 value) {
    out.push_back(u8(value >> 1 | 0xAA));
    out.push_back(u8(value | 0xAA));
}

/// A whole sector as formatted, with `gap` sync bytes before it.
Bytes sector_on_disk(std::span<const u8> data, int track, int sector, int gap) {
    Bytes out(gap, 0xFF);
    for (const u8 byte : {0xD5, 0xAA, 0x96}) out.push_back(byte);
    for (const int value : {254, track, sector, 254 ^ track ^ sector}) odd_even(out, u8(value));
    for (const u8 byte : {0xDE, 0xAA, 0xEB, 0xFF, 0xFF, 0xFF, 0xD5, 0xAA, 0xAD}) out.push_back(byte);
    const Bytes field = data_field(data);
    out.insert(out.end(), field.begin(), field.end());
    return out;
}

struct Decoded {
    int volume = 0, track = 0;
    Bytes data;
};

/// Each sector whose address and data fields check, by its number.
std::map<int, Decoded> decode_track(std::span<const u8> track) {
    std::array<int, 256> value_of{};
    value_of.fill(-1);
    for (int i = 0; i < 64; ++i) value_of[DISK_BYTES[i]] = i;
    const auto at = [&](std::size_t i) { return track[i % track.size()]; };
    const auto pair = [&](std::size_t i) { return (at(i) << 1 | 1) & at(i + 1); };
    std::map<int, Decoded> sectors;
    for (std::size_t i = 0; i < track.size(); ++i) {
        if (at(i) != 0xD5 || at(i + 1) != 0xAA || at(i + 2) != 0x96) continue;
        const int volume = pair(i + 3), number = pair(i + 5), sector = pair(i + 7), check = pair(i + 9);
        if ((volume ^ number ^ sector) != check) continue;
        std::size_t field = i + 13;
        while (field < i + 60 && !(at(field) == 0xD5 && at(field + 1) == 0xAA && at(field + 2) == 0xAD)) ++field;
        field += 3;
        std::vector<u8> values;
        int previous = 0;
        bool good = true;
        for (int n = 0; n < 343 && good; ++n) {
            const int value = value_of[at(field + n)];
            good = value >= 0 && (n < 342 || value == previous);
            previous ^= value;
            values.push_back(u8(previous));
        }
        if (!good) continue;
        Bytes data(256);
        for (int b = 0; b < 256; ++b)
            data[b] = u8(values[86 + b] << 2 | bits_swapped(values[b % 86] >> (2 * (b / 86)) & 3));
        sectors[sector] = {volume, number, data};
    }
    return sectors;
}

// ---- The firmware's disk job.

constexpr u8 JOB_WRITE = 1, JOB_MOTOR_ON = 3, JOB_READ_ONLY = 5;
constexpr Offset TRACK_COPY = 0x4000, WRITE_PROTECT = 0x030B;

Bytes part(std::span<const u8> bytes, std::size_t offset, std::size_t length) {
    const std::span<const u8> range = bytes.subspan(offset, length);
    return {range.begin(), range.end()};
}

Bytes sample_image() {
    Bytes image(SECTOR_IMAGE);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = u8(i * 7 + i / 256 * 13);
    return image;
}

Bytes new_sector() {
    Bytes data(SECTOR);
    for (u32 i = 0; i < SECTOR; ++i) data[i] = u8(255 - i * 3);
    return data;
}

/// The ROM at 0xD000: the data field to write, then what the job is.
Bytes disk_job(u8 job, int track, int sector) {
    Bytes rom(0x1000);
    const Bytes field = data_field(new_sector());
    std::ranges::copy(field, rom.begin() + 0x100);
    rom[0x800] = job;
    rom[0x801] = u8(track);
    rom[0x802] = u8(sector);
    return rom;
}

class Apple2Disk : public testing::Test {
protected:
    bool install(u8 job, int track = 5, int sector = 9) {
        return install_apple2_firmware("apple2p", disk_job(job, track, sector));
    }

    RunResult run(const char* disk, int frames = 40, std::function<void(int)> on_frame = {},
                  std::vector<KeyPress> presses = {}) {
        return run_program({.arguments = {"apple2p", "-flop", disk},
                            .frames = frames,
                            .presses = std::move(presses),
                            .peeks = {{0, TRACK_COPY, TRACK_BYTES}, {0, WRITE_PROTECT}},
                            .on_frame = std::move(on_frame)});
    }

    ScratchFolder folder;
};

/// The image with the sector in physical place `sector` of `track` replaced.
Bytes with_sector(Bytes image, const int (&order)[16], int track, int sector, std::span<const u8> data) {
    std::ranges::copy(data, image.begin() + (16 * track + order[sector]) * SECTOR);
    return image;
}

TEST_F(Apple2Disk, ATrackReadsAsItsSectorsAndAWrittenSectorLandsAloneInTheImage) {
    if (!install(JOB_WRITE)) GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image();
    for (const auto& [name, order] : {std::pair{"./disk.dsk", &DOS_ORDER}, std::pair{"./disk.po", &PRODOS_ORDER}}) {
        SCOPED_TRACE(name);
        write_file(name, image);
        // The firmware turns the motor off once it has written, which puts the track into the file at once.
        Bytes while_running;
        const RunResult result = run(name, 40, [&, file = name](int frame) {
            if (frame == 30) while_running = read_file(file);
        });
        ASSERT_EQ(result.exit_code, 0);
        const std::map<int, Decoded> sectors = decode_track(result.memory[0]);
        ASSERT_EQ(sectors.size(), 16u);
        for (const auto& [number, sector] : sectors) {
            EXPECT_EQ(sector.volume, 254);
            EXPECT_EQ(sector.track, 5);
            EXPECT_EQ(sector.data, part(image, (16 * 5 + (*order)[number]) * SECTOR, SECTOR)) << number;
        }
        EXPECT_EQ(result.memory[1][0], 0x00); // writable
        EXPECT_EQ(while_running, with_sector(image, *order, 5, 9, new_sector()));
        EXPECT_EQ(read_file(name), while_running);
    }
}

TEST_F(Apple2Disk, ANibbleImageKeepsItsLayoutAndChangesInTheDataFieldOnly) {
    if (!install(JOB_WRITE, 3, 14)) GTEST_SKIP() << skip_reason();
    // Sectors in an order of their own, with gaps of their own.
    Bytes image;
    std::vector<Bytes> contents;
    for (int track = 0; track < 35; ++track) {
        Bytes nibbles;
        for (int place = 0; place < 16; ++place) {
            const int sector = (place * 5) % 16;
            const Bytes data(SECTOR, u8(track * 16 + sector));
            const Bytes on_disk = sector_on_disk(data, track, sector, 10 + place);
            nibbles.insert(nibbles.end(), on_disk.begin(), on_disk.end());
        }
        nibbles.resize(TRACK_BYTES, 0xFF);
        image.insert(image.end(), nibbles.begin(), nibbles.end());
    }
    write_file("disk.nib", image);
    const RunResult result = run("./disk.nib");
    ASSERT_EQ(result.exit_code, 0);
    const Bytes written = read_file("disk.nib");
    ASSERT_EQ(written.size(), image.size());
    for (int track = 0; track < 35; ++track) {
        const std::span<const u8> before = slice(image, track * TRACK_BYTES, TRACK_BYTES),
                                  after = slice(written, track * TRACK_BYTES, TRACK_BYTES);
        if (track != 3) {
            EXPECT_TRUE(std::ranges::equal(before, after)) << track;
            continue;
        }
        const std::map<int, Decoded> sectors = decode_track(after);
        ASSERT_EQ(sectors.size(), 16u);
        for (const auto& [number, sector] : sectors)
            EXPECT_EQ(sector.data, number == 14 ? new_sector() : Bytes(SECTOR, u8(3 * 16 + number))) << number;
        // Only bytes of the data field changed.
        int changed = 0;
        for (u32 i = 0; i < TRACK_BYTES; ++i) changed += before[i] != after[i];
        EXPECT_GT(changed, 0);
        EXPECT_LE(changed, 343);
    }
}

TEST_F(Apple2Disk, WhatWasWrittenSurvivesEachWayOfEndingOrChanging) {
    if (!install(JOB_MOTOR_ON)) GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image(), expected = with_sector(image, DOS_ORDER, 5, 9, new_sector());
    // The run ends with the motor running.
    write_file("disk.dsk", image);
    EXPECT_EQ(run("./disk.dsk").exit_code, 0);
    EXPECT_EQ(read_file("disk.dsk"), expected);
    // The disk is taken out.
    write_file("disk.dsk", image);
    run("./disk.dsk", 40, [](int frame) {
        if (frame == 30) image_unload(floppy_slot(0));
    });
    EXPECT_EQ(read_file("disk.dsk"), expected);
    // The machine is reset, which puts the head on track 17: the sector still goes to track 5, track 17 keeps what
    // it had, and what the head reads afterwards is track 17.
    write_file("disk.dsk", image);
    const RunResult reset = run(
        "./disk.dsk", 60, {}, {{30, KEYCODE_LCONTROL, 6}, {30, KEYCODE_LALT, 6}, {30, KEYCODE_F3, 6}, {45, KEYCODE_R}});
    EXPECT_EQ(read_file("disk.dsk"), expected);
    const std::map<int, Decoded> sectors = decode_track(reset.memory[0]);
    ASSERT_EQ(sectors.size(), 16u);
    for (const auto& [number, sector] : sectors) {
        EXPECT_EQ(sector.track, 17);
        EXPECT_EQ(sector.data, part(image, (16 * 17 + DOS_ORDER[number]) * SECTOR, SECTOR)) << number;
    }
}

// With the motor left running the track stays under the head; it reaches the disk a second or two after the writing
// stopped, so that a run killed some seconds later keeps the sector, and one killed at once need not. Each in a
// process of its own, as the kill ends it.
TEST_F(Apple2Disk, ASectorWrittenWithTheMotorRunningSurvivesAKillSecondsLater) {
    if (!install(JOB_MOTOR_ON)) GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image(), expected = with_sector(image, DOS_ORDER, 5, 9, new_sector());
    write_file("disk.dsk", image);
    EXPECT_EXIT(run("./disk.dsk", 320,
                    [](int frame) {
                        if (frame == 300) std::raise(SIGKILL);
                    }),
                testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(read_file("disk.dsk"), expected);
}

TEST_F(Apple2Disk, AnotherDiskIsReadAfresh) {
    if (!install(JOB_READ_ONLY)) GTEST_SKIP() << skip_reason();
    const Bytes first = sample_image();
    Bytes second = first;
    for (u8& byte : second) byte ^= 0xFF;
    write_file("first.dsk", first);
    write_file("second.dsk", second);
    const RunResult result = run("./first.dsk", 60,
                                 [](int frame) {
                                     if (frame == 30) {
                                         EXPECT_TRUE(image_load(floppy_slot(0), "./second.dsk"));
                                     }
                                 },
                                 {{40, KEYCODE_R}});
    const std::map<int, Decoded> sectors = decode_track(result.memory[0]);
    ASSERT_EQ(sectors.size(), 16u);
    for (const auto& [number, sector] : sectors)
        EXPECT_EQ(sector.data, part(second, (16 * 5 + DOS_ORDER[number]) * SECTOR, SECTOR)) << number;
    EXPECT_EQ(read_file("first.dsk"), first);
}

TEST_F(Apple2Disk, AProtectedDiskSaysSoAndKeepsItsBytes) {
    if (geteuid() == 0) GTEST_SKIP() << "the file's mode does not stop this user";
    if (!install(JOB_WRITE)) GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image();
    write_file("disk.dsk", image);
    chmod("disk.dsk", 0444);
    const RunResult result = run("./disk.dsk");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.memory[1][0], 0x80);
    EXPECT_EQ(read_file("disk.dsk"), image);
}

TEST_F(Apple2Disk, DamagedImagesAreRefusedAndLeftAlone) {
    if (!install(JOB_WRITE)) GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image();
    const std::pair<const char*, Bytes> files[] = {
        {"cut.dsk", Bytes(image.begin(), image.end() - 1)},
        {"long.dsk",
         [&] {
             Bytes longer = image;
             longer.push_back(0);
             return longer;
         }()},
        {"empty.dsk", {}},
        {"sectors.nib", image},
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        write_file(name, contents);
        const RunResult result = run_program(
            {.arguments = {"apple2p", "-flop", std::string("./") + name}, .frames = 10, .capture_output = true});
        EXPECT_NE(result.exit_code, 0);
        EXPECT_THAT(result.output + result.errors, HasSubstr("not a disk"));
        EXPECT_EQ(read_file(name), contents);
    }
}

// ---- The formats themselves.

/// A sector image open on a buffer, as a drive has it.
struct OpenImage {
    explicit OpenImage(Bytes contents) {
        file.data = std::move(contents);
        EXPECT_FALSE(failed(floppy_open_choices(floppy, file, "dsk", floppyoptions_apple2, false)));
    }
    Bytes close() {
        floppy_close(floppy);
        return file.data;
    }
    FileHandle file = {.kind = FILE_BUFFER};
    FloppyImage floppy;
};

TEST(Apple2DiskFormat, AWrittenTrackIsTakenApartByItsFieldsAndABadSectorIsLeftAsItWas) {
    const Bytes image = sample_image();
    OpenImage disk(image);
    // Track 7 laid out otherwise than a sector image gives it: late, with gaps of every length, and sector 4's
    // data checksum broken.
    Bytes track(100, 0xFF);
    Bytes expected = image;
    for (int place = 0; place < 16; ++place) {
        const int sector = 15 - place;
        Bytes data(SECTOR);
        for (u32 i = 0; i < SECTOR; ++i) data[i] = u8(i ^ sector * 17);
        Bytes on_disk = sector_on_disk(data, 7, sector, 5 + place % 3);
        if (sector == 4)
            on_disk[on_disk.size() - 4] = on_disk[on_disk.size() - 4] == 0x96 ? 0x97 : 0x96;
        else
            std::ranges::copy(data, expected.begin() + (16 * 7 + DOS_ORDER[sector]) * SECTOR);
        track.insert(track.end(), on_disk.begin(), on_disk.end());
    }
    track.resize(TRACK_BYTES, 0xFF);
    EXPECT_FALSE(failed(floppy_write_track_data(disk.floppy, 0, 7, track)));
    EXPECT_EQ(disk.close(), expected);
}

TEST(Apple2DiskFormat, ASectorImageGivesTracksOfItsSectorsWithVolume254) {
    const Bytes image = sample_image();
    OpenImage disk(image);
    EXPECT_EQ(floppy_get_track_size(disk.floppy, 0, 0), TRACK_BYTES);
    for (const int track : {0, 17, 34}) {
        Bytes nibbles(TRACK_BYTES);
        ASSERT_FALSE(failed(floppy_read_track_data(disk.floppy, 0, track, nibbles)));
        const std::map<int, Decoded> sectors = decode_track(nibbles);
        ASSERT_EQ(sectors.size(), 16u);
        for (const auto& [number, sector] : sectors) {
            EXPECT_EQ(sector.volume, 254);
            EXPECT_EQ(sector.data, part(image, (16 * track + DOS_ORDER[number]) * SECTOR, SECTOR));
        }
    }
    // Physical sector 1 of track 0 is image sector 7.
    Bytes nibbles(TRACK_BYTES);
    floppy_read_track_data(disk.floppy, 0, 0, nibbles);
    EXPECT_EQ(decode_track(nibbles)[1].data, part(image, 1792, SECTOR));
    EXPECT_EQ(disk.close(), image);
}

TEST(Apple2DiskFormat, EveryBytePatternSurvivesTheEncoding) {
    for (int pattern = 0; pattern < 4; ++pattern) {
        Apple2Sector data{};
        for (u32 i = 0; i < SECTOR; ++i)
            data[i] = u8(pattern == 0 ? i : pattern == 1 ? 255 - i : pattern == 2 ? 0xFF : i * 37);
        const Apple2Record record = apple2_nibblize(data, 9, 3);
        const std::map<int, Decoded> ours = decode_track(record);
        ASSERT_EQ(ours.count(3), 1u);
        EXPECT_TRUE(std::ranges::equal(ours.at(3).data, data));
        const std::vector<Apple2FoundSector> found = apple2_find_sectors(record);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].data, data);
    }
}

} // namespace
