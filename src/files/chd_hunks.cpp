// Reading and writing the hunks of a compressed hard disk, one at a time or all of them.
#include "files/chd_format.h"

#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "files/digest.h"

#include <ctime>

using namespace chd;

namespace {

constexpr std::size_t PATTERN_SIZE = 8;
constexpr u32 CRC_BUCKETS = 4095;
constexpr std::clock_t TICKS_BETWEEN_REPORTS = 500;

// Reading

ChdError decode_hunk(ChdFile& disk, u64 hunk, std::span<u8> data);

/// A deflated hunk in a disk that is not compressed, and an entry of no known kind, are decompression errors, where
/// leaving the buffer as it was would hand out what it held before whenever the entry has no CRC to check.
ChdError fetch(ChdFile& disk, const MapEntry& entry, std::span<u8> data) {
    switch (entry.type) {
    case HunkType::COMPRESSED: {
        if (entry.length > disk.compressed.size() || disk.header.compression == ChdCompression::NONE)
            return ChdError::DECOMPRESSION_ERROR;
        const std::span<u8> stored = slice(disk.compressed, 0, entry.length);
        if (!kalp_fread_at(*disk.file, entry.offset, stored)) return ChdError::READ_ERROR;
        return disk.codec.expand(stored, data);
    }
    case HunkType::UNCOMPRESSED:
        return kalp_fread_at(*disk.file, entry.offset, data) ? ChdError::NONE : ChdError::READ_ERROR;
    case HunkType::MINI: {
        std::array<u8, PATTERN_SIZE> pattern;
        store_be<u64>(pattern.data(), entry.offset);
        for (std::size_t filled = copy_bytes(data, pattern); filled < data.size();)
            filled += copy_bytes(data.subspan(filled), data.first(filled));
        return ChdError::NONE;
    }
    case HunkType::PARENT:
        return disk.parent ? decode_hunk(*disk.parent, entry.offset, data) : ChdError::REQUIRES_PARENT;
    default: return ChdError::DECOMPRESSION_ERROR;
    }
}

ChdError decode_hunk(ChdFile& disk, u64 hunk, std::span<u8> data) {
    if (hunk >= disk.map.size()) return ChdError::HUNK_OUT_OF_RANGE;
    while (disk.map[hunk].type == HunkType::SELF) {
        // References only ever lead backwards, which rules out loops.
        if (disk.map[hunk].offset >= hunk) return ChdError::HUNK_OUT_OF_RANGE;
        hunk = disk.map[hunk].offset;
    }
    const MapEntry& entry = disk.map[hunk];
    if (const ChdError error = fetch(disk, entry, data); error != ChdError::NONE) return error;
    return entry.no_crc || compute_crc32(data) == entry.crc ? ChdError::NONE : ChdError::DECOMPRESSION_ERROR;
}

// Writing

std::optional<u32> find_identical_hunk(ChdFile& disk, std::span<const u8> data, u32 crc, u32 limit) {
    const auto is_identical = [&](u32 hunk) {
        return hunk < limit && disk.map[hunk].crc == crc && !disk.map[hunk].no_crc &&
               load_hunk(disk, hunk, disk.comparison) == ChdError::NONE &&
               std::ranges::equal(data, disk.comparison.data);
    };
    if (!disk.hunks_by_crc.empty()) {
        const std::vector<u32>& bucket = disk.hunks_by_crc[crc % CRC_BUCKETS];
        const auto found = std::find_if(bucket.rbegin(), bucket.rend(), is_identical);
        return found == bucket.rend() ? std::nullopt : std::optional(*found);
    }
    if (is_identical(disk.comparison.hunk)) return disk.comparison.hunk;
    for (u32 hunk = 0; hunk < limit; ++hunk)
        if (is_identical(hunk)) return hunk;
    return std::nullopt;
}

/// An entry that needs no room in the file, if the data allows one.
std::optional<MapEntry> find_shortcut(ChdFile& disk, u32 hunk, std::span<const u8> data, u32 crc) {
    const std::span<const u8> after_pattern = slice(data, PATTERN_SIZE);
    if (std::ranges::equal(after_pattern, data.first(after_pattern.size()))) {
        std::array<u8, PATTERN_SIZE> pattern{};
        copy_bytes(pattern, data);
        return MapEntry{.offset = load_be<u64>(pattern.data()), .crc = crc, .type = HunkType::MINI};
    }
    if (const auto twin = find_identical_hunk(disk, data, crc, hunk))
        return MapEntry{.offset = *twin, .crc = crc, .type = HunkType::SELF};
    if (disk.header.flags & CHD_HAS_PARENT) {
        if (const auto twin = find_identical_hunk(*disk.parent, data, crc, disk.parent->header.total_hunks))
            return MapEntry{.offset = *twin, .crc = crc, .type = HunkType::PARENT};
    }
    return std::nullopt;
}

/// A hunk is meant to be rewritten in place wherever its entry has an offset and room enough. Here the entry must also
/// be one whose bytes are stored, and lie between the map and the file's end: a damaged entry, or a mini or reference
/// entry whose offset is a pattern or a hunk number, must not steer a write into the header, the map or far beyond the
/// file's end.
bool has_room(const ChdFile& disk, const MapEntry& entry, std::size_t length) {
    return entry.is_stored() && entry.length >= length && entry.offset >= data_start(disk.header) &&
           entry.offset < kalp_fsize(*disk.file);
}

ChdError store_hunk(ChdFile& disk, u32 hunk, std::span<const u8> data, u32 crc) {
    HunkType type = HunkType::UNCOMPRESSED;
    if (disk.header.compression != ChdCompression::NONE) {
        std::span<u8> packed = disk.compressed;
        if (const ChdError error = disk.codec.shrink(data, packed); error != ChdError::NONE) return error;
        if (!packed.empty() && packed.size() < data.size()) {
            data = packed;
            type = HunkType::COMPRESSED;
        }
    }
    const u64 offset = has_room(disk, disk.map[hunk], data.size()) ? disk.map[hunk].offset : kalp_fsize(*disk.file);
    if (!kalp_fwrite_at(*disk.file, offset, data)) return ChdError::WRITE_ERROR;
    return write_map_entry(disk, hunk, {offset, crc, static_cast<u32>(data.size()), type});
}

/// Appends a second copy of an entry's stored bytes, and points the entry at it.
ChdError duplicate_stored_bytes(ChdFile& disk, MapEntry& entry) {
    std::vector<u8> bytes(entry.type == HunkType::COMPRESSED ? entry.length : disk.header.hunk_bytes);
    if (!kalp_fread_at(*disk.file, entry.offset, bytes)) return ChdError::READ_ERROR;
    entry.offset = kalp_fsize(*disk.file);
    return kalp_fwrite_at(*disk.file, entry.offset, bytes) ? ChdError::NONE : ChdError::WRITE_ERROR;
}

/// A hunk is meant to be rewritten with no regard to the hunks that refer to it, which would then read its new data.
/// Here, before it changes, the first hunk that refers to it inherits its data, and the others then refer to that one,
/// so that a write to one hunk never changes another.
ChdError detach_referrers(ChdFile& disk, u32 hunk) {
    std::optional<u32> heir;
    for (u32 other = hunk + 1; other < disk.map.size(); ++other) {
        MapEntry entry = disk.map[other];
        if (entry.type != HunkType::SELF || entry.offset != hunk) continue;
        ChdError error = ChdError::NONE;
        if (heir) {
            entry.offset = *heir;
        } else {
            heir = other;
            entry = disk.map[hunk];
            if (entry.is_stored()) error = duplicate_stored_bytes(disk, entry);
        }
        if (error == ChdError::NONE) error = write_map_entry(disk, other, entry);
        if (error != ChdError::NONE) return error;
    }
    disk.maybe_referenced[hunk] = false;
    return ChdError::NONE;
}

/// Calls `move(hunk, its part of the buffer)` until one fails.
template <typename Byte, typename Move>
u32 transfer(const ChdFile& disk, u32 first_hunk, u32 count, std::span<Byte> buffer, Move move) {
    const std::size_t size = disk.header.hunk_bytes;
    u32 done = 0;
    for (; done < std::max(count, 1u); ++done) {
        const std::span<Byte> part = slice(buffer, done * size, size);
        if (record(part.size() < size ? ChdError::INVALID_PARAMETER : move(first_hunk + done, part)) != ChdError::NONE)
            break;
    }
    return done;
}

// Whole disks

struct DiskDigests {
    Md5 md5;
    Sha1 sha1;
    u64 bytes_left;

