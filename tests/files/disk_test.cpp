// Compressed hard disks and their sectors.
#include "base/byte_writer.h"
#include "base/sanitizer.h"
#include "files/hard_disk.h"
#include "support/bytes_read.h"
#include "support/disk_image.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<u8>;
using enum ChdError;

// Every disk made from raw_disk() has seven hunks of this size: 6.5 hunks of data, 26,624 bytes,
// with the last hunk only half used.
constexpr u32 HUNK = 4096;
// Where the map starts in the images that write_disk_image makes, right behind the header. An
// entry takes 16 bytes, so the entry of hunk 3 begins at 120 + 3 * 16 = 168.
constexpr u32 MAP = 120;

/// Zeros, noise, a pattern, the same noise twice more, text, and half a hunk of other noise.
Bytes raw_disk() {
    // The order of the hunks matters: the entry types in CompressedDisksVerifyAndReadBack and the
    // map offsets in DamageGivesAnError are written for exactly this sequence. Hunks 3 and 4
    // repeat hunk 1, so that a disk can store them as references to it.
    ByteWriter disk;
    const Bytes noise = random_bytes(HUNK, 1);
    disk.fill(HUNK).bytes(noise);
    for (u32 i = 0; i < HUNK / 8; ++i) disk.text("pattern!");
    disk.bytes(noise).bytes(noise).text("some text").pad_to(6 * HUNK, '.').bytes(random_bytes(HUNK / 2, 2));
    return disk.data;
}

// Reads whole hunks, then cuts the result to the logical size, as the last hunk may be partly
// used: for raw_disk() 28,672 bytes are read and 26,624 returned. A short read fails the test but
// still returns a buffer of the logical size.
Bytes read_all(ChdFile& disk) {
    const ChdHeader& header = chd_get_header(disk);
    Bytes data(header.total_hunks * header.hunk_bytes);
    EXPECT_EQ(chd_read(disk, 0, header.total_hunks, data), header.total_hunks);
    data.resize(header.logical_bytes);
    return data;
}

std::string metadata_text(ChdFile& disk, u32 tag, u32 index) {
    const auto block = chd_get_metadata(disk, tag, index);
    return block ? std::string(as_text(block->data)) : "(none)";
}

// GoogleTest builds a new fixture for each test, so a test may change `raw` or leave files in the
// folder without touching the next one.
struct Disks : testing::Test {
    ScratchFolder scratch;
    Bytes raw = raw_disk();

    Disks() { use_plain_disk_names(); }
};

TEST_F(Disks, CompressedDisksVerifyAndReadBack) {
    write_file("raw", raw);
    // The expected digests come from md5sum and sha1sum, not from the code under test. Both print
    // the digest first and the file name after it, so the first 32 or 40 characters are the digest
    // alone.
    const std::string sums =
        "m:" + shell("md5sum raw").output.substr(0, 32) + "#s:" + shell("sha1sum raw").output.substr(0, 40) + "#";
    // One digit for each hunk, in order. Noise does not shrink and stays at 2, while zeros, the
    // pattern and text become 1 under ZLIB. ZLIB_PLUS turns hunks made of one repeated eight-byte
    // group into 3, and the second and third copy of the noise into 4.
    const std::pair<ChdCompression, std::string> cases[] = {
        {ChdCompression::NONE, "2222222"},
        {ChdCompression::ZLIB, "1212211"},
        {ChdCompression::ZLIB_PLUS, "3234411"},
    };
    for (const auto& [compression, entry_types] : cases) {
        write_disk_image("disk", raw, HUNK, compression);
        const Bytes file = read_file("disk");
        // The type is the last byte of an entry: for hunk 3 it is at 120 + 48 + 15 = 183.
        // Comparing the whole byte also demands that no flag bits are set beside the type.
        for (u32 hunk = 0; hunk < 7; ++hunk) EXPECT_EQ(file[MAP + 16 * hunk + 15], entry_types[hunk] - '0') << hunk;

        const ChdPtr disk = chd_open("disk", false);
        EXPECT_TRUE(read_all(*disk) == raw);
        EXPECT_EQ(chd_get_hash(*disk), sums);
        Md5Digest md5;
        Sha1Digest sha1;
        ASSERT_EQ(chd_verify(*disk, nullptr, md5, sha1), NONE);
        EXPECT_EQ(md5, chd_get_header(*disk).md5);
        EXPECT_EQ(sha1, chd_get_header(*disk).sha1);
    }
    // The disk left by the last round is a finished, compressed image, which opens for reading but
    // not for writing.
    EXPECT_FALSE(chd_open("disk", true));
    EXPECT_EQ(chd_get_last_error(), FILE_NOT_WRITEABLE);
}

