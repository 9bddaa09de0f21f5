// Floppy drives, the format framework, and the raw, PC, dsk and d88 formats.
#include "base/text.h"
#include "media/basicdsk_device.h"
#include "media/floppy_device.h"
#include "media/formats/basicdsk.h"
#include "media/formats/d88.h"
#include "media/formats/dsk.h"
#include "media/formats/pc_dsk.h"
#include "support/file_size_limit.h"
#include "support/media_bench.h"
#include "support/zip_directory.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

// The geometry is pinned to two heads, two tracks and three sectors of 256 bytes numbered from 1.
// That makes 2 * 2 * 3 * 256 = 3072 bytes, the same layout that the raw drives below get as a
// RawDiskGeometry, so both can mount sample_raw_disk().
constexpr FloppyFormat SAMPLE_FORMAT[] = {
    {"sample", "dsk", "", basicdsk_identify_default, basicdsk_construct_default, "H[2]T[2]S[3]L[256]F[1]"}};

// The geometry is a template argument, so each instance is an ordinary function that the table of
// disks can name as its device.
template <RawDiskGeometry geometry> void raw_drive(DeviceConfigBlock& config) {
    config.add(basicdsk_floppy_specify(1, "dsk", basicdsk_loader<geometry>));
}
void framework_drive(DeviceConfigBlock& config) { config.add(floppy_device_specify(1, SAMPLE_FORMAT)); }
void pc_drive(DeviceConfigBlock& config) { config.add(floppy_device_specify(1, floppyoptions_pc)); }
void dsk_drive(DeviceConfigBlock& config) { config.add(dsk_floppy_specify(1)); }
void d88_drive(DeviceConfigBlock& config) { config.add(d88image_floppy_specify(1)); }

// The drive takes a relative step, so the target is turned into a difference: from track 1 to
// track 0 it is -1. The drive stops at its last track, so a target beyond it ends there without an
// error.
void seek_to(int track) { floppy_drive_seek(floppy_slot(), track - floppy_drive_get_current_track(floppy_slot())); }

// The result of the read is dropped. The buffer starts as 0xEE so that a read which transfers
// nothing shows as a block of 0xEE. data_id is the handle from a SectorId, which need not equal
// the sector number R.
Bytes read_sector(int side, int data_id, std::size_t length = 256) {
    Bytes data(length, 0xEE);
    floppy_drive_read_sector_data(floppy_slot(), side, data_id, data);
    return data;
}

/// The ids of one turn of the disk.
std::vector<SectorId> one_turn(int side) {
    std::vector<SectorId> ids;
    // The loop ends at once where the side gives no id. Otherwise the index flag, raised with the
    // last id of the turn, ends it. The id is stored before the flag is tested, or the last sector
    // would be lost. The next call then starts at the first sector again, which callers rely on
    // when they index the result.
    while (const auto id = floppy_drive_get_next_id(floppy_slot(), side)) {
        ids.push_back(*id);
        if (floppy_drive_get_flag_state(floppy_slot(), FLOPPY_INDEX)) break;
    }
    return ids;
}

// The disk is taken by value, so the caller's bytes stay as they were. The table uses a length of
// 700, which is not a multiple of 256, so a device that ignored the header would return sectors
// that are visibly shifted.
Bytes with_header(std::size_t length, Bytes disk) {
    disk.insert(disk.begin(), length, 0xAA);
    return disk;
}

// One case of the table: the name appears in failure traces and also selects expectations in some
// tests, so renaming a case can change what is expected of it.
struct Disk {
    const char* name;
    MediaBench::Constructor device;
    Bytes file;
};

// Every case holds the same two tracks, two sides and three 256-byte sectors with the contents of
// sample_sector(). Tests can therefore loop over the containers without knowing their headers.
std::vector<Disk> every_kind_of_disk() {
    return {
        {"raw", raw_drive<RawDiskGeometry{2, 2, 3, 256, 1}>, sample_raw_disk()},
        {"raw with a header", raw_drive<RawDiskGeometry{2, 2, 3, 256, 1, 700}>, with_header(700, sample_raw_disk())},
        {"framework", framework_drive, sample_raw_disk()},
        {"dsk", dsk_drive, sample_dsk_disk(false)},
        {"extended dsk", dsk_drive, sample_dsk_disk(true)},
        {"d88", d88_drive, sample_d88_disk()}};
}

TEST(Floppies, EverySectorIsWhereItsIdSays) {
    for (const Disk& disk : every_kind_of_disk()) {
        SCOPED_TRACE(disk.name);
        MediaBench bench(disk.device);
        ASSERT_TRUE(bench.mount(floppy_slot(), "a.dsk", disk.file));
        // The surfaces 0 to 3 stand for track and side (0,0), (0,1), (1,0) and (1,1), so the
        // second side of a track is read after a step of zero.
        for (int surface = 0; surface < 4; ++surface) {
            const int track = surface / 2, side = surface % 2;
            seek_to(track);
            const auto ids = one_turn(side);
            ASSERT_EQ(ids.size(), 3);
            for (int i = 0; i < 3; ++i) {
                // N is the length code of the sector, where the length is 128 << N, so 1 stands
                // for 256 bytes.
                EXPECT_THAT((Bytes{ids[i].C, ids[i].H, ids[i].R, ids[i].N}), ElementsAre(track, side, i + 1, 1));
                // The read goes by data_id and not by R, because the devices number their handles
                // differently: raw disks count from 1, dsk and d88 from 0.
                EXPECT_EQ(read_sector(side, ids[i].data_id), sample_sector(track, side, i + 1));
            }
        }
        // The sample disks have sides 0 and 1, so side 2 must give no id at all rather than wrap
        // round to a real side.
        EXPECT_TRUE(one_turn(2).empty());
        EXPECT_EQ(bench.messages(), "");
    }
}