    void add(std::span<const u8> hunk) {
        hunk = hunk.first(std::min<u64>(hunk.size(), bytes_left));
        md5.add(hunk);
        sha1.add(hunk);
        bytes_left -= hunk.size();
    }
};

bool report_is_due(std::clock_t& last_report) {
    const std::clock_t now = std::clock();
    if (now - last_report <= TICKS_BETWEEN_REPORTS) return false;
    last_report = now;
    return true;
}

int percent_saved(const ChdFile& disk, u64 hunks) {
    return 100 - static_cast<int>(kalp_fsize(*disk.file) * 100 / (hunks * disk.header.hunk_bytes));
}

void add_to_lookup(ChdFile& disk, u32 hunk) { disk.hunks_by_crc[disk.map[hunk].crc % CRC_BUCKETS].push_back(hunk); }

void prepare_lookups(ChdFile& disk) {
    disk.hunks_by_crc.resize(CRC_BUCKETS);
    if (ChdFile* parent = disk.parent; parent && parent->hunks_by_crc.empty()) {
        parent->hunks_by_crc.resize(CRC_BUCKETS);
        for (u32 hunk = 0; hunk < parent->header.total_hunks; ++hunk)
            if (!parent->map[hunk].no_crc) add_to_lookup(*parent, hunk);
    }
}

ChdError compress(ChdFile& disk, FileHandle& source, ChdProgress progress) {
    // The disk counts as writeable, and so as unfinished, until the last hunk is in.
    ChdHeader& header = disk.header;
    header.flags |= CHD_WRITEABLE;
    if (const ChdError error = write_header(*disk.file, header); error != ChdError::NONE) return error;
    prepare_lookups(disk);

    DiskDigests digests{.bytes_left = header.logical_bytes};
    std::vector<u8> data(header.hunk_bytes);
    std::clock_t last_report = 0;
    for (u32 hunk = 0; hunk < header.total_hunks; ++hunk) {
        const std::size_t count = kalp_fread(source, data);
        if (count < data.size() && !kalp_feof(source)) return ChdError::READ_ERROR;
        std::fill(data.begin() + count, data.end(), 0);
        if (progress && report_is_due(last_report) && hunk > 0)
            progress(strprintf("Compressing hunk %d/%d... (ratio=%d%%)  \r", hunk, header.total_hunks,
                               percent_saved(disk, hunk)));
        digests.add(data);
        if (const ChdError error = write_hunk(disk, hunk, data); error != ChdError::NONE) return error;
        if (disk.map[hunk].type != HunkType::SELF && disk.map[hunk].type != HunkType::PARENT) add_to_lookup(disk, hunk);
    }

    header.md5 = digests.md5.finish();
    header.sha1 = digests.sha1.finish();
    header.flags &= ~CHD_WRITEABLE;
    if (const ChdError error = write_header(*disk.file, header); error != ChdError::NONE) return error;
    if (progress)
        progress(strprintf("Compression complete ... final ratio = %d%%            \n",
                           percent_saved(disk, header.total_hunks)));
    return ChdError::NONE;
}

} // namespace

