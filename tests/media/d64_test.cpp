// The disk operating system of the command-level Commodore drives on D64 images, bad images included.
#include "media/formats/d64.h"
#include "support/occurrences.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using Bytes = std::vector<u8>;

constexpr int ALL_SECTORS = 683;

/// An empty disk: the map at track 18 sector 0 names the first directory sector, 18/1.
struct Disk {
    Bytes image = Bytes(ALL_SECTORS * 256, 0);

    u8* sector(int track, int sector) {
        // Tracks 1-17 have 21 sectors, 18-24 19, 25-30 18 and 31-35 17.
        int offset = 0;
        for (int t = 1; t < track; ++t) offset += t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
        return &image[(offset + sector) * 256];
    }

    Disk() {
        u8* bam = sector(18, 0);
        bam[0] = 18;
        bam[1] = 1;
        for (int i = 0x90; i < 0xAB; ++i) bam[i] = 0xA0;
        std::ranges::copy(std::string_view("GAMES"), bam + 0x90);
        bam[0xA2] = '0', bam[0xA3] = '1', bam[0xA5] = '2', bam[0xA6] = 'A';
        for (int t = 1; t <= 35; ++t) bam[4 * t] = 2;
        sector(18, 1)[1] = 0xFF;
    }

    /// Entry `index` of the directory sector at 18/1, whose file starts at (track, sector).
    void entry(int index, std::string_view name, int track, int sector_number, int blocks, u8 type = 0x82) {
        u8* e = sector(18, 1) + 2 + 32 * index;
        e[0] = type;
        e[1] = track;
        e[2] = sector_number;
        for (int i = 0; i < 16; ++i) e[3 + i] = i < int(name.size()) ? name[i] : 0xA0;
        e[28] = blocks & 0xFF;
        e[29] = blocks >> 8;
    }
};

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(D64, ChainsAreReadToTheLastByteInUse) {
    Disk disk;
    disk.entry(0, "PROGRAM", 1, 0, 2);
    disk.sector(1, 0)[0] = 1, disk.sector(1, 0)[1] = 5;
    std::fill_n(disk.sector(1, 0) + 2, 254, 'a');
    disk.sector(1, 5)[0] = 0, disk.sector(1, 5)[1] = 4; // bytes 2 to 4 in use
    std::ranges::copy(std::string_view("xyz?"), disk.sector(1, 5) + 2);
    const auto file = d64_load_file(disk.image, "PROG*");
    ASSERT_TRUE(file);
    EXPECT_EQ(as_text(file->data), std::string(254, 'a') + "xyz");
    EXPECT_EQ(as_text(file->name).substr(0, 7), "PROGRAM");
}

TEST(D64, NamesMatchWithWildcardsAndPadding) {
    Disk disk;
    disk.entry(0, "PROGRAM", 1, 0, 1);
    disk.entry(1, "PROG", 2, 0, 1);
    disk.sector(1, 0)[1] = 2, disk.sector(1, 0)[2] = 'A';
    disk.sector(2, 0)[1] = 2, disk.sector(2, 0)[2] = 'B';
    const auto data = [&](std::string_view name) {
        const auto file = d64_load_file(disk.image, name);
        return file ? as_text(file->data) : "none";
    };
    EXPECT_EQ(data("PROG"), "B");  // not PROGRAM: the wanted name ends where PROG's padding begins
    EXPECT_EQ(data("PROG*"), "A"); // the first match
    EXPECT_EQ(data("*"), "A");     // the first closed file
    EXPECT_EQ(data("PROGRAMS"), "none");
}

