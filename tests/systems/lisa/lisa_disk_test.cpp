// The floppy processor with firmware of our own: it reads a sector of a 400 KB disk into the shared RAM, decoding the
// GCR itself, or writes one from there; the image file must show the written sector and nothing else.
#include "core/cpu.h"
#include "lisa_firmware.h"
#include "media/image.h"
#include "support/run_program.h"
#include "support/skip_reason.h"
#include "systems/lisa/lisa.h"

#include <gmock/gmock.h>

namespace {

using namespace lisa_test;
using testing::HasSubstr;

constexpr u32 BLOCK = 512, TAGS = 12, SINGLE_SIDED = 409'600, DISK_COPY_HEADER = 84;
constexpr Offset RESULTS = 0x20000, SHARED_TAGS = 0x1C0, SHARED_DATA = 0x200;

/// A 400 KB disk has one side; the cylinders form zones of 16 with 12, 11, 10, 9 and 8 sectors.
u32 block_of(int track, int sector) {
    constexpr int SECTORS[5] = {12, 11, 10, 9, 8};
    u32 block = 0;
    for (int t = 0; t < track; ++t) block += u32(SECTORS[t / 16]);
    return block + u32(sector);
}

Bytes sample_image() {
    Bytes image(SINGLE_SIDED);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = u8(i * 5 + i / 512 * 11 + (i >> 16));
    return image;
}

Bytes sample_tags() {
    Bytes tags(SINGLE_SIDED / BLOCK * TAGS);
    for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = u8(0xA5 ^ (i * 3));
    return tags;
}

void put_be32(Bytes& bytes, std::size_t at, u32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = u8(value >> (24 - 8 * i));
}

/// A DiskCopy 4.2 file, as its published layout has it: an 84-byte header, the data, then the tags.
Bytes disk_copy(const Bytes& data, const Bytes& tags) {
    Bytes file(DISK_COPY_HEADER);
    file[0] = 4;
    std::ranges::copy(std::string_view("Lisa"), file.begin() + 1);
    put_be32(file, 64, u32(data.size()));
    put_be32(file, 68, u32(tags.size()));
    put_be32(file, 72, 0x12345678);
    put_be32(file, 76, 0x9ABCDEF0);
    file[80] = 0; // 400 KB
    file[81] = 0x02;
    file[82] = 0x01;
    file[83] = 0x00;
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), tags.begin(), tags.end());
    return file;
}

Bytes part(const Bytes& bytes, std::size_t at, std::size_t length) {
    return {bytes.begin() + long(at), bytes.begin() + long(at + length)};
}

Bytes new_record() {
    Bytes record(TAGS + BLOCK);
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = u8(0xFF - i * 7);
    return record;
}

struct DiskRun {
    int exit_code = 0;
    u8 fdc_status = 0xEE, fdc_ready = 0, via1_port_b = 0;
    Bytes tags, data;
    std::string messages;
};

DiskRun run(const Model& model, const std::string& disk, int frames = 90) {
    const RunResult result = run_program({
        .arguments = {model.name, "-flop", disk},
        .frames = frames,
        .peeks = {{0, RESULTS, 160}, {1, SHARED_TAGS, TAGS}, {1, SHARED_DATA, BLOCK}},
        .capture_output = true,
    });
    DiskRun found{.exit_code = result.exit_code, .messages = result.output + result.errors};
    if (result.memory.size() == 3 && !result.memory[0].empty()) {
        found.fdc_status = result.memory[0][25];
        found.fdc_ready = result.memory[0][26];
        found.via1_port_b = result.memory[0][157];
        found.tags = result.memory[1];
        found.data = result.memory[2];
    }
    return found;
}