TEST_F(Disks, SectorsWrittenThroughADifferenceFileLeaveTheParentAlone) {
    write_disk_image("parent", raw);
    const Bytes parent_file = read_file("parent");
    const ChdPtr parent = chd_open("parent", false);
    // Zeros for the size and the hunk size make the child take both from its parent.
    ASSERT_EQ(chd_create("child", 0, 0, ChdCompression::NONE, parent.get()), NONE);
    const Bytes sectors = random_bytes(3 * 512, 3);
    {
        // The inner scope closes the child, and the hard disk before it, so that the later checks
        // read what reached the file and not what an open handle holds.
        const ChdPtr child = chd_open("child", true, parent.get());
        const HardDiskPtr disk = hard_disk_open(child.get());
        ASSERT_TRUE(disk);
        EXPECT_EQ(hard_disk_get_info(*disk).sectors, 4u);
        // With eight sectors to a hunk, sector 15 is the last of hunk 1, and 16 and 17 are the
        // first of hunk 2, so this write crosses a boundary and covers both hunks only in part.
        EXPECT_EQ(hard_disk_write(*disk, 15, 3, sectors), 3u);
        Bytes back(sectors.size());
        EXPECT_EQ(hard_disk_read(*disk, 15, 3, back), 3u);
        EXPECT_EQ(back, sectors);
        // Seven hunks hold 56 sectors, 0 to 55, so just the first of these three can be read. The
        // count tells how far the read came, and the last error why it stopped.
        EXPECT_EQ(hard_disk_read(*disk, 55, 3, back), 1u);
        EXPECT_EQ(chd_get_last_error(), HUNK_OUT_OF_RANGE);
        // A buffer one byte short of a sector gets no sector at all.
        EXPECT_EQ(hard_disk_read(*disk, 0, 1, std::span(back).first(511)), 0u);
    }
    // Brings the model up to date with what the child should now show. It also makes the stranger
    // below differ from the parent: written from the unchanged bytes, it would have had the
    // parent's contents.
    std::ranges::copy(sectors, raw.begin() + 15 * 512);
    EXPECT_TRUE(read_all(*chd_open("child", false, parent.get())) == raw);
    EXPECT_TRUE(read_file("parent") == parent_file);

    EXPECT_FALSE(chd_open("child", false));
    EXPECT_EQ(chd_get_last_error(), REQUIRES_PARENT);
    write_disk_image("stranger", raw);
    EXPECT_FALSE(chd_open("child", false, chd_open("stranger", false).get()));
    EXPECT_EQ(chd_get_last_error(), INVALID_PARENT);
}