ChdError chd::load_hunk(ChdFile& disk, u32 hunk, HunkBuffer& buffer) {
    if (hunk >= disk.map.size()) return ChdError::HUNK_OUT_OF_RANGE;
    if (buffer.hunk == hunk) return ChdError::NONE;
    const ChdError error = decode_hunk(disk, hunk, buffer.data);
    buffer.hunk = error == ChdError::NONE ? hunk : NO_HUNK;
    return error;
}

ChdError chd::write_hunk(ChdFile& disk, u32 hunk, std::span<const u8> data) {
    if (hunk >= disk.map.size()) return ChdError::HUNK_OUT_OF_RANGE;
    if (disk.header.version != CURRENT_VERSION) return ChdError::WRITE_ERROR;
    if (disk.maybe_referenced[hunk]) {
        if (const ChdError error = detach_referrers(disk, hunk); error != ChdError::NONE) return error;
    }
    for (HunkBuffer* buffer : {&disk.cache, &disk.comparison})
        if (buffer->hunk == hunk) buffer->hunk = NO_HUNK;

    const u32 crc = compute_crc32(data);
    if (disk.header.compression == ChdCompression::ZLIB_PLUS) {
        if (const auto entry = find_shortcut(disk, hunk, data, crc)) return write_map_entry(disk, hunk, *entry);
    }
    return store_hunk(disk, hunk, data, crc);
}