class LisaDisk : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(LisaDisk, TheFloppyProcessorReadsASectorWithItsTagsIntoTheSharedRam) {
    struct Case {
        const Model& model;
        int track, sector;
        bool upper_head = false;
    };
    const Bytes data = sample_image(), tags = sample_tags();
    write_file("disk.img", disk_copy(data, tags));
    // The drive has one head, and reads its one side whichever head the lines select.
    for (const Case& c : {Case{LISA2, 5, 3}, Case{LISA210, 40, 9}, Case{MACXL, 79, 7}, Case{LISA210, 21, 6, true}}) {
        SCOPED_TRACE(std::string(c.model.name) + (c.upper_head ? ", the upper head" : ""));
        if (!install(c.model,
                     {.flags = READ_SECTOR, .track = u8(c.track), .sector = u8(c.sector), .upper_head = c.upper_head}))
            GTEST_SKIP() << skip_reason();
        const DiskRun found = run(c.model, "./disk.img");
        ASSERT_EQ(found.exit_code, 0);
        EXPECT_EQ(found.fdc_ready, 0x5A);
        EXPECT_EQ(found.via1_port_b, 0x41); // the floppy processor raised its diagnostic line
        EXPECT_EQ(found.fdc_status, 0);     // found, and its sums held
        const u32 block = block_of(c.track, c.sector);
        EXPECT_EQ(found.tags, part(tags, block * TAGS, TAGS));
        EXPECT_EQ(found.data, part(data, block * BLOCK, BLOCK));
    }
}

TEST_F(LisaDisk, ASectorBeyondTheTrackIsNotFound) {
    if (!install(LISA2, {.flags = READ_SECTOR, .track = 70, .sector = 9}))
        GTEST_SKIP() << skip_reason(); // eight sectors there
    write_file("disk.img", sample_image());
    EXPECT_EQ(run(LISA2, "./disk.img").fdc_status, 1);
}

TEST_F(LisaDisk, AWrittenSectorLandsAloneInTheImage) {
    struct Case {
        const Model& model;
        bool disk_copy;
        int track, sector;
        bool upper_head = false;
    };
    for (const Case& c : {Case{LISA2, false, 17, 4}, Case{LISA210, true, 3, 11}, Case{MACXL, false, 66, 0},
                          Case{MACXL, true, 30, 2, true}}) {
        SCOPED_TRACE(std::string(c.model.name) + (c.upper_head ? ", the upper head" : ""));
        const Bytes record = new_record();
        if (!install(c.model, {.flags = WRITE_SECTOR,
                               .track = u8(c.track),
                               .sector = u8(c.sector),
                               .upper_head = c.upper_head,
                               .record = record}))
            GTEST_SKIP() << skip_reason();
        const Bytes data = sample_image(), tags = sample_tags();
        const Bytes before = c.disk_copy ? disk_copy(data, tags) : data;
        write_file("disk.img", before);
        const DiskRun found = run(c.model, "./disk.img");
        ASSERT_EQ(found.exit_code, 0);
        EXPECT_EQ(found.fdc_status, 0);
        const Bytes after = read_file("disk.img");
        ASSERT_EQ(after.size(), before.size());

        const u32 block = block_of(c.track, c.sector);
        Bytes expected = before;
        const u32 at = (c.disk_copy ? DISK_COPY_HEADER : 0) + block * BLOCK;
        std::copy(record.begin() + TAGS, record.end(), expected.begin() + at);
        if (c.disk_copy) {
            std::copy(record.begin(), record.begin() + TAGS,
                      expected.begin() + DISK_COPY_HEADER + SINGLE_SIDED + block * TAGS);
            std::fill(expected.begin() + 72, expected.begin() + 80, 0); // the checksums no longer hold
        }
        int changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != expected[i];
        EXPECT_EQ(changed, 0);
    }
}

// The floppy processor leaves the motor on after writing: the track goes back to the disk however the run ends.
TEST_F(LisaDisk, WhatWasWrittenSurvivesEachWayOfEnding) {
    const int track = 20, sector = 3;
    if (!install(LISA2,
                 {.flags = WRITE_SECTOR | LEAVE_RUNNING, .track = track, .sector = sector, .record = new_record()}))
        GTEST_SKIP() << skip_reason();
    const Bytes image = sample_image();
    Bytes expected = image;
    const Bytes record = new_record();
    std::copy(record.begin() + TAGS, record.end(), expected.begin() + block_of(track, sector) * BLOCK);

    write_file("disk.img", image);
    EXPECT_EQ(run(LISA2, "./disk.img").exit_code, 0);
    EXPECT_EQ(read_file("disk.img"), expected);

    write_file("disk.img", image);
    Bytes after_eject;
    run_program({.arguments = {"lisa2", "-flop", "./disk.img"}, .frames = 90, .on_frame = [&](int frame) {
                     if (frame == 80) {
                         image_unload(floppy_slot(0));
                         after_eject = read_file("disk.img");
                     }
                 }});
    EXPECT_EQ(after_eject, expected);

    write_file("disk.img", image);
    Bytes after_reset;
    run_program({.arguments = {"lisa2", "-flop", "./disk.img"},
                 .frames = 90,
                 // The user interface is taken off the keyboard first, so that F3 resets the machine.
                 .presses = {{76, KEYCODE_SCRLOCK, 1}, {80, KEYCODE_F3, 2}},
                 .on_frame = [&](int frame) {
                     if (frame == 85) after_reset = read_file("disk.img");
                 }});
    EXPECT_EQ(after_reset, expected);
}