TEST_F(Disks, ChildrenReadHunksThatTheParentNeverWrote) {
    chd_create("parent", 2 * HUNK, HUNK, ChdCompression::ZLIB);
    // The header is copied here because the disk it comes from is closed at the end of the
    // statement, which also leaves the file free for chd_set_header.
    ChdHeader header = chd_get_header(*chd_open("parent", false));
    header.md5[0] = 1;
    ASSERT_EQ(chd_set_header("parent", header), NONE);
    // A header may be given a new digest, but one whose hunk count no longer agrees with the file
    // is refused.
    ++header.total_hunks;
    EXPECT_EQ(chd_set_header("parent", header), INVALID_PARAMETER);

    const ChdPtr parent = chd_open("parent", false);
    ASSERT_EQ(chd_create("child", 0, 0, ChdCompression::NONE, parent.get()), NONE);
    // Neither file has ever stored these hunks, so the read passes through the child to the parent
    // and must end in zeros.
    EXPECT_TRUE(read_all(*chd_open("child", false, parent.get())) == Bytes(2 * HUNK));
}

TEST_F(Disks, RewritingAHunkNeverChangesAnother) {
    constexpr u32 SIZE = 64, COUNT = 12;
    // Zeros, two kinds of noise and a text that compresses give entries of different kinds and
    // sizes, so that rewrites change how a hunk is stored, and equal contents turn up in several
    // hunks at once.
    const Bytes choices[] = {Bytes(SIZE), random_bytes(SIZE, 1), random_bytes(SIZE, 2),
                             ByteWriter().text("squeezable").pad_to(SIZE).data};
    chd_create("disk", SIZE * COUNT, SIZE, ChdCompression::ZLIB_PLUS);
    Bytes model(SIZE * COUNT);
    ChdPtr disk = chd_open("disk", true);
    // One random byte settles a whole step. 203 writes hunk 203 / 4 % 12 = 2 with choice 203 % 4 =
    // 3, the text, and as 203 is a multiple of 7, the disk is then opened again and its map comes
    // from the file.
    for (const u8 step : random_bytes(400, 4)) {
        const u32 hunk = step / 4 % COUNT;
        ASSERT_EQ(chd_write(*disk, hunk, 1, choices[step % 4]), 1u);
        std::ranges::copy(choices[step % 4], model.begin() + hunk * SIZE);
        if (step % 7 == 0) disk = chd_open("disk", true);
        // The whole disk is compared after every write, not just the hunk written, as harm to a
        // hunk that shares its data with the rewritten one would show elsewhere.
        ASSERT_TRUE(read_all(*disk) == model);
    }
}

// The map is read in batches: entries far into it, beyond the first batch, are those of their hunks.
TEST_F(Disks, AMapOfThousandsOfHunksReadsBackEachEntry) {
    constexpr u32 SIZE = 64, COUNT = 10'000;
    chd_create("disk", SIZE * COUNT, SIZE, ChdCompression::ZLIB);
    const Bytes noise = random_bytes(SIZE, 3);
    // Two neighbours on either side of a multiple of 4,096, and the very last entry: an index that
    // slips by one, or starts again at a batch, puts the noise in the wrong hunk.
    const u32 written[] = {4095, 4096, COUNT - 1};
    {
        const ChdPtr disk = chd_open("disk", true);
        for (const u32 hunk : written) ASSERT_EQ(chd_write(*disk, hunk, 1, noise), 1u);
    }
    const ChdPtr disk = chd_open("disk", false);
    Bytes data(SIZE * COUNT);
    ASSERT_EQ(chd_read(*disk, 0, COUNT, data), COUNT);
    for (u32 hunk = 0; hunk < COUNT; ++hunk) {
        // Hunks that were never written read as zeros and so must not match the noise.
        const bool was_written = std::ranges::count(written, hunk) > 0;
        ASSERT_EQ(std::equal(noise.begin(), noise.end(), data.begin() + hunk * SIZE), was_written) << hunk;
    }
}

