// The IWM and the Sony drives, judged by a decoder of the 3.5-inch GCR format of our own: the firmware copies a
// track as the IWM gives it and writes one sector's data field, and the image file shows it.
#include "media/image.h"
#include "media/slot.h"
#include "support/file_size_limit.h"
#include "support/guests.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <map>

namespace {

using Bytes = std::vector<u8>;
using testing::HasSubstr;

// ---- The 3.5-inch format, from its published description.

constexpr u8 DISK_BYTES[64] = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
constexpr int SECTORS[5] = {12, 11, 10, 9, 8};
constexpr u32 BLOCK = 512, TAGS = 12, DOUBLE_SIDED = 819'200;

int sectors_of(int cylinder) { return SECTORS[cylinder / 16]; }

int first_block(int cylinder, int head, bool two_sided) {
    int block = 0;
    for (int c = 0; c < cylinder; ++c) block += sectors_of(c);
    return two_sided ? 2 * block + head * sectors_of(cylinder) : block;
}

/// The three running sums over a sector's 524 bytes, taken three at a time: the first turns left before each
/// group, and each sum's carry goes into the next.
struct Checksums {
    u32 c1 = 0, c2 = 0, c3 = 0;
    u8 turn() {
        c1 = (c1 & 0xFF) << 1 | (c1 >> 7 & 1);
        return u8(c1);
    }
};

/// 703 disk-byte values: the groups of four, then the four checksum values.
std::vector<u8> encode(std::span<const u8> record) {
    Checksums sum;
    std::vector<u8> values;
    for (std::size_t i = 0; i < 524; i += 3) {
        const u8 mask1 = sum.turn();
        const u8 a = record[i], b = record[i + 1];
        sum.c3 += a + (sum.c1 >> 8);
        sum.c1 &= 0xFF;
        const u8 x1 = a ^ mask1;
        sum.c2 += b + (sum.c3 >> 8);
        sum.c3 &= 0xFF;
        const u8 x2 = b ^ u8(sum.c3);
        u8 x3 = 0;
        const bool last = i + 2 >= 524;
        if (!last) {
            const u8 c = record[i + 2];
            sum.c1 += c + (sum.c2 >> 8);
            sum.c2 &= 0xFF;
            x3 = c ^ u8(sum.c2);
        }
        values.push_back(u8((x1 >> 6) << 4 | (x2 >> 6) << 2 | x3 >> 6));
        values.push_back(x1 & 0x3F);
        values.push_back(x2 & 0x3F);
        if (!last) values.push_back(x3 & 0x3F);
    }
    const u8 c1 = u8(sum.c1), c2 = u8(sum.c2), c3 = u8(sum.c3);
    values.push_back(u8((c1 >> 6) | (c2 >> 6) << 2 | (c3 >> 6) << 4));
    values.push_back(c3 & 0x3F);
    values.push_back(c2 & 0x3F);
    values.push_back(c1 & 0x3F);
    return values;
}

/// The record, when its checksums hold.
std::optional<Bytes> decode(std::span<const u8> values) {
    Checksums sum;
    Bytes record;
    std::size_t n = 0;
    while (record.size() < 524) {
        const u8 high = values[n++];
        const u8 x1 = u8((high << 2 & 0xC0) | values[n++]), x2 = u8((high << 4 & 0xC0) | values[n++]);
        const u8 a = x1 ^ sum.turn();
        sum.c3 += a + (sum.c1 >> 8);
        sum.c1 &= 0xFF;
        const u8 b = x2 ^ u8(sum.c3);
        sum.c2 += b + (sum.c3 >> 8);
        sum.c3 &= 0xFF;
        record.push_back(a);
        record.push_back(b);
        if (record.size() == 524) break;
        const u8 x3 = u8((high << 6 & 0xC0) | values[n++]);
        const u8 c = x3 ^ u8(sum.c2);
        sum.c1 += c + (sum.c2 >> 8);
        sum.c2 &= 0xFF;
        record.push_back(c);
    }
    const u8 c1 = u8(sum.c1), c2 = u8(sum.c2), c3 = u8(sum.c3);
    const std::array<u8, 4> expected = {u8((c1 >> 6) | (c2 >> 6) << 2 | (c3 >> 6) << 4), u8(c3 & 0x3F), u8(c2 & 0x3F),
                                        u8(c1 & 0x3F)};
    if (!std::ranges::equal(values.subspan(n, 4), expected)) return std::nullopt;
    return record;
}

struct Sector {
    int cylinder = 0, side = 0, format = 0;
    Bytes record; ///< tags, then data
};

/// Every sector of a stream of disk bytes whose address field and data field check.
std::map<int, Sector> decode_track(std::span<const u8> bytes) {
    std::array<int, 256> value_of{};
    value_of.fill(-1);
    for (int i = 0; i < 64; ++i) value_of[DISK_BYTES[i]] = i;
    std::map<int, Sector> sectors;
    for (std::size_t i = 0; i + 800 < bytes.size(); ++i) {
        if (bytes[i] != 0xD5 || bytes[i + 1] != 0xAA || bytes[i + 2] != 0x96) continue;
        int field[5];
        bool good = true;
        for (int f = 0; f < 5; ++f) good &= (field[f] = value_of[bytes[i + 3 + f]]) >= 0;
        if (!good || (field[0] ^ field[1] ^ field[2] ^ field[3]) != field[4]) continue;
        if (bytes[i + 8] != 0xDE || bytes[i + 9] != 0xAA) continue;
        std::size_t d = i + 10;
        while (d < i + 30 && !(bytes[d] == 0xD5 && bytes[d + 1] == 0xAA && bytes[d + 2] == 0xAD)) ++d;
        if (value_of[bytes[d + 3]] != field[1]) continue;
        std::vector<u8> values;
        for (std::size_t n = 0; n < 703 && good; ++n) {
            const int value = value_of[bytes[d + 4 + n]];
            good = value >= 0;
            values.push_back(u8(value));
        }
        if (!good) continue;
        const std::optional<Bytes> record = decode(values);
        if (record) sectors[field[1]] = {field[0], field[2], field[3], *record};
    }
    return sectors;
}

// ---- Images.

Bytes sample_image(u32 size) {
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = u8(i * 5 + i / 512 * 11 + (i >> 16));
    return image;
}

Bytes sample_tags(u32 blocks) {
    Bytes tags(blocks * TAGS);
    for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = u8(0xA5 ^ (i * 3));
    return tags;
}

void put_be32(Bytes& bytes, std::size_t at, u32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = u8(value >> (24 - 8 * i));
}

Bytes disk_copy(const Bytes& data, const Bytes& tags, u8 format = 0x22) {
    Bytes file(84);
    file[0] = 4;
    std::ranges::copy(std::string_view("Test"), file.begin() + 1);
    put_be32(file, 64, u32(data.size()));
    put_be32(file, 68, u32(tags.size()));
    put_be32(file, 72, 0x12345678); // checksums that the drive does not check
    put_be32(file, 76, 0x9ABCDEF0);
    file[81] = format;
    file[82] = 0x01;
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), tags.begin(), tags.end());
    return file;
}