/// Runs `check` on each kind of disk, mounted from "a.dsk" with the head moved on to track 1.
template <class Check> void on_each_disk_at_track_1(Check check) {
    for (const Disk& disk : every_kind_of_disk()) {
        SCOPED_TRACE(disk.name);
        // Each disk gets a bench of its own, so neither messages nor a mounted image carry over to
        // the next case.
        MediaBench bench(disk.device);
        ImageSlot& drive = floppy_slot();
        if (!bench.mount(drive, "a.dsk", disk.file)) {
            // The failure is recorded and the loop goes on. A fatal assertion would return from
            // this helper and leave the remaining kinds of disk untested.
            ADD_FAILURE() << "the disk did not mount";
            continue;
        }
        seek_to(1);
        check(disk, bench, drive);
    }
}

TEST(Floppies, AWriteChangesItsSectorAndNothingElse) {
    on_each_disk_at_track_1([](const Disk& disk, MediaBench&, ImageSlot& drive) {
        const Bytes data = random_bytes(1000, 1); // too long, for the last sector of the disk
        // Sector 3 of track 1, side 1 ends the image, so the 744 bytes beyond its 256 would
        // lengthen the file if they were stored.
        floppy_drive_write_sector_data(drive, 1, one_turn(1).at(2).data_id, data, false);
        // These handles lie outside both numberings, 0 to 2 and 1 to 3. On a raw disk an unchecked
        // 4 on side 0 would land on sector 1 of side 1, which the comparison of the whole file
        // would show.
        for (const int absent : {-1, 4, 200}) floppy_drive_write_sector_data(drive, 0, absent, data, true);
        floppy_drive_write_sector_data(drive, 2, 1, data, true);
        // The image is unloaded before the file is compared, so that anything the device still
        // holds back has been written.
        image_unload(drive);

        Bytes expected = disk.file;
        // The last 256 bytes are that last sector in each of the formats, so the expected file can
        // be built without parsing a header.
        std::copy_n(data.begin(), 256, expected.end() - 256);
        EXPECT_EQ(read_file("a.dsk"), expected);
    });
}

// The head stays where it is when a disk goes in. Most devices read the new disk there; those of raw sector dumps and
// d88 files read it at track 0 until the head moves.
TEST(Floppies, ADiskThatGoesInIsReadWhereItsDeviceStartsIt) {
    // The set holds std::string so that the lookup compares the text of disk.name and not its
    // address.
    const std::set<std::string> at_track_0 = {"raw", "raw with a header", "d88"};
    on_each_disk_at_track_1([&](const Disk& disk, MediaBench& bench, ImageSlot& drive) {
        image_unload(drive);
        ASSERT_TRUE(bench.mount(drive, "a.dsk", disk.file));
        const int track = at_track_0.contains(disk.name) ? 0 : 1;
        EXPECT_EQ(floppy_drive_get_current_track(drive), 1);
        EXPECT_EQ(one_turn(0).at(0).C, track);
        EXPECT_EQ(read_sector(0, one_turn(0).at(1).data_id), sample_sector(track, 0, 2));
        // The drive already reports track 1, so this is a step of 1 - 1 = 0. Even so the call
        // matters: it is what brings the raw and d88 devices from track 0 to the track under the
        // head.
        seek_to(1);
        EXPECT_EQ(one_turn(1).at(2).C, 1);
    });
}

// A read is true only where the disk filled the buffer: not for a sector that is not there, nor for one that runs on
// past the end of the disk.
TEST(Floppies, AReadIsTrueOnlyWhereTheDiskFilledTheBuffer) {
    on_each_disk_at_track_1([](const Disk&, MediaBench&, ImageSlot& drive) {
        const int last = one_turn(1).at(2).data_id;
        Bytes data(256);
        EXPECT_TRUE(floppy_drive_read_sector_data(drive, 1, last, data));
        EXPECT_EQ(data, sample_sector(1, 1, 3));
        // The sector has 256 bytes and nothing follows it on the disk, so 744 of the 1000 bytes
        // cannot be filled and the read has to report false.
        data.resize(1000);
        EXPECT_FALSE(floppy_drive_read_sector_data(drive, 1, last, data));
        EXPECT_FALSE(floppy_drive_read_sector_data(drive, 1, 200, data));
        EXPECT_FALSE(floppy_drive_read_sector_data(drive, 2, last, data));
    });
}