TEST(D64, TheDirectoryIsABasicProgramOfTitleFilesAndFreeBlocks) {
    Disk disk;
    disk.entry(0, "ONE", 1, 0, 123);
    disk.entry(1, "TWO", 1, 1, 1000, 0x81);
    disk.entry(2, "GONE", 1, 2, 5, 0x02); // not closed: left out
    const Bytes listing = d64_directory(disk.image);
    ASSERT_GE(listing.size(), 4U);
    EXPECT_EQ(listing[0], 0x01);
    EXPECT_EQ(listing[1], 0x01);
    // Walk the lines by their links, each counted from 0x0101 at offset 2.
    std::vector<std::pair<int, std::string>> lines;
    std::size_t at = 2;
    while (at + 4 <= listing.size() && (listing[at] | listing[at + 1])) {
        const std::size_t next = (listing[at] | listing[at + 1] << 8) - 0x0101 + 2;
        const int number = listing[at + 2] | listing[at + 3] << 8;
        lines.emplace_back(number, std::string(listing.begin() + at + 4, listing.begin() + next - 1));
        ASSERT_EQ(listing[next - 1], 0);
        at = next;
        if (lines.size() > 10) break;
    }
    const std::string pad(11, char(0xA0));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], std::pair(0, "\"GAMES" + pad + "\" 01 2A"));
    EXPECT_EQ(lines[1], std::pair(123, " \"ONE" + std::string(13, char(0xA0)) + "\" PRG"));
    EXPECT_EQ(lines[2], std::pair(1000, "\"TWO" + std::string(13, char(0xA0)) + "\" SEQ"));
    EXPECT_EQ(lines[3], std::pair(70, std::string("BLOCKS FREE")));
}

TEST(D64, BadImagesEndTheirWalksInsideTheImage) {
    Disk looping;
    looping.entry(0, "LOOP", 1, 0, 2);
    looping.sector(1, 0)[0] = 1, looping.sector(1, 0)[1] = 0;    // links to itself
    looping.sector(18, 1)[0] = 18, looping.sector(18, 1)[1] = 1; // and so does the directory
    const auto loop = d64_load_file(looping.image, "LOOP");
    ASSERT_TRUE(loop);
    EXPECT_LE(loop->data.size(), ALL_SECTORS * 254U);
    EXPECT_LT(d64_directory(looping.image).size(), 200'000U);

    Disk outside;
    outside.entry(0, "FAR", 1, 0, 2);
    outside.sector(1, 0)[0] = 36, outside.sector(1, 0)[1] = 0; // there is no track 36
    const auto far = d64_load_file(outside.image, "FAR");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->data.size(), 254U);
    outside.entry(1, "NOWHERE", 18, 25, 1); // track 18 has 19 sectors
    EXPECT_TRUE(d64_load_file(outside.image, "NOWHERE")->data.empty());

    Disk empty_end;
    empty_end.entry(0, "EMPTY", 1, 0, 1);
    empty_end.sector(1, 0)[1] = 0; // a last-byte index that would make the length negative
    EXPECT_TRUE(d64_load_file(empty_end.image, "EMPTY")->data.empty());

    const Bytes cut(1000, 0); // not even the map
    EXPECT_FALSE(d64_load_file(cut, "*"));
    EXPECT_THAT(as_text(d64_directory(cut)), testing::HasSubstr("BLOCKS FREE"));
}

TEST(D64, AFullDirectoryListsEveryFile) {
    Disk disk;
    // 18 sectors of 8 entries on track 18: 144 files, more than 3600 bytes of listing.
    for (int s = 1; s <= 18; ++s) {
        disk.sector(18, s)[0] = s < 18 ? 18 : 0;
        disk.sector(18, s)[1] = s < 18 ? s + 1 : 0xFF;
        for (int i = 0; i < 8; ++i) {
            u8* e = disk.sector(18, s) + 2 + 32 * i;
            e[0] = 0x82;
            for (int k = 0; k < 16; ++k) e[3 + k] = 'A' + (s + i + k) % 26;
        }
    }
    const Bytes listing = d64_directory(disk.image);
    EXPECT_GT(listing.size(), 3600U);
    const std::string text = as_text(listing);
    EXPECT_EQ(count_of(text, "\" PRG"), 144U);
    EXPECT_TRUE(text.ends_with(std::string("BLOCKS FREE") + '\0'));
}

} // namespace