Bytes part(const Bytes& bytes, std::size_t at, std::size_t length) {
    return {bytes.begin() + long(at), bytes.begin() + long(at + length)};
}

// ---- The firmware's job.

enum Job : u8 { READ_TRACK = 1, WRITE_SECTOR = 2, LEAVE_RUNNING = 16, IWM_REGISTERS = 128 };
constexpr u32 JOB = 0x1F000, WRITE_BYTES = 0x1F100;
constexpr Offset SENSE = 0x10014, TRACK_COPY = 0x20000;

/// The new contents of the sector that the firmware writes.
Bytes new_record() {
    Bytes record(524);
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = u8(0xFF - i * 7);
    return record;
}

/// What the firmware writes after the address field: the gap, then the data field.
Bytes written_field(int sector, const Bytes& record) {
    Bytes bytes = {0xFF, 0xFF, 0x3F, 0xCF, 0xF3, 0xFC, 0xFF, 0xD5, 0xAA, 0xAD, DISK_BYTES[sector]};
    for (const u8 value : encode(record)) bytes.push_back(DISK_BYTES[value]);
    for (const u8 byte : {0xDE, 0xAA, 0xFF}) bytes.push_back(byte);
    return bytes;
}

bool install(u8 flags, int cylinder, int head, int sector, u16 read_length = 0, bool eject = false) {
    Bytes rom = read_guest("mac_firmware");
    if (rom.size() != 0x20000) return false;
    const Bytes field = written_field(sector, new_record());
    rom[JOB] = flags;
    rom[JOB + 1] = u8(cylinder);
    rom[JOB + 2] = u8(head);
    rom[JOB + 3] = DISK_BYTES[cylinder & 0x3F];
    rom[JOB + 4] = DISK_BYTES[sector];
    rom[JOB + 6] = u8(read_length >> 8);
    rom[JOB + 7] = u8(read_length);
    rom[JOB + 8] = u8(field.size() >> 8);
    rom[JOB + 9] = u8(field.size());
    rom[JOB + 11] = eject;
    std::ranges::copy(field, rom.begin() + WRITE_BYTES);
    write_file("bios/macplus/macplus.rom", rom);
    return true;
}