// A dump that leaves out the disk's last sectors reads them as blank, the same before a write beyond them as after it,
// where the device would leave the buffer as it was.
TEST(Floppies, ARawDiskThatLeavesOutItsLastSectorsReadsThemAsZeros) {
    MediaBench bench(raw_drive<RawDiskGeometry{2, 2, 3, 256, 1}>);
    Bytes file = sample_raw_disk();
    // Eight of the twelve sectors are kept: the six of track 0 and sectors 1 and 2 of track 1,
    // side 0. Sector 3 of that side and all of side 1 are left out.
    file.resize(8 * 256);
    ASSERT_TRUE(bench.mount(floppy_slot(), "a.dsk", file));
    seek_to(1);
    // Read as good sectors: a failed read would be a data error for the guest of every short dump.
    const auto read_well = [](int side, int sector) {
        // The buffer starts as 0xEE, so the zeros expected below must come from the device and
        // cannot be left over from the setup.
        Bytes data(256, 0xEE);
        EXPECT_TRUE(floppy_drive_read_sector_data(floppy_slot(), side, sector, data)) << side << ", " << sector;
        return data;
    };
    EXPECT_EQ(read_well(0, 2), sample_sector(1, 0, 2));
    EXPECT_EQ(read_well(0, 3), Bytes(256, 0));
    // This sector starts at byte 10 * 256 = 2560, while the file ends at 2048. Afterwards sector 1
    // is a gap in front of written data and sector 3 still lies behind it, and both must read as
    // zeros.
    EXPECT_TRUE(floppy_drive_write_sector_data(floppy_slot(), 1, 2, Bytes(256, 0x99), false));
    EXPECT_EQ(read_well(1, 1), Bytes(256, 0));
    EXPECT_EQ(read_well(1, 2), Bytes(256, 0x99));
    EXPECT_EQ(read_well(1, 3), Bytes(256, 0));
}

TEST(Floppies, AZippedDiskIsWriteProtected) {
    for (const Disk& disk : every_kind_of_disk()) {
        MediaBench bench(disk.device);
        write_file("a.dsk", disk.file);
        shell("zip a.zip a.dsk");
        // The archive's bytes are taken before the mount, so the comparison at the end shows that
        // neither the attempted writes nor the unload touched it.
        const Bytes archive = read_file("a.zip");
        ASSERT_TRUE(image_load(floppy_slot(), "./a.zip")) << disk.name;
        EXPECT_TRUE(floppy_status(floppy_slot(), 0) & FLOPPY_WRITE_PROTECTED);
        exercise_floppy_drive(floppy_slot());
        image_unload(floppy_slot());
        EXPECT_EQ(read_file("a.zip"), archive);
        // Said once, as the disk went in, and not at each write that the guest tried.
        EXPECT_EQ(bench.messages(), "./a.zip/a.dsk: the guest may not write it, as it is inside an archive\n");
    }
}

// A disk in an archive whose stored bytes end before the length that the archive gives is refused with that length
// before its drive reads any of it, however far into the disk they end: each kind of disk, and one of 400 KB whose
// sectors the drive would read only as the guest asks for them.
TEST(Floppies, AZippedDiskThatIsCutShortIsRefusedWithItsLengthBeforeItsDriveSeesIt) {
    std::vector<Disk> disks = every_kind_of_disk();
    // The geometry fits the length exactly: 80 * 2 * 10 * 256 = 409600 bytes, which is 400 KiB.
    disks.push_back({"raw of 400 KB", raw_drive<RawDiskGeometry{80, 2, 10, 256, 1}>, random_bytes(400_KiB, 3)});
    for (const Disk& disk : disks) {
        MediaBench bench(disk.device);
        for (const double kept : {0.5, 0.95}) {
            SCOPED_TRACE(strprintf("%s, %.0f %% of its stream", disk.name, kept * 100));
            write_file("a.dsk", disk.file);
            // zip adds to an archive that already exists, and the one from the pass before has
            // been cut, so it is removed first. The -m option deletes a.dsk once it is stored,
            // which is why the disk is written anew on each pass.
            std::filesystem::remove("a.zip");
            ASSERT_EQ(shell("zip -q -X -m a.zip a.dsk").exit_code, 0);
            cut_member_stream("a.zip", kept);
            EXPECT_FALSE(image_load(floppy_slot(), "./a.zip"));
            // Both passes share a bench. The exact comparison holds on the second one because
            // messages() clears what it returns.
            EXPECT_EQ(bench.messages(),
                      strprintf("./a.zip/a.dsk: the archive's member is shorter than the archive says (%zu bytes)\n",
                                disk.file.size()));
            EXPECT_FALSE(image_exists(floppy_slot()));
        }
    }
}

