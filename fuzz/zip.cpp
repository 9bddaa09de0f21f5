// Zip archives: every member is listed and unpacked, and one is read in pieces as far as each read reaches, and
// checked to its end before the reads, after the first or after all of them. Every byte that the reader gives is
// judged by zlib's own inflate of the member's stored bytes, its CRC by zlib's, and the check by whether zlib finds the
// member whole, so that a byte that is lost or changed, or a member judged otherwise, stops the search.
#include "fuzz.h"

#include "files/file.h"
#include "files/zip.h"
#include "support/deflated_member.h"
#include "support/scratch.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool agrees, unsigned line = __builtin_LINE()) {
    if (agrees) return;
    std::fprintf(stderr, "the reader and zlib disagree at line %u\n", line);
    std::abort();
}

/// What zlib makes of a member's stored bytes, as far as the archive holds them, up to the length that the directory
/// gives: `sure` of them are given by every read, all of a member that is whole and those of one that is cut short.
struct Expected {
    std::vector<u8> bytes;
    std::size_t sure = 0;
    bool whole = false;
};

Expected expect(ZipFile& zip, const ZipEntry& entry) {
    // Any other member is refused for what its directory says.
    const bool readable =
        entry.method == METHOD_STORED || (entry.method == METHOD_DEFLATED && entry.version_needed <= 20 &&
                                          entry.system_needed == 0 && entry.disk_number == zip.disk_number);
    if (!readable || !seekcompresszip(zip, entry)) return {};
    HostFile& file = *zip.file;
    const bool all_stored = osd_ftell(file) + entry.compressed_size <= osd_fsize(file);
    std::vector<u8> stored(std::min<u64>(entry.compressed_size, osd_fsize(file)));
    stored.resize(osd_fread(file, stored));
    if (entry.method == METHOD_STORED) {
        const bool whole = all_stored && entry.compressed_size == entry.uncompressed_size;
        return {stored, whole ? stored.size() : 0, whole};
    }
    // No stream gives more than 1,032 bytes of each of its own.
    Inflated inflated = inflate_raw(stored, std::min<u64>(entry.uncompressed_size, 1032 * stored.size()));
    // The reader takes the stored bytes in 256 KiB at a time, and lets be those after the stream's end in the last.
    constexpr u64 PIECE = 256_KiB;
    const bool whole = inflated.ended && inflated.bytes.size() == entry.uncompressed_size && all_stored &&
                       (inflated.consumed - 1) / PIECE == (stored.size() - 1) / PIECE;
    const bool cut_short = !inflated.damaged && inflated.bytes.size() < entry.uncompressed_size;
    const std::size_t sure = whole || cut_short ? inflated.bytes.size() : 0;
    return {std::move(inflated.bytes), sure, whole};
}

/// The bytes given from `offset` on are the member's, and no fewer than it surely holds there.
void check_given(const Expected& expected, u64 offset, std::size_t asked, std::span<const u8> given) {
    const auto within = [&](u64 end) { return std::min<u64>(asked, end - std::min(offset, end)); };
    check(given.size() >= within(expected.sure) && given.size() <= within(expected.bytes.size()));
    check(given.empty() || std::ranges::equal(given, std::span(expected.bytes).subspan(offset, given.size())));
}

void check_read(FileHandle& file, const Expected& expected, u64 offset, std::size_t count) {
    std::vector<u8> piece(count);
    kalp_fseek(file, static_cast<s64>(offset));
    piece.resize(kalp_fread(file, piece));
    check_given(expected, offset, count, piece);
    const u64 next = offset + piece.size();
    const int byte = kalp_fgetc(file);
    check(byte < 0 ? next >= expected.sure : next < expected.bytes.size() && byte == expected.bytes[next]);
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    const ScratchFolder scratch;
    write_file("stored", "abc");
    write_file("folder/deflated", std::string(300, 'x'));
    shell("zip -X seed.zip stored folder/deflated");
    // Zeros that end in a match that runs past the first 256 KiB that the reader gives room for.
    const std::vector<u8> zeros(256_KiB + 21);
    return {read_file("seed.zip"),
            archive_of("deflated", deflate_raw(zeros, 6), static_cast<u32>(zeros.size()), compute_crc32(zeros))};
}

