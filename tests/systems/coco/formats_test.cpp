// The Color Computer's tape and disk images.
#include "base/byte_writer.h"
#include "base/spans.h"
#include "media/utilities.h"
#include "systems/coco/formats.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using enum FloppyError;

// Bound by position, like the indices 0, 2 and 3 used further down, so reordering the format table
// changes which format these tests exercise.
const FloppyFormat& DMK = coco::floppyoptions_coco[3];

// One in-memory file and the image opened over it. The bytes stay in the file when the image is
// closed, so a test can create, close and open again, or alter the bytes in between.
struct Disk {
    FileHandle file = {.kind = FILE_BUFFER};
    FloppyImage image;

    FloppyError open(std::string_view extension) {
        return floppy_open_choices(image, file, extension, coco::floppyoptions_coco, false);
    }

    FloppyError create(const FloppyFormat& format,
                       const std::vector<std::pair<const char*, const char*>>& settings = {}) {
        // Without settings the format's own defaults stand, which for DMK give 18 sectors a track.
        ResolvedOptions options = option_resolution_create(floppy_option_guide, format.option_spec);
        for (const auto& [name, value] : settings) option_resolution_add_param(options, name, value);
        return floppy_create(image, file, format, &options);
    }

    // Heads, tracks and the sectors of track 0 on head 0; all three are 0 after a refused open.
    std::array<int, 3> shape() {
        return {floppy_get_heads_per_disk(image), floppy_get_tracks_per_disk(image),
                floppy_get_sector_count(image, 0, 0)};
    }
};