TEST(Floppies, ALongWriteStopsAtTheEndOfASectorWithAHeader) {
    for (const Disk& disk :
         {Disk{"dsk", dsk_drive, sample_dsk_disk(true)}, Disk{"d88", d88_drive, sample_d88_disk()}}) {
        MediaBench bench(disk.device);
        bench.mount(floppy_slot(), "a.dsk", disk.file);
        // Handle 2 is the third sector here, as both formats count from 0. The data is 344 bytes
        // too long and would run over the headers that follow the sector in the file.
        floppy_drive_write_sector_data(floppy_slot(), 0, 2, Bytes(600, 0x77), true);
        EXPECT_EQ(one_turn(0).at(2).flags, SECTOR_DELETED_DATA);
        // A count below 256 would mean a short write and one above it an overrun. The disk is
        // still mounted, so the write must reach the file without an unload.
        EXPECT_EQ(std::ranges::count(read_file("a.dsk"), 0x77), 256) << disk.name;
    }
}

// An extended dsk may give a sector no bytes in the file; a write to it stores nothing, so it fails, and the user is
// told once.
TEST(Floppies, AWriteToASectorThatTheFileGivesNoRoomFails) {
    // The offsets lead to the two length bytes in each sector's entry on track 0, side 0. The
    // first entry starts at 256 + 24 = 280, so its length is at 286 and 287, and that of the next
    // entry at 294 and 295.
    constexpr int FIRST_TRACK = 256, SECTOR_LIST = FIRST_TRACK + 24, ENTRY = 8, LENGTH = 6, SECTORS = 3;
    Bytes file = sample_dsk_disk(true);
    for (int i = 0; i < SECTORS; ++i)
        file[SECTOR_LIST + i * ENTRY + LENGTH] = file[SECTOR_LIST + i * ENTRY + LENGTH + 1] = 0;
    MediaBench bench(dsk_drive);
    ASSERT_TRUE(bench.mount(floppy_slot(), "a.dsk", file));
    // Whatever the mount reported is discarded here, so the exact comparison below sees the
    // messages of the writes alone.
    bench.messages();
    for (int tries = 0; tries < 2; ++tries)
        EXPECT_FALSE(floppy_drive_write_sector_data(floppy_slot(), 0, 1, Bytes(256), true));
    EXPECT_EQ(bench.messages(), "./a.dsk: the file could not be written: a sector that the guest writes has no room in "
                                "the file\n");
    // The file must be identical, so the deleted mark that was asked for with the refused write is
    // not stored either.
    EXPECT_EQ(read_file("a.dsk"), file);
    // Side 1 keeps its room in the file. A write to it must still find its place after a track
    // whose sectors take no bytes.
    EXPECT_TRUE(floppy_drive_write_sector_data(floppy_slot(), 1, 1, Bytes(256, 0x55), false));
    EXPECT_EQ(std::ranges::count(read_file("a.dsk"), 0x55), 256);
}

TEST(Floppies, D88StatusBytesMarkSectorsUntilTheyAreWritten) {
    // Each sector is a 16-byte header followed by 256 bytes of data, so the headers lie 272 bytes
    // apart. The status of the second sector is at 688 + 272 + 8 = 968.
    constexpr int FIRST_SECTOR = 0x2B0, SECTOR_SPAN = 16 + 256, DELETED = 7, STATUS = 8;
    Bytes file = sample_d88_disk();
    file[FIRST_SECTOR + STATUS] = 0xA0;
    file[FIRST_SECTOR + SECTOR_SPAN + STATUS] = 0xB0;
    file[FIRST_SECTOR + 2 * SECTOR_SPAN + DELETED] = 0x10;
    file[FIRST_SECTOR + 2 * SECTOR_SPAN + STATUS] = 0xB0;
    MediaBench bench(d88_drive);
    ASSERT_TRUE(bench.mount(floppy_slot(), "a.d88", file));
    const auto flags = [] {
        std::vector<u32> flags;
        for (const SectorId& id : one_turn(0)) flags.push_back(id.flags);
        return flags;
    };
    // Status 0xA0 is reported as an error in the id and 0xB0 as one in the data. The deleted mark
    // is a separate byte, so the third sector carries both flags.
    EXPECT_THAT(flags(),
                ElementsAre(SECTOR_ID_CRC_ERROR, SECTOR_DATA_CRC_ERROR, SECTOR_DELETED_DATA | SECTOR_DATA_CRC_ERROR));
    // A write clears the error status and sets the deleted mark from its last argument. The first
    // sector ends up deleted and the third plain, while the second, which is not written, keeps
    // its error.
    floppy_drive_write_sector_data(floppy_slot(), 0, 0, Bytes(256), true);
    floppy_drive_write_sector_data(floppy_slot(), 0, 2, Bytes(256), false);
    EXPECT_THAT(flags(), ElementsAre(SECTOR_DELETED_DATA, SECTOR_DATA_CRC_ERROR, 0));
}