// A reset of the machine leaves the floppy interrupt as the floppy processor last set it, until that processor,
// started again, sets it otherwise: here its firmware waits for a job and leaves the line alone.
TEST_F(LisaDisk, TheFloppyInterruptOutlastsAReset) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    bool before = false, after = true;
    run_program({.arguments = {"lisa2"},
                 .frames = 40,
                 .presses = {{20, KEYCODE_SCRLOCK, 1}, {24, KEYCODE_F3, 2}},
                 .on_frame = [&](int frame) {
                     if (frame == 10) cpunum_write_byte(1, 0x041F, 0); // FDIR up
                     if (frame == 18) before = lisa::lisa_state.fdc_irq;
                     if (frame == 34) after = lisa::lisa_state.fdc_irq;
                 }});
    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
}

// The Lisa 2 shifts the speed in a bit a pulse of its speed line, the Lisa 2/10 takes it from a register; either way
// 255 turns a disk at 238 revolutions a minute and 0 at 569, which the tachometer shows with its pulses.
TEST_F(LisaDisk, TheDriveTurnsAtTheSpeedThatEachBoardSets) {
    for (const Model& model : {LISA2, LISA210}) {
        SCOPED_TRACE(model.name);
        if (!install(model, {.speed = true})) GTEST_SKIP() << skip_reason();
        write_file("disk.img", sample_image());
        const RunResult result =
            run_program({.arguments = {model.name, "-flop", "./disk.img"}, .frames = 120, .peeks = {{1, 0x1E6, 4}}});
        const Bytes& counts = result.memory.at(0);
        const int slow = counts[0] | counts[1] << 8, fast = counts[2] | counts[3] << 8;
        ASSERT_GT(slow, 50);
        EXPECT_NEAR(double(fast) / slow, 569.0 / 238, 0.05);
    }
}

TEST_F(LisaDisk, AnImageThatWasOnlyReadIsLeftByteForByte) {
    if (!install(LISA2, {.flags = READ_SECTOR, .track = 1, .sector = 1})) GTEST_SKIP() << skip_reason();
    const Bytes file = disk_copy(sample_image(), sample_tags());
    write_file("disk.img", file);
    EXPECT_EQ(run(LISA2, "./disk.img").fdc_status, 0);
    EXPECT_EQ(read_file("disk.img"), file);
}

TEST_F(LisaDisk, DisksTheDriveCannotTakeAreRefusedAndLeftAlone) {
    if (!install(LISA2, {.flags = READ_SECTOR})) GTEST_SKIP() << skip_reason();
    const Bytes data = sample_image();
    Bytes lying = disk_copy(data, {});
    put_be32(lying, 64, 409'000);
    Bytes double_sided = data;
    double_sided.insert(double_sided.end(), data.begin(), data.end());
    const std::pair<const char*, Bytes> files[] = {
        {"cut.img", part(data, 0, SINGLE_SIDED - 1)},
        {"long.img", Bytes(SINGLE_SIDED + 1, 0x11)},
        {"empty.img", {}},
        {"lying.img", lying},
        {"double.img", double_sided}, // 800 KB: the Lisa's drive has one head
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        write_file(name, contents);
        const DiskRun found = run(LISA2, std::string("./") + name, 10);
        EXPECT_NE(found.exit_code, 0);
        EXPECT_THAT(found.messages, std::string_view(name) == "double.img" ? HasSubstr("no 800 KB disks")
                                                                           : HasSubstr("409,600 or 819,200"));
        EXPECT_EQ(read_file(name), contents);
    }
}

} // namespace