// Where the header's count of hunks puts the end of the map, the end marker must be: it is looked for there before any
// entry is built. A gigabyte of zeros that claims 2^26 hunks is refused by a process that may not take 512 MiB, where
// building its map took 2.6 GB.
TEST_F(Disks, AMapWithoutItsEndMarkerIsRefusedBeforeItIsBuilt) {
#ifdef HOXEL_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a limit on the address space";
#endif
    write_disk_image("disk", raw);
    Bytes header = read_file("disk");
    header.resize(MAP);
    constexpr u32 HUNKS = 1u << 26;
    store_be<u32>(&header[24], HUNKS);
    write_file("claims", header);
    // Room for every claimed entry and the end marker after them: 120 + (2^26 + 1) * 16 bytes.
    // Growing the file this way fills it with zeros, so the length is right and the marker is what
    // is lacking.
    std::filesystem::resize_file("claims", MAP + (u64{HUNKS} + 1) * 16);
    // Runs in the child process of EXPECT_EXIT, so the limit on memory never reaches the other
    // tests. The status is 0 only if the file itself opened and the disk was refused for its
    // missing marker; running out of memory does not pass.
    const auto open_in_little_memory = [] {
        const rlimit limit = {.rlim_cur = 512_MiB, .rlim_max = 512_MiB};
        setrlimit(RLIMIT_AS, &limit);
        const FilePtr file = kalp_fopen("", "./claims", FT_SOFTWARE, FileMode::READ);
        _exit(file && !chd_open(*file, false) && chd_get_last_error() == INVALID_FILE ? 0 : 1);
    };
    EXPECT_EXIT(open_in_little_memory(), testing::ExitedWithCode(0), "");
}

TEST_F(Disks, MetadataShrinksInPlaceAndGrowsAtTheHead) {
    chd_create("disk", HUNK, HUNK, ChdCompression::NONE);
    ChdPtr disk = chd_open("disk", true);
    // CHD_NEW_METADATA adds a block at the head, so the chain now runs 3, 2, 1. The shorter text
    // for tag 1 stays in its place; each longer one for tag 2 moves that block to the head, which
    // gives 2, 3, 1.
    for (const u32 tag : {1, 2, 3}) chd_set_metadata(*disk, tag, CHD_NEW_METADATA, as_bytes("first"));
    chd_set_metadata(*disk, 1, 0, as_bytes("1"));
    chd_set_metadata(*disk, 2, 0, as_bytes("the second"));
    chd_set_metadata(*disk, 2, 0, as_bytes("the second, longer"));
    EXPECT_EQ(chd_set_metadata(*disk, 4, 0, Bytes(4097)), INVALID_METADATA_SIZE);
    disk = chd_open("disk", true);
    u32 index = 0;
    for (const char* text : {"the second, longer", "first", "1", "(none)"})
        EXPECT_EQ(metadata_text(*disk, CHD_TAG_ANY, index++), text);

    // No sector size, one above the hunk's 4,096 bytes, one left out, and negative numbers. The
    // first round adds the geometry block, which this disk lacks, and the later ones replace it.
    for (const char* geometry : {"CYLS:1,HEADS:1,SECS:8,BPS:0", "CYLS:1,HEADS:1,SECS:8,BPS:8192", "CYLS:1,HEADS:1",
                                 "CYLS:-1,HEADS:1,SECS:8,BPS:512", "CYLS:1,HEADS:1,SECS:8,BPS:-512"}) {
        chd_set_metadata(*disk, CHD_TAG_GEOMETRY, 0, as_bytes(geometry));
        EXPECT_FALSE(hard_disk_open(disk.get())) << geometry;
    }
    // Numbers may carry a plus sign.
    chd_set_metadata(*disk, CHD_TAG_GEOMETRY, 0, as_bytes("CYLS:+3,HEADS:2,SECS:+8,BPS:+512"));
    const HardDiskPtr signed_geometry = hard_disk_open(disk.get());
    ASSERT_TRUE(signed_geometry);
    const HardDiskInfo info = hard_disk_get_info(*signed_geometry);
    EXPECT_EQ(std::tuple(info.cylinders, info.heads, info.sectors, info.sector_bytes), std::tuple(3u, 2u, 8u, 512u));
}