TEST(Floppies, DamagedDisksAreReportedAndKeepWhatIsThere) {
    MediaBench bench(dsk_drive);
    Bytes file = sample_dsk_disk(false);
    // The cut leaves the disk header, the whole of the first side's track (256 + 3 * 256 = 1024
    // bytes), the next track header and 300 bytes of data. These hold one sector and 44 bytes of
    // the second, so side 1 shows two ids: a sector that is cut part way still counts.
    file.resize(256 + 1024 + 256 + 300);
    ASSERT_TRUE(bench.mount(floppy_slot(), "cut.dsk", file));
    EXPECT_THAT(bench.messages(), HasSubstr("cut short"));
    EXPECT_EQ(one_turn(1).size(), 2);
    exercise_floppy_drive(floppy_slot());
    // Exercising the drive must not extend the file to the length that its headers promise.
    EXPECT_EQ(read_file("cut.dsk").size(), file.size());

    file = random_bytes(5000, 2);
    // A file that is not a dsk at all still mounts, as a disk without tracks, and the drive must
    // leave its bytes alone.
    ASSERT_TRUE(bench.mount(floppy_slot(), "foreign.dsk", file));
    EXPECT_THAT(bench.messages(), HasSubstr("no tracks"));
    exercise_floppy_drive(floppy_slot());
    EXPECT_EQ(read_file("foreign.dsk"), file);
}

TEST(Floppies, DskformDisksMountAndDsktransReadsWhatWasWritten) {
    for (const std::string type : {"dsk", "edsk"}) {
        MediaBench bench(dsk_drive);
        ASSERT_EQ(shell("dskform -type " + type + " -format cpcdata a.dsk").exit_code, 0);
        ASSERT_TRUE(image_load(floppy_slot(), "./a.dsk"));
        seek_to(39);
        const auto ids = one_turn(0);
        ASSERT_EQ(ids.size(), 9);
        const Bytes data = random_bytes(512, 3);
        // The sector is looked up by its id, so the order of the ids round the track does not
        // matter. The nine ids of this format run from 0xC1 to 0xC9.
        const SectorId last = *std::ranges::find(ids, 0xC9, &SectorId::R);
        // A freshly formatted sector is filled with 0xE5, so this also shows that the handle leads
        // to formatted data before it is overwritten.
        EXPECT_THAT(read_sector(0, last.data_id, 512), Each(0xE5));
        floppy_drive_write_sector_data(floppy_slot(), 0, last.data_id, data, false);
        image_unload(floppy_slot());

        ASSERT_EQ(shell("dsktrans -format cpcdata -otype raw a.dsk a.raw").exit_code, 0);
        const Bytes raw = read_file("a.raw");
        ASSERT_EQ(raw.size(), 40 * 9 * 512);
        // Sector 0xC9 of track 39 is the last one of the one-sided disk, so in the raw dump of 40
        // * 9 * 512 bytes it fills the final 512.
        EXPECT_EQ(Bytes(raw.end() - 512, raw.end()), data);
    }
}

TEST(Floppies, DisksMadeByDsktransReadAndWriteAsItSeesThem) {
    const struct {
        const char *type, *format;
        int tracks, sides, first_id;
    } cases[] = {
        {"dsk", "cpcdata", 40, 1, 0xC1},
        {"edsk", "cpcdata", 40, 1, 0xC1},
        {"dsk", "ibm720", 80, 2, 1},
        {"edsk", "ibm720", 80, 2, 1},
    };
    constexpr int SECTORS = 9, LENGTH = 512;
    for (const auto& [type, format, tracks, sides, first_id] : cases) {
        SCOPED_TRACE(std::string(type) + " " + format);
        MediaBench bench(dsk_drive);
        Bytes raw = random_bytes(tracks * sides * SECTORS * LENGTH, 4);
        write_file("in.raw", raw);
        const std::string options = std::string(" -format ") + format + " ";
        ASSERT_EQ(shell("dsktrans -itype raw" + options + "-otype " + type + " in.raw a.dsk").exit_code, 0);
        ASSERT_TRUE(image_load(floppy_slot(), "./a.dsk"));

        // Raw dumps run by track, then side, then sector. For ibm720, track 40, side 1, id 5 this
        // gives ((40 * 2 + 1) * 9 + 5 - 1) * 512 = 375296. The captures are written as copies
        // because lambdas could not capture structured bindings by name before C++20.
        const auto offset_of = [sides = sides, first_id = first_id](int track, int side, int id) {
            return ((track * sides + side) * SECTORS + id - first_id) * LENGTH;
        };
        const int middle = tracks / 2, last_side = sides - 1;
        // The first, the middle and the last track are sampled. On a one-sided format last_side is
        // 0, so the same pairs work for both formats.
        for (const auto& [track, side] : {std::pair{0, 0}, {middle, last_side}, {tracks - 1, last_side}}) {
            seek_to(track);
            const auto ids = one_turn(side);
            ASSERT_EQ(ids.size(), SECTORS) << track << "/" << side;
            for (const SectorId& id : ids) {
                EXPECT_EQ(id.C, track);
                const auto start = raw.begin() + offset_of(track, side, id.R);
                EXPECT_EQ(read_sector(side, id.data_id, LENGTH), Bytes(start, start + LENGTH)) << track << "/" << side;
            }
        }
        seek_to(middle);
        const std::vector<SectorId> ids = one_turn(last_side);
        // The fifth sector of the track is chosen, id 0xC5 or 5 depending on the format.
        const SectorId target = *std::ranges::find(ids, first_id + 4, &SectorId::R);
        const Bytes data = random_bytes(LENGTH, 5);
        floppy_drive_write_sector_data(floppy_slot(), last_side, target.data_id, data, false);
        image_unload(floppy_slot());

        ASSERT_EQ(shell("dsktrans" + options + "-otype raw a.dsk out.raw").exit_code, 0);
        // The same change is made to the source image, so the comparison covers the whole disk:
        // the new sector has to be in place and every other one unchanged.
        std::ranges::copy(data, raw.begin() + offset_of(middle, last_side, target.R));
        EXPECT_TRUE(read_file("out.raw") == raw);
    }
}