RunResult run(const std::string& disk, u32 copy_length = 0, int frames = 60, bool capture = false) {
    std::vector<Peek> peeks = {{0, SENSE, 4}};
    if (copy_length) peeks.push_back({0, TRACK_COPY, copy_length});
    return run_program(
        {.arguments = {"macplus", "-flop", disk}, .frames = frames, .peeks = peeks, .capture_output = capture});
}

class MacDisk : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(MacDisk, ATrackReadsAsItsSectorsWithTheirTags) {
    // Cylinder 40, the upper head: zone 2, ten sectors, a stream of 8,000 bytes.
    const int cylinder = 40, head = 1;
    const u16 length = 2 * 8000;
    if (!install(READ_TRACK, cylinder, head, 0, length)) GTEST_SKIP() << skip_reason();
    const Bytes data = sample_image(DOUBLE_SIDED), tags = sample_tags(DOUBLE_SIDED / BLOCK);
    write_file("disk.img", disk_copy(data, tags, 0x22));
    const RunResult result = run("./disk.img", length);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.memory[0], testing::ElementsAre(0, 1, 1, 1)); // a disk, writable, two heads, not cylinder 0
    const std::map<int, Sector> sectors = decode_track(result.memory[1]);
    ASSERT_EQ(sectors.size(), 10u);
    const int block = first_block(cylinder, head, true);
    for (const auto& [number, sector] : sectors) {
        EXPECT_EQ(sector.cylinder, cylinder);
        EXPECT_EQ(sector.side, 0x20);
        EXPECT_EQ(sector.format, 0x22);
        Bytes expected = part(tags, (block + number) * TAGS, TAGS);
        const Bytes sector_data = part(data, (block + number) * BLOCK, BLOCK);
        expected.insert(expected.end(), sector_data.begin(), sector_data.end());
        EXPECT_EQ(sector.record, expected) << number;
    }
}