// The chain of metadata is walked as far as the block that is sought and no further than any disk's chain runs, 4,096
// blocks: a geometry at the end of a chain that long is found, one a block further on is told as damaged, and a chain
// that long takes no more blocks; a geometry that heads a chain of 100,000 blocks is found having read little more than
// itself, where every block was walked and held at every look-up; and a loop in the chain is told wherever it leads
// back, with no block handed out twice.
TEST_F(Disks, AMetadataChainIsWalkedToItsBlockAndNoFurtherThanADiskHolds) {
    write_disk_image("disk", raw);
    const Bytes good = read_file("disk");
    // The header holds the offset of the first metadata block at byte 36. A block is a tag of four
    // bytes, a length of four, the offset of the next block in eight, with 0 at the end of the
    // chain, and then its data.
    const u64 geometry = load_be<u64>(&good[36]);
    ASSERT_EQ(load_be<u64>(&good[geometry + 8]), 0u) << "the geometry is the disk's one block";
    // Blocks of one byte after the disk's own, the first leading to the geometry, and the last heading the chain; or,
    // where the geometry comes first, leading on from it to the last, and the first ending the chain.
    const auto with_blocks = [&](u32 count, bool geometry_first) {
        ByteWriter file;
        file.bytes(good);
        u64 next = geometry_first ? 0 : geometry;
        for (u32 block = 0; block < count; ++block) {
            const u64 offset = file.data.size();
            // Each block takes 17 bytes, and its one byte of data is the low byte of its number,
            // by which the loop test below tells blocks apart.
            file.text("fill").be32(1).be64(next).byte(u8(block));
            next = offset;
        }
        store_be<u64>(geometry_first ? &file.data[geometry + 8] : &file.data[36], next);
        // The low byte of the big-endian flags at offset 16. Without this flag the finished image
        // could not be opened for writing.
        file.data[16 + 3] |= CHD_WRITEABLE;
        return file.data;
    };
    // The disk reads through the file, so the file comes first: members are destroyed in reverse
    // order, and the disk goes before it.
    struct Opened {
        FilePtr file;
        ChdPtr disk;
    };
    const auto open = [](const std::string& name, const Bytes& bytes) {
        write_file(name, bytes);
        Opened opened{kalp_fopen("", "./" + name, FT_SOFTWARE, FileMode::READ_WRITE)};
        if (opened.file) opened.disk = chd_open(*opened.file, true);
        return opened;
    };
    const struct {
        const char* what;
        u32 blocks;
        bool geometry_first;
        ChdError error;
    } cases[] = {
        {"geometry at the end of 4,096 blocks", 4095, false, NONE},
        {"geometry at the end of 4,097 blocks", 4096, false, INVALID_DATA},
        {"geometry ahead of 100,000 blocks", 100'000, true, NONE},
    };
    for (const auto& [what, blocks, geometry_first, error] : cases) {
        SCOPED_TRACE(what);
        const Opened disk = open("chain", with_blocks(blocks, geometry_first));
        ASSERT_TRUE(disk.disk);
        const u64 before = bytes_read();
        EXPECT_EQ(metadata_text(*disk.disk, CHD_TAG_GEOMETRY, 0) != "(none)", error == NONE);
        EXPECT_EQ(chd_get_last_error(), error);
        if (geometry_first) {
            // The headers of 100,000 blocks come to 1.6 MB, so staying under 64 KiB shows that the
            // walk ended at the geometry.
            EXPECT_LT(bytes_read() - before, 64_KiB);
        }
    }
    const Opened full = open("full", with_blocks(4095, false));
    ChdFile& longest = *full.disk;
    // 4,095 blocks and the geometry fill the chain. Asking for index 0 of a tag that is not there
    // would add a block too and is refused alike, while replacing the geometry adds none.
    EXPECT_EQ(chd_set_metadata(longest, 1, CHD_NEW_METADATA, as_bytes("one more")), NOT_SUPPORTED);
    EXPECT_EQ(chd_set_metadata(longest, 1, 0, as_bytes("one more")), NOT_SUPPORTED);
    EXPECT_EQ(chd_set_metadata(longest, CHD_TAG_GEOMETRY, 0, as_bytes("CYLS:1,HEADS:1,SECS:1,BPS:512")), NONE);
    EXPECT_EQ(metadata_text(longest, CHD_TAG_GEOMETRY, 0), "CYLS:1,HEADS:1,SECS:1,BPS:512");
    EXPECT_EQ(
        chd_set_metadata(*open("short", with_blocks(4094, false)).disk, 1, CHD_NEW_METADATA, as_bytes("one more")),
        NONE);

    // Two blocks that lead to each other, the geometry beyond them.
    Bytes loop = with_blocks(2, false);
    // The chain begins at the second block, which leads to the first; the first now leads back to
    // the second instead of on to the geometry. Indexes 0 and 1 therefore give the bytes 1 and 0,
    // and index 2 meets the loop.
    store_be<u64>(&loop[good.size() + 8], good.size() + 17);
    const Opened looping = open("loop", loop);
    EXPECT_EQ(metadata_text(*looping.disk, CHD_TAG_ANY, 1), std::string(1, '\0'));
    EXPECT_EQ(metadata_text(*looping.disk, CHD_TAG_ANY, 2), "(none)");
    EXPECT_EQ(chd_get_last_error(), INVALID_DATA);
    EXPECT_FALSE(hard_disk_open(looping.disk.get()));
    EXPECT_EQ(chd_get_last_error(), INVALID_DATA);
}

TEST_F(Disks, VersionOneFilesAreReadWithTheGeometryOfTheirHeader) {
    const Bytes data = random_bytes(1024, 5);
    ByteWriter file;
    file.text("KComprHD").be32(76).be32(1).be32(0).be32(1).be32(2).be32(1).be32(1).be32(1).be32(2).pad_to(76);
    // An old map entry is eight bytes, with the stored length above bit 44 and the offset below.
    // The data starts at 76 + 8 + 8 = 92, after the header, one entry and the end marker. A length
    // equal to the hunk's 1,024 bytes means that it is stored plain.
    file.be64(u64{1024} << 44 | 92).text("EndOfLis").bytes(data);
    write_file("old", file.data);
    const ChdPtr disk = chd_open("old", false);
    ASSERT_TRUE(disk);
    EXPECT_TRUE(read_all(*disk) == data);
    EXPECT_EQ(metadata_text(*disk, CHD_TAG_ANY, 0), std::string("CYLS:1,HEADS:1,SECS:2,BPS:512") + '\0');
    EXPECT_EQ(chd_create("child", 0, 0, ChdCompression::NONE, disk.get()), UNSUPPORTED_VERSION);

    // A stored length of 64 KiB or more is no hunk's, even where its low 16 bits are those of the deflated hunk.
    Bytes text;
    while (text.size() < 1024) text.push_back("A hunk that deflates well. "[text.size() % 27]);
    uLongf zlib_size = compressBound(text.size());
    Bytes zlib_stream(zlib_size);
    ASSERT_EQ(compress2(zlib_stream.data(), &zlib_size, text.data(), text.size(), Z_BEST_COMPRESSION), Z_OK);
    const u64 deflated_bytes = zlib_size - 6; // without zlib's header of 2 bytes and its check of 4
    file.bytes(std::span(zlib_stream).subspan(2, deflated_bytes));
    Bytes back(1024);
    for (const u64 stored_length : {deflated_bytes, 0x10000 + deflated_bytes}) {
        // The deflated bytes were added behind the plain hunk, at 92 + 1,024 = 1,116. Both lengths
        // point there, so a reader that kept only 16 bits of the length would accept the second as
        // well.
        store_be<u64>(&file.data[76], stored_length << 44 | (92 + 1024));
        const FilePtr deflated = kalp_fopen_memory(file.data);
        const ChdPtr disk_of_one = chd_open(*deflated, false);
        ASSERT_TRUE(disk_of_one);
        const bool whole = stored_length < 0x10000;
        EXPECT_EQ(chd_read(*disk_of_one, 0, 1, back), whole ? 1u : 0u) << stored_length;
        EXPECT_EQ(chd_get_last_error(), whole ? NONE : DECOMPRESSION_ERROR) << stored_length;
        EXPECT_TRUE(!whole || back == text) << stored_length;
    }

    // Sectors of 0x80000001 bytes, two to a hunk, are refused, however their product wraps in 32 bits.
    ByteWriter version_two;
    version_two.text("KComprHD").be32(80).be32(2).be32(0).be32(0).be32(2).be32(1).be32(1).be32(1).be32(2).pad_to(76);
    // 2 * 0x80000001 is 0x100000002, which wraps to 2. The stored length is also 2, so with a
    // wrapped product the file would look consistent.
    version_two.be32(0x80000001).be64(u64{2} << 44 | 96).text("EndOfLis").pad_to(120);
    const FilePtr wrapped = kalp_fopen_memory(version_two.data);
    EXPECT_FALSE(chd_open(*wrapped, false));
    EXPECT_EQ(chd_get_last_error(), INVALID_PARAMETER);
}

TEST_F(Disks, DamageGivesAnError) {
    write_disk_image("disk", raw);
    const Bytes good = read_file("disk");
    // Seven entries and the end marker fill the map, so the disk's one metadata block begins at
    // 120 + 128 = 248.
    constexpr u32 METADATA = MAP + 8 * 16;
    // Each case overwrites four bytes, big-endian, in an otherwise good image, and may thus set
    // neighbouring fields together: 0xFFFF0001 at byte 12 of an entry sets the length to 0xFFFF
    // and keeps type 1. The first case writes the version that is already there, and shows that an
    // undamaged disk gets as far as the search for a second metadata block.
    const struct {
        const char* what;
        u32 offset;
        u32 value;
        ChdError expected;
    } cases[] = {
        {"nothing", 12, 3, METADATA_NOT_FOUND},
        {"magic", 0, 0, INVALID_DATA},
        {"version", 12, 4, UNSUPPORTED_VERSION},
        {"hunk size", 76, 0x10000, INVALID_PARAMETER},
        {"map longer than the file", 24, 0xFFFFFFFF, READ_ERROR},
        {"end marker", MAP + 7 * 16, 0, INVALID_FILE},
        {"CRC", MAP + 16 + 8, 0, DECOMPRESSION_ERROR},
        {"offset beyond the file", MAP + 16, 1, READ_ERROR},
        {"reference to itself", MAP + 3 * 16 + 4, 3, HUNK_OUT_OF_RANGE},
        {"reference beyond the disk", MAP + 3 * 16, 1, HUNK_OUT_OF_RANGE},
        {"parent reference without a parent", MAP + 12, 5, REQUIRES_PARENT},
        {"unknown entry type", MAP + 12, 0x1F, DECOMPRESSION_ERROR},
        {"stored length above the hunk size", MAP + 5 * 16 + 12, 0xFFFF0001, DECOMPRESSION_ERROR},
        {"metadata loop", METADATA + 12, METADATA, INVALID_DATA},
    };
    for (const auto& [what, offset, value, expected] : cases) {
        Bytes bytes = good;
        store_be<u32>(&bytes[offset], value);
        const FilePtr file = kalp_fopen_memory(bytes);
        const ChdPtr disk = chd_open(*file, false);
        Bytes data(7 * HUNK);
        // Each stage runs only if the one before it succeeded, so the last error is that of the
        // first failure, be it in opening, reading or metadata. Index 1 makes the walk follow the
        // first block's link, which is what the loop case damages.
        if (disk && chd_read(*disk, 0, 7, data) == 7) chd_get_metadata(*disk, CHD_TAG_ANY, 1);
        EXPECT_EQ(chd_get_last_error(), expected) << what;
    }
}

} // namespace