TEST(Floppies, DeletedMarksAndDoubleSteps) {
    MediaBench bench(raw_drive<RawDiskGeometry{2, 2, 3, 256, 1, 0, true}>);
    bench.mount(floppy_slot(), "a.dsk", sample_raw_disk());
    // With double steps the two tracks of the disk span four positions of the drive. The seek to
    // 100 stops at position 3, which reads disk track 3 / 2 = 1.
    seek_to(100);
    EXPECT_EQ(floppy_drive_get_current_track(floppy_slot()), 3);
    EXPECT_EQ(read_sector(0, 2), sample_sector(1, 0, 2));
    // Raw sectors count from 1, so handle 0 is absent and the buffer must keep its filling.
    EXPECT_THAT(read_sector(0, 0), Each(0xEE));
    // A raw dump has room for sector data alone, so the deleted mark must be kept by the device.
    // Handle 2 is the second sector, hence the flag at index 1 below.
    floppy_drive_write_sector_data(floppy_slot(), 1, 2, Bytes(256), true);
    const auto ids = one_turn(1);
    EXPECT_THAT((std::vector{ids.at(0).flags, ids.at(1).flags, ids.at(2).flags}),
                ElementsAre(0, SECTOR_DELETED_DATA, 0));
}

TEST(FloppyDrive, MotorReadyAndIndex) {
    MediaBench bench(dsk_drive);
    ImageSlot& drive = floppy_slot();
    // The callbacks are lambdas without captures, so the counters have to be static. They are
    // reset on the next line because statics keep their values when the test is repeated in the
    // same process.
    static int pulses, changes;
    pulses = changes = 0;
    floppy_drive_set_index_pulse_callback(drive, [](ImageSlot&) { ++pulses; });
    floppy_drive_set_ready_state_change_callback(drive, [](ImageSlot&, bool) { ++changes; });
    const auto switch_on = [&] {
        floppy_drive_set_motor_state(drive, true);
        floppy_drive_set_ready_state(drive, true, true);
        bench.machine.run_for(0.999);
    };
    switch_on();
    // Without a disk, switching the motor and the ready line on has no effect on the status. The
    // single change counted further down thus belongs to the second run.
    EXPECT_EQ(floppy_status(drive), FLOPPY_WRITE_PROTECTED);
    bench.mount(drive, "a.dsk", sample_dsk_disk(false));
    // Stepping outwards from track 0 must stay there and leave the track 0 flag set.
    floppy_drive_seek(drive, -5);
    switch_on();
    EXPECT_EQ(floppy_status(drive), FLOPPY_MOTOR_ON | FLOPPY_READY | FLOPPY_TRACK_0);
    EXPECT_EQ(pulses, 300);
    EXPECT_EQ(changes, 1);
    // The ready routine hears of every change made along with the ready bit, and of none made without it.
    floppy_drive_set_flag_state(drive, FLOPPY_READY | FLOPPY_WRITE_PROTECTED, true);
    // Both bits are already set, so this repeat changes nothing and must not be counted. The call
    // before it did count, because write protection was new.
    floppy_drive_set_flag_state(drive, FLOPPY_READY | FLOPPY_WRITE_PROTECTED, true);
    floppy_drive_set_flag_state(drive, FLOPPY_WRITE_PROTECTED, false);
    EXPECT_EQ(changes, 2);
}

TEST(FloppyFramework, PcDisksAreCreatedAndKnownByTheirSize) {
    MediaBench bench(pc_drive);
    ImageSlot& drive = floppy_slot();
    // The file does not exist, so loading it creates a disk in the default format: one side of 80
    // tracks with 9 sectors of 512 bytes, 368640 bytes of 0xFF.
    ASSERT_TRUE(image_load(drive, "./default.img"));
    EXPECT_EQ(read_file("default.img"), Bytes(80 * 9 * 512, 0xFF));

    ResolvedOptions choice = option_resolution_create(floppy_option_guide, floppyoptions_pc[0].option_spec);
    // Two heads double the default size to 737280 bytes. The load that follows has to recognise
    // the geometry from that size.
    option_resolution_add_param(choice, "heads", "2");
    ASSERT_TRUE(image_create(drive, "./720.IMG", 0, &choice));
    ASSERT_TRUE(image_load(drive, "./720.IMG"));
    FloppyImage& disk = *floppy_device_get_image(drive);
    EXPECT_EQ(floppy_get_tracks_per_disk(disk), 80);
    EXPECT_EQ(floppy_get_sector_count(disk, 1, 79), 9);

    // The bytes are those of a good disk, so it is the extension that gets it refused. The
    // upper-case IMG above was accepted, so case does not matter there.
    EXPECT_FALSE(bench.mount(drive, "720.txt", read_file("720.IMG")));
    EXPECT_FALSE(bench.mount(drive, "odd.img", Bytes(1000, 1)));
    EXPECT_THAT(bench.messages(), HasSubstr("odd.img: not a disk in a format that this system reads (dsk ima img)"));
    EXPECT_EQ(read_file("odd.img"), Bytes(1000, 1));
}