TEST_F(MacDisk, ASingleSidedDiskHasNoTagsAndItsOwnFormatByte) {
    // Cylinder 70: zone 4, eight sectors, and the side value says 64 or more.
    if (!install(READ_TRACK, 70, 0, 0, 2 * 6400)) GTEST_SKIP() << skip_reason();
    const Bytes data = sample_image(409'600);
    write_file("disk.dsk", data);
    const RunResult result = run("./disk.dsk", 2 * 6400);
    EXPECT_THAT(result.memory[0], testing::ElementsAre(0, 1, 1, 1));
    const std::map<int, Sector> sectors = decode_track(result.memory[1]);
    ASSERT_EQ(sectors.size(), 8u);
    const int block = first_block(70, 0, false);
    for (const auto& [number, sector] : sectors) {
        EXPECT_EQ(sector.side, 0x01);
        EXPECT_EQ(sector.format, 0x02);
        Bytes expected(TAGS, 0);
        const Bytes sector_data = part(data, (block + number) * BLOCK, BLOCK);
        expected.insert(expected.end(), sector_data.begin(), sector_data.end());
        EXPECT_EQ(sector.record, expected) << number;
    }
}

TEST_F(MacDisk, AWrittenSectorLandsAloneInTheImage) {
    struct Case {
        const char* name;
        bool disk_copy;
        u32 size;
        int cylinder, head, sector;
    };
    for (const Case& c :
         {Case{"plain.img", false, DOUBLE_SIDED, 17, 1, 4}, Case{"copy.img", true, DOUBLE_SIDED, 3, 0, 11},
          Case{"single.dsk", false, 409'600, 50, 0, 8}}) {
        SCOPED_TRACE(c.name);
        if (!install(WRITE_SECTOR, c.cylinder, c.head, c.sector)) GTEST_SKIP() << skip_reason();
        const Bytes data = sample_image(c.size), tags = sample_tags(c.size / BLOCK);
        const Bytes before = c.disk_copy ? disk_copy(data, tags) : data;
        write_file(c.name, before);
        const RunResult result = run(std::string("./") + c.name);
        ASSERT_EQ(result.exit_code, 0);
        const Bytes after = read_file(c.name);
        ASSERT_EQ(after.size(), before.size());

        const u32 block = u32(first_block(c.cylinder, c.head, c.size == DOUBLE_SIDED) + c.sector);
        const Bytes record = new_record();
        Bytes expected = before;
        const u32 data_at = (c.disk_copy ? 84 : 0) + block * BLOCK;
        std::copy(record.begin() + TAGS, record.end(), expected.begin() + data_at);
        if (c.disk_copy) {
            std::copy(record.begin(), record.begin() + TAGS, expected.begin() + 84 + c.size + block * TAGS);
            // The checksums no longer hold for a written disk.
            std::fill(expected.begin() + 72, expected.begin() + 80, 0);
        }
        int changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != expected[i];
        EXPECT_EQ(changed, 0);
    }
}

Bytes with_record(Bytes image, u32 block, const Bytes& record) {
    std::copy(record.begin() + TAGS, record.end(), image.begin() + block * BLOCK);
    return image;
}

// The firmware leaves the motor on and the other head selected: the track still goes where it was read from.
TEST_F(MacDisk, WhatWasWrittenSurvivesEachWayOfEndingOrChanging) {
    struct Case {
        u32 size;
        int cylinder, head, sector;
    };
    for (const Case& c : {Case{DOUBLE_SIDED, 20, 1, 3}, Case{409'600, 20, 0, 3}}) {
        SCOPED_TRACE(c.size);
        if (!install(WRITE_SECTOR | LEAVE_RUNNING, c.cylinder, c.head, c.sector)) GTEST_SKIP() << skip_reason();
        const Bytes image = sample_image(c.size);
        const Bytes expected =
            with_record(image, u32(first_block(c.cylinder, c.head, c.size == DOUBLE_SIDED) + c.sector), new_record());
        // The run ends.
        write_file("disk.img", image);
        EXPECT_EQ(run("./disk.img").exit_code, 0);
        EXPECT_EQ(read_file("disk.img"), expected);
        // The disk is taken out while the machine runs.
        write_file("disk.img", image);
        Bytes after_eject;
        run_program({.arguments = {"macplus", "-flop", "./disk.img"}, .frames = 60, .on_frame = [&](int frame) {
                         if (frame == 50) {
                             image_unload(floppy_slot(0));
                             after_eject = read_file("disk.img");
                         }
                     }});
        EXPECT_EQ(after_eject, expected);
        // The machine is reset.
        write_file("disk.img", image);
        Bytes after_reset;
        run_program({.arguments = {"macplus", "-flop", "./disk.img"},
                     .frames = 60,
                     // The user interface is taken off the keyboard first, so that F3 resets the machine.
                     .presses = {{46, KEYCODE_SCRLOCK, 1}, {50, KEYCODE_F3, 2}},
                     .on_frame = [&](int frame) {
                         if (frame == 55) after_reset = read_file("disk.img");
                     }});
        EXPECT_EQ(after_reset, expected);
        // The drive ejects the disk at the firmware's command.
        ASSERT_TRUE(install(WRITE_SECTOR | LEAVE_RUNNING, c.cylinder, c.head, c.sector, 0, true));
        write_file("disk.img", image);
        Bytes after_command;
        const RunResult ejected = run_program({.arguments = {"macplus", "-flop", "./disk.img"},
                                               .frames = 60,
                                               .peeks = {{0, SENSE, 5}},
                                               .on_frame = [&](int frame) {
                                                   if (frame == 50) after_command = read_file("disk.img");
                                               }});
        EXPECT_EQ(after_command, expected);
        EXPECT_EQ(ejected.memory.at(0).at(4), 1); // no disk in place
    }
}

// With the motor left running, the written track reaches the file a second or two after the writing stopped, so that
// a run killed some seconds later keeps the sector. In a process of its own, as the kill ends it.
TEST_F(MacDisk, ASectorWrittenWithTheMotorRunningSurvivesAKillSecondsLater) {
    if (!install(WRITE_SECTOR | LEAVE_RUNNING, 20, 1, 3)) GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image(DOUBLE_SIDED);
    write_file("disk.img", image);
    EXPECT_EXIT(run_program({.arguments = {"macplus", "-flop", "./disk.img"},
                             .frames = 320,
                             .on_frame =
                                 [](int frame) {
                                     if (frame == 300) std::raise(SIGKILL);
                                 }}),
                testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(read_file("disk.img"), with_record(image, u32(first_block(20, 1, true) + 3), new_record()));
}

TEST_F(MacDisk, AnImageThatWasOnlyReadIsLeftByteForByte) {
    if (!install(READ_TRACK, 5, 0, 0, 100)) GTEST_SKIP() << skip_reason();
    const Bytes file = disk_copy(sample_image(DOUBLE_SIDED), sample_tags(DOUBLE_SIDED / BLOCK));
    write_file("disk.img", file);
    EXPECT_EQ(run("./disk.img", 100).exit_code, 0);
    EXPECT_EQ(read_file("disk.img"), file);
}

TEST_F(MacDisk, AWriteThatDoesNotReachTheFileIsReported) {
    // Block 1,500 lies beyond the size that the process may write up to.
    if (!install(WRITE_SECTOR, 78, 1, 2)) GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image(DOUBLE_SIDED);
    write_file("disk.img", image);
    RunResult result;
    bool told_while_running = false;
    {
        const FileSizeLimit limit(400'000);
        // The motor stops after the write, and the track goes back to the disk then, not only when the run ends.
        result = run_program({.arguments = {"macplus", "-flop", "./disk.img"},
                              .frames = 60,
                              .on_frame =
                                  [&](int frame) {
                                      if (frame == 50) told_while_running = floppy_slot(0).mount.write_failed;
                                  },
                              .capture_output = true});
    }
    EXPECT_TRUE(told_while_running);
    EXPECT_THAT(result.output + result.errors, HasSubstr("could not be written"));
    EXPECT_EQ(read_file("disk.img"), image);
}

TEST_F(MacDisk, DamagedImagesAreRefusedAndLeftAlone) {
    if (!install(READ_TRACK, 0, 0, 0, 10)) GTEST_SKIP() << skip_reason();
    const Bytes data = sample_image(DOUBLE_SIDED);
    Bytes wrong_magic = disk_copy(data, {});
    wrong_magic[82] = 0;
    Bytes lying = disk_copy(data, {});
    put_be32(lying, 64, 409'600);
    const std::pair<const char*, Bytes> files[] = {
        {"cut.img", part(data, 0, 409'599)},
        {"long.img", sample_image(409'601)},
        {"empty.img", {}},
        {"magic.img", wrong_magic},
        {"lying.img", lying},
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        write_file(name, contents);
        const RunResult result = run(std::string("./") + name, 0, 10, true);
        EXPECT_NE(result.exit_code, 0);
        EXPECT_THAT(result.output + result.errors, HasSubstr("409,600 or 819,200"));
        EXPECT_EQ(read_file(name), contents);
    }
}

// A DiskCopy header's sizes are 32 bits: a file of 4 GiB or more whose sizes add up to its own is none, and no
// plain image either. The file is sparse, so it costs nothing on disk.
TEST_F(MacDisk, AFileOfFourGigabytesIsNoDiskCopyFileWhateverItsSizesSay) {
    if (!install(READ_TRACK, 0, 0, 0, 10)) GTEST_SKIP() << skip_reason();
    constexpr u32 TAG_SIZE = 0xFFFF'F000;
    Bytes header = disk_copy({}, {});
    put_be32(header, 64, DOUBLE_SIDED);
    put_be32(header, 68, TAG_SIZE);
    write_file("huge.img", header);
    std::error_code error;
    std::filesystem::resize_file("huge.img", 84 + u64(DOUBLE_SIDED) + TAG_SIZE, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    const RunResult result = run("./huge.img", 0, 10, true);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_THAT(result.output + result.errors, HasSubstr("409,600 or 819,200"));
}

TEST_F(MacDisk, ADiskCopyFileWithoutTagsReadsWithZeroTags) {
    if (!install(READ_TRACK, 0, 0, 0, 2 * 9600)) GTEST_SKIP() << skip_reason();
    const Bytes data = sample_image(DOUBLE_SIDED);
    write_file("disk.img", disk_copy(data, {}, 0x22));
    const RunResult result = run("./disk.img", 2 * 9600);
    EXPECT_THAT(result.memory[0], testing::ElementsAre(0, 1, 1, 0)); // at cylinder 0
    const std::map<int, Sector> sectors = decode_track(result.memory[1]);
    ASSERT_EQ(sectors.size(), 12u);
    EXPECT_EQ(part(sectors.at(0).record, 0, TAGS), Bytes(TAGS, 0));
    EXPECT_EQ(part(sectors.at(0).record, TAGS, BLOCK), part(data, 0, BLOCK));
}

TEST_F(MacDisk, TheIwmStopsTheMotorAtOnceOrASecondLaterAsItsModeSays) {
    if (!install(IWM_REGISTERS, 0, 0, 0)) GTEST_SKIP() << skip_reason();
    write_file("disk.img", sample_image(DOUBLE_SIDED));
    const RunResult result =
        run_program({.arguments = {"macplus", "-flop", "./disk.img"}, .frames = 400, .peeks = {{0, 0x10060, 19}}});
    const Bytes& seen = result.memory.at(0);
    // Status: the sense line in bit 7 (the step direction while the drive answers, 1 when it does not), the enable
    // line in bit 5, the mode below.
    EXPECT_EQ(seen[0], 0x20 | 0x1F);
    EXPECT_EQ(seen[1], 0x80 | 0x1F);
    EXPECT_EQ(seen[2], 0x80 | 0x1B); // a mode of 0xFB keeps its five bits
    EXPECT_EQ(seen[3], 0x1B);        // the line reads off while the drive still answers
    EXPECT_EQ(seen[4], 0x80 | 0x1B);
    EXPECT_EQ(seen[5], 0x20 | 0x1B); // the motor-off was cancelled
    // The handshake register: four reads of 0xC0, then 0x80, over and over; 0x80 without CA1.
    int first = -1;
    for (int i = 0; i < 10; ++i)
        if (seen[8 + i] == 0x80 && first < 0) first = i;
    ASSERT_GE(first, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(seen[8 + i], (i - first) % 5 == 0 ? 0x80 : 0xC0) << i;
    EXPECT_EQ(seen[18], 0x80);
}

} // namespace