void fuzz_one(std::span<const u8> input) {
    static const ScratchFolder scratch;
    const std::string path = scratch.path() + "/input.zip";
    write_file(path, input);
    gUnzipQuiet = true;
    const auto zip = openzip(FT_NONE, 0, path);
    if (zip) {
        std::vector<u8> data;
        while (const auto entry = readzip(*zip)) {
            const ZipError error = readuncompresszip(*zip, *entry, data);
            const Expected expected = expect(*zip, *entry);
            if (error == ZipError::NONE) check(expected.whole && data == expected.bytes);
            if (error != ZipError::UNSUPPORTED) check(error == ZipError::NONE || !expected.whole);
        }
    }
    const auto entry = checksum_zipped_file(FT_NONE, 0, path, "deflated", 0);
    Expected expected = zip && entry ? expect(*zip, *entry) : Expected{};
    if (const auto member = load_zipped_file(FT_NONE, 0, path, "deflated"); expected.whole)
        check(member && !member->cut_short && member->data == expected.bytes);
    // The member is checked to its end as it opens, before any read; after a first read that leaves it short of its
    // end, so that the check goes on from the reads' inflater; and after all the reads. The reads after the check go
    // on as they would have.
    const std::size_t sure = expected.sure;
    const u32 crc = static_cast<u32>(crc32(0, expected.bytes.data(), static_cast<uInt>(expected.bytes.size())));
    for (const std::size_t reads_before_check : {0, 1, 4}) {
        const FilePtr file = kalp_fopen("", path + "/deflated", FT_SOFTWARE);
        if (!file) break;
        const u64 size = kalp_fsize(*file);
        expected.sure = size > LONGEST_WHOLE_FILE ? 0 : sure; // opened empty, for its reader to refuse
        // The file gives the archive's CRC until the member is held whole, which is zlib's of its bytes where the
        // archive is sound, and then that of its bytes.
        const auto crc_given = [&] {
            const std::optional<u32> archive_crc = kalp_farchive_crc(*file);
            return archive_crc ? archive_crc : hash_data_extract_crc(kalp_fhash(*file));
        };
        bool sound = expected.whole && entry->crc == crc;
        // Checked to its end, the member is whole where zlib finds it so, and is known by the CRC of its bytes from
        // then on, whatever the archive says of them. One that is not whole gives no more than it held. One of no
        // bytes is not read at all.
        const auto check_to_its_end = [&] {
            if (size == 0 || size > LONGEST_WHOLE_FILE) return;
            check(kalp_fcheck_member(*file) == expected.whole);
            sound = expected.whole;
            check(!sound || crc_given() == crc);
            if (!expected.whole) expected.sure = std::min(expected.sure, file->data.size());
        };
        const u64 offsets[] = {250, 0, 256_KiB - 32, size - std::min<u64>(size, 65)};
        for (std::size_t read = 0; read < std::size(offsets); ++read) {
            if (read == reads_before_check) check_to_its_end();
            check_read(*file, expected, offsets[read], 64);
            check(!sound || crc_given() == crc);
        }
        check_given(expected, 0, 100, kalp_fheld(*file, 100));
        check_given(expected, 0, std::min<u64>(size, 1_MiB), kalp_fread_all(*file, 1_MiB));
        if (expected.whole && size <= 1_MiB) check(!kalp_farchive_crc(*file) && crc_given() == crc);
        if (reads_before_check == std::size(offsets)) check_to_its_end();
        kalp_fread_failure(*file);
    }
    unzip_cache_clear();
}