// On a full disk a new file can be made but takes nothing. A disk whose making failed leaves no file, nor does one
// that never took a byte of what the guest wrote to it; the guest is told of the write, and the user why.
TEST(FloppyFramework, ANewDiskThatCannotBeWrittenLeavesNoFile) {
    {
        MediaBench bench(pc_drive);
        {
            // The limit lasts for this scope alone, so that the checks afterwards run without it.
            const FileSizeLimit full(0);
            EXPECT_FALSE(image_load(floppy_slot(), "./formatted.img"));
        }
        EXPECT_FALSE(std::filesystem::exists("formatted.img"));
        EXPECT_THAT(bench.messages(),
                    HasSubstr("formatted.img: the new disk could not be written: it would be longer than "
                              "this process may write"));
    }
    MediaBench bench(raw_drive<RawDiskGeometry{2, 2, 3, 256, 1}>);
    ImageSlot& drive = floppy_slot();
    const auto write_a_sector = [&] {
        // A missing file is created by the load. The checks here are non-fatal because a fatal
        // assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(image_load(drive, "./new.dsk"));
        EXPECT_TRUE(image_has_been_created(drive));
        return floppy_drive_write_sector_data(drive, 0, 1, Bytes(256, 0x42), false);
    };
    {
        const FileSizeLimit full(0);
        EXPECT_FALSE(write_a_sector());
        // The disk is unloaded while the limit still holds, so the unload has no chance to store
        // the sector after all.
        image_unload(drive);
    }
    EXPECT_FALSE(std::filesystem::exists("new.dsk"));
    EXPECT_THAT(bench.messages(), HasSubstr("new.dsk: the file could not be written: it would be longer than this "
                                            "process may write"));

    EXPECT_TRUE(write_a_sector());
    image_unload(drive);
    // The sector written is the first of the disk, so the file ends right after its 256 bytes.
    EXPECT_EQ(read_file("new.dsk"), Bytes(256, 0x42));
    // An empty file is kept here because no write to it failed. That is what sets it apart from
    // the disk above, which is removed.
    ASSERT_TRUE(image_create(drive, "./blank.dsk"));
    image_unload(drive);
    EXPECT_EQ(read_file("blank.dsk"), Bytes()) << "a new disk that was not written is kept";
}

TEST(FloppyFramework, TransfersRunOverSectorsAndFailuresAreReported) {
    MediaBench bench(framework_drive);
    Bytes file = random_bytes(12 * 256, 4);
    bench.mount(floppy_slot(), "a.dsk", file);
    FloppyImage& disk = *floppy_device_get_image(floppy_slot());
    Bytes data = random_bytes(400, 5), read(400);
    // The offset may pass the end of the named sector: 300 from sector 1 is byte 44 of sector 2.
    // The 400 bytes fill the remaining 212 there and go on for 188 in sector 3.
    EXPECT_EQ(floppy_write_sector(disk, 1, 0, 1, 300, data), FloppyError::SUCCESS);
    std::ranges::copy(data, file.begin() + 3 * 256 + 300);
    EXPECT_EQ(read_file("a.dsk"), file);
    EXPECT_EQ(floppy_read_sector(disk, 1, 0, 2, 44, read), FloppyError::SUCCESS);
    EXPECT_EQ(read, data);
    // Sector 3 is the last of its track and has 256 bytes, so a transfer of 400 fails instead of
    // running on to another track.
    EXPECT_EQ(floppy_read_sector(disk, 0, 0, 3, 0, read), FloppyError::SEEK);

    const FilePtr unwritable = kalp_fopen_memory(file);
    for (const bool read_only : {false, true}) {
        FloppyImage other;
        ASSERT_EQ(floppy_open(other, *unwritable, "", SAMPLE_FORMAT[0], read_only), FloppyError::SUCCESS);
        // The stream takes no writes in either pass. Opened as read-only the disk refuses by
        // itself; otherwise the failure of the stream comes back as NO_SPACE.
        EXPECT_EQ(floppy_write_sector(other, 0, 0, 1, 0, data),
                  read_only ? FloppyError::READ_ONLY : FloppyError::NO_SPACE);
    }
}

FloppyError construct_four_byte_tracks(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions*) {
    // Track n occupies the four bytes at n * 4 and the head is ignored. The read reports success
    // even past the end of the file, which lets a test load tracks that do not exist yet.
    floppy_callbacks(floppy) = {
        .read_track =
            [](FloppyImage& image, int, int track, u64 offset, std::span<u8> buffer) {
                floppy_image_read(image, buffer, track * 4 + offset);
                return FloppyError::SUCCESS;
            },
        .write_track = [](FloppyImage& image, int, int track, u64 offset,
                          std::span<const u8> data) { return floppy_image_write(image, data, track * 4 + offset); },
        .get_track_size = [](FloppyImage&, int, int) { return 4u; },
    };
    return FloppyError::SUCCESS;
}