// A header that gives more sides, tracks or longer sectors than its format has is refused, with its reason: the tracks
// of a short file are as many as the header declares, and a guest's write on the last would extend the file to them.
TEST(CocoDisks, HeadersGiveTheGeometryOrAreRefused) {
    // The total fills the first three bytes, high byte first: 2 * 40 * 9 = 720 is stored as 00 02
    // D0. Tracks follow by division, 720 / (2 * 9) = 40.
    const auto os9 = [](int total, int sectors) {
        return ByteWriter().be32(u32(total) << 8).pad_to(16).byte(1).be16(u16(sectors)).data;
    };
    // Each start is padded to its size, and an empty shape means refusal. The first file holds
    // 92,160 / (18 * 256) = 20 tracks, yet counts as the full 35.
    const struct {
        const char* extension;
        Bytes start;
        std::size_t size;
        std::array<int, 3> shape;
        const char* refusal = "";
    } cases[] = {
        {"dsk", {}, 92'160, {1, 35, 18}},
        {"dsk", {10, 2}, 2 + 2 * 80 * 10 * 256, {2, 80, 10}},
        {"dsk", {5, 2, 3}, 3 + 1024, {2, 35, 5}}, // sectors of 1 KiB, of which the file holds one
        {"dsk", {18, 1, 9}, 3 + 65'536, {}},
        {"dsk", {0xC6, 0xFF, 0x08}, 3, {}, "gives 255 sides and sector size code 8"},
        {"dsk", {18, 3}, 2, {}, "gives 3 sides and sector size code 1"},
        {"dsk", {18, 2, 4}, 3 + 2048, {}, "gives 2 sides and sector size code 4"},
        {"dsk", {0}, 257, {}},
        {"os9", os9(2 * 40 * 9, 9), 512, {2, 40, 9}},
        {"os9", os9(2 * 255 * 255, 255), 512, {2, 255, 255}},
        {"os9", os9(2 * 256 * 18, 18), 512, {}, "gives 256 tracks of 18 sectors, where a disk has at most 255 of 255"},
        {"os9", os9(2 * 40 * 256, 256), 512, {}, "gives 40 tracks of 256 sectors"},
        {"os9", {}, 512, {}},
        {"vdk", {'d', 'k', 12, 0, 0x10, 0x11, 0, 0, 1, 1}, 12 + 4608, {}},
        {"dmk", {0, 1, 100, 0, 0x10}, 116, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.start));
        Disk disk;
        disk.file.data = ByteWriter().bytes(test.start).pad_to(test.size).data;
        EXPECT_EQ(disk.open(test.extension), test.shape[0] ? SUCCESS : INVALID_IMAGE);
        EXPECT_EQ(disk.shape(), test.shape);
        // An empty refusal matches any text, so those cases check only the result and the shape.
        EXPECT_THAT(disk.image.refusal, testing::HasSubstr(test.refusal));
    }
}

TEST(CocoDisks, ACreatedDiskIsRecognisedAndKeepsItsSectors) {
    const Bytes data(256, 0x5A);
    // Format 3 is reopened as "dsk", so there the content has to decide, not the extension.
    for (const auto& [format, extension] : {std::pair{0, "dsk"}, {2, "vdk"}, {3, "dsk"}}) {
        Disk disk;
        ASSERT_EQ(disk.create(coco::floppyoptions_coco[format], {{"heads", "2"}, {"tracks", "40"}}), SUCCESS);
        // The very last sector, so a geometry that comes back smaller cannot reach it.
        EXPECT_EQ(floppy_write_sector(disk.image, 1, 39, 18, 0, data), SUCCESS);
        floppy_close(disk.image);

        ASSERT_EQ(disk.open(extension), SUCCESS);
        EXPECT_EQ(disk.image.format, &coco::floppyoptions_coco[format]);
        EXPECT_THAT(disk.shape(), testing::ElementsAre(2, 40, 18));
        Bytes read(256);
        EXPECT_EQ(floppy_read_sector(disk.image, 1, 39, 18, 0, read), SUCCESS);
        EXPECT_EQ(read, data);
    }
}

TEST(CocoDisks, DmkTracksAreInterleavedAndCheckedAgainstTheirLength) {
    Disk disk;
    ASSERT_EQ(disk.create(DMK), SUCCESS);
    std::vector<int> ids;
    // The index is the number of ids found so far, and the first failing index ends the loop.
    for (FloppySectorInfo info; !failed(floppy_get_indexed_sector_info(disk.image, 0, 0, int(ids.size()), info));)
        ids.push_back(info.id);
    // Consecutive sectors lie 7 places apart, modulo 18: sector 3 is at 14, and sector 4 at 21 -
    // 18 = 3.
    EXPECT_THAT(ids, testing::ElementsAre(1, 14, 9, 4, 17, 12, 7, 2, 15, 10, 5, 18, 13, 8, 3, 16, 11, 6));

    // A controller's CRC runs from the three sync bytes, and ends at 0.
    const auto id = slice(disk.file.data, 16 + 168, 10), data = slice(disk.file.data, 16 + 212, 262);
    // The 10 bytes are three sync bytes, a mark, four of address and two of CRC; the 262 are the
    // same around 256 bytes of data.
    EXPECT_EQ(ccitt_crc16(0xFFFF, id), 0);
    EXPECT_EQ(ccitt_crc16(0xFFFF, data), 0);

    Bytes sector(256);
    const auto reread = [&] {
        disk.open("dmk");
        return floppy_read_sector(disk.image, 0, 0, 1, 0, sector);
    };
    // The slices are views, so this changes the file itself.
    data[100] ^= 1;
    EXPECT_EQ(reread(), INVALID_IMAGE);
    // The size code counts doublings of 128 bytes: 128 << 25 is 2^32.
    id[7] = 25; // a sector of 4 GiB
    // With a fresh CRC the address passes its check, leaving the size to be caught.
    store_be<u16>(&id[8], ccitt_crc16(0xFFFF, id.first(8)));
    EXPECT_EQ(reread(), INVALID_IMAGE);
    // The track's first sector pointer, right behind the 16-byte header, now points past the
    // track. The count drops to 0 although the other pointers are untouched.
    store_le<u16>(&disk.file.data[16], 0x3FFF);
    EXPECT_EQ(reread(), SEEK);
    EXPECT_EQ(floppy_get_sector_count(disk.image, 0, 0), 0);

    EXPECT_EQ(Disk().create(DMK, {{"sectorlength", "1024"}}), OUT_OF_RANGE);
    Disk small;
    ASSERT_EQ(small.create(DMK, {{"sectors", "2"}}), SUCCESS);
    EXPECT_EQ(floppy_format_track(small.image, 0, 0, nullptr), NO_SPACE);
}

TEST(CocoTapes, BlocksAreFoundAtAnyBitAndGivenTheirGaps) {
    // A 1 bit is one cycle at 2400 Hz, a 0 bit one at 1200 Hz, so 0x55 with four of each lasts 5
    // ms.
    const auto duration = [](const Bytes& bytes) {
        double seconds = 0;
        for (const u8 value : bytes) seconds += std::popcount(value) / 2400.0 + (8 - std::popcount(value)) / 1200.0;
        return seconds;
    };
    const auto played = [](const Bytes& file) {
        const CassetteInfo info = cassette_open(file, coco::coco_cas_format).value().info();
        return double(info.sample_count) / info.sample_frequency;
    };
    // The byte before the closing 0x55 is the sum of type, length and data: 0 + 1 + 7 = 8, and 1 +
    // 1 + 7 = 9.
    const Bytes name = {0x55, 0x3C, 0, 1, 7, 8, 0x55}, data = {0x55, 0x3C, 1, 1, 7, 9, 0x55};
    // One second of silence and 128 leader bytes of 5 ms: 1.64 seconds.
    const double gap = 1 + duration(Bytes(128, 0x55));
    const Bytes file = ByteWriter().bytes(name).bytes(data).bytes(data).data;
    const double expected = 1 + 2 * gap + duration(file);

    Bytes shifted(file.size());
    // Bits go out lowest first, so this delays the stream by three bits. The sync byte 0x3C is
    // split into 0xE2 and 0x01, and no longer appears as a whole byte.
    for (std::size_t at = 1; at < file.size(); ++at) shifted[at] = u8(file[at] << 3 | file[at - 1] >> 5);
    EXPECT_NEAR(played(file), expected + duration({0x55}), 1e-4); // the byte after the last block is played too
    // The tolerance is below the shortest bit, 1/2400 s, so one bit too many or too few fails.
    EXPECT_NEAR(played(shifted), expected, 1e-4);

    // The sum should be 8, not 99; the bytes are then played as they stand, with no gap added.
    const Bytes damaged = {0x3C, 0, 1, 7, 99};
    EXPECT_NEAR(played(damaged), 1 + duration(damaged), 1e-4);
}

} // namespace