void chd_set_unreadable_hunk_callback(ChdFile& disk, ChdUnreadableHunk callback) { disk.unreadable_hunk = callback; }

u32 chd_read(ChdFile& disk, u32 first_hunk, u32 count, std::span<u8> buffer) {
    return transfer(disk, first_hunk, count, buffer, [&](u32 hunk, std::span<u8> part) {
        const ChdError error = load_hunk(disk, hunk, disk.cache);
        if (error == ChdError::NONE)
            copy_bytes(part, disk.cache.data);
        else if (hunk < disk.map.size() && disk.unreadable_hunk)
            disk.unreadable_hunk(disk, hunk, error); // a hunk beyond the disk is the caller's mistake, not damage
        return error;
    });
}

u32 chd_write(ChdFile& disk, u32 first_hunk, u32 count, std::span<const u8> buffer) {
    // A finished disk may lie in a file that is open for writing.
    if (!(disk.header.flags & CHD_WRITEABLE)) {
        record(ChdError::FILE_NOT_WRITEABLE);
        return 0;
    }
    return transfer(disk, first_hunk, count, buffer,
                    [&](u32 hunk, std::span<const u8> part) { return write_hunk(disk, hunk, part); });
}

ChdError chd_compress(ChdFile& disk, std::string_view source_name, u32 source_offset, ChdProgress progress) {
    const ChdInterface interface = chd_save_interface();
    if (!interface.open) return record(ChdError::NO_INTERFACE);
    if (source_name.empty()) return record(ChdError::INVALID_PARAMETER);
    const FilePtr source = interface.open(source_name, FileMode::READ);
    if (!source) return record(ChdError::FILE_NOT_FOUND);
    kalp_fseek(*source, source_offset);
    return record(compress(disk, *source, progress));
}

ChdError chd_verify(ChdFile& disk, ChdProgress progress, Md5Digest& md5, Sha1Digest& sha1) {
    if (disk.header.flags & CHD_WRITEABLE) return record(ChdError::CANT_VERIFY);
    DiskDigests digests{.bytes_left = disk.header.logical_bytes};
    std::clock_t last_report = 0;
    for (u32 hunk = 0; hunk < disk.header.total_hunks; ++hunk) {
        if (progress && report_is_due(last_report))
            progress(strprintf("Verifying hunk %d/%d...\r", hunk, disk.header.total_hunks));
        if (const ChdError error = load_hunk(disk, hunk, disk.cache); error != ChdError::NONE) return record(error);
        digests.add(disk.cache.data);
    }
    md5 = digests.md5.finish();
    sha1 = digests.sha1.finish();
    if (progress) progress("Verification complete                                  \n");
    return ChdError::NONE;
}