TEST(FloppyFramework, TheBestVoteWinsAndCachedTracksAreWrittenBack) {
    // Two formats give the same vote of 100, so the test also settles ties: the earlier one in the
    // list wins.
    static constexpr auto sure = [](FloppyImage&, const FloppyFormat&) { return 100; };
    static constexpr FloppyFormat FORMATS[] = {{"modest", "", "", nullptr, construct_four_byte_tracks},
                                               {"first", "dsk", "", sure, construct_four_byte_tracks},
                                               {"second", "dsk", "", sure, construct_four_byte_tracks}};
    MediaBench bench([](DeviceConfigBlock& config) { config.add(floppy_device_specify(1, FORMATS)); });
    bench.mount(floppy_slot(), "a.dsk", as_bytes("abcd"));
    FloppyImage& disk = *floppy_device_get_image(floppy_slot());
    EXPECT_EQ(disk.format->name, "first");

    std::span<u8> track;
    floppy_load_track(disk, 0, 0, false, track);
    floppy_write_track(disk, 0, 0, as_bytes("efgh"));
    // Track 0 was loaded before floppy_write_track() replaced it, so this load must return the new
    // bytes and not the old copy. Loading with true marks the track as one to be written back
    // after changes through the span.
    floppy_load_track(disk, 0, 0, true, track);
    track[0] = 'E';
    // Loading another track reuses the span, and the 'E' put into track 0 must not be lost by it.
    floppy_load_track(disk, 0, 2, true, track);
    track[1] = 'X';
    image_unload(floppy_slot());
    // Track 1 was skipped, so bytes 4 to 7 are 0xFF, as is the rest of track 2 around the X at 2 *
    // 4 + 1 = 9. The unload is what stores that last track.
    EXPECT_EQ(read_text_file("a.dsk"), "Efgh\xFF\xFF\xFF\xFF\xFFX\xFF\xFF");
}

// The drive's list is the formats' lists merged: a name given twice is kept once, but only when it is written alike.
TEST(FloppyFramework, TheDrivesExtensionsAreThoseOfItsFormats) {
    static constexpr FloppyFormat FORMATS[] = {{"one", "dsk img", "", nullptr, construct_four_byte_tracks},
                                               {"two", "img DSK ima", "", nullptr, construct_four_byte_tracks}};
    // The first list keeps its order, and the second adds DSK and ima but not img.
    EXPECT_EQ(floppy_device_specify(1, FORMATS).extensions, "dsk img DSK ima");
    EXPECT_EQ(floppy_device_specify(1, floppyoptions_pc).extensions, "dsk ima img");
}

TEST(CreateOptions, ValuesAreCheckedAgainstTheirLists) {
    using enum OptionResolutionError;
    const struct {
        const char *option_spec, *text;
        OptionResolutionError error;
        int value;
    } cases[] = {
        {"H[1]T40/[80]", "40", SUCCESS, 40},
        {"T40/[80]", "60", OUT_OF_RANGE, 80},
        {"T40/[80]", "20", OUT_OF_RANGE, 80},
        {"T40/[80]", "100", SUCCESS, 100},
        {"T1-[18]-255", "7", SUCCESS, 7},
        {"T40/[80]", "-1", SUCCESS, 80},
        {"T40", "-5", NOT_SPECIFIED, -1},
        {"H[1]", "1", UNKNOWN_PARAMETER, -1},
        {"T[1-2]", "1", SYNTAX, -1},
        {"T1--2", "1", SYNTAX, -1},
        {"TH1", "1", SYNTAX, -1},
    };
    // Brackets mark the default. With "T40/[80]" a 60 lies between the listed values and is
    // refused, leaving 80, while 100 is accepted although it is past the list. The value -1
    // selects the default, and fails where there is none.
    for (const auto& [option_spec, text, error, value] : cases) {
        ResolvedOptions options = option_resolution_create(floppy_option_guide, option_spec);
        EXPECT_EQ(option_resolution_add_param(options, "tracks", text), error) << option_spec << " " << text;
        // Finishing comes before the lookup so that a parameter without an accepted value gets its
        // default. A specification that is malformed or lacks the parameter yields -1.
        option_resolution_finish(options);
        EXPECT_EQ(option_resolution_lookup_int(options, 'T'), value) << option_spec << " " << text;
    }
    // The brackets round the default do not split a range, and a single value becomes a range with
    // equal ends.
    EXPECT_THAT(option_resolution_listranges("S1-[18]-255/300", 'S').value(),
                ElementsAre(OptionRange{1, 255}, OptionRange{300, 300}));
    EXPECT_STREQ(option_resolution_error_string(SPECIFIED_TWICE), "Paramter specified multiple times");
    // A value outside the enumeration gives a null pointer, so callers need a check before they
    // print it.
    EXPECT_EQ(option_resolution_error_string(OptionResolutionError(9)), nullptr);
}

} // namespace
