// Reading zip archives, and the cache of their directories.
//
// The records are meant to keep every field of the directory and the end record, and the cache five fixed slots keyed
// by the archive's name; here an entry holds only the fields that are read, an archive its directory, and the cache is
// a list of at most five keyed by the archive's place on the host, which two entries of a search path may name alike.
// A member is read into a container of its own, allocated once its length is known. Input is meant to be inflated in
// pieces of 16 KB; here they are of 256 KB, as each call of the inflater that leaves the stream unfinished copies its
// window. A member whose length is more than 1,032 times its stored bytes, which no deflate stream can give, is refused
// before it is inflated, and nothing is reserved for it; a member that could be as long as it says has its container
// reserved first, so that where the host cannot give that much it is told of as one that memory cannot hold. One that
// is longer than its reader takes is refused before anything is allocated for it, and left unread. A member whose
// stored bytes end before the length that the directory gives, as in an archive that was not copied whole, is meant to
// fail as a damaged one does, which leaves its reader to say only that nothing could be opened; here it is given as cut
// short, so that its reader tells the user so, and the search goes on as for a damaged one. The end record is
// meant to be looked for in ever larger tails up to the whole archive; here no further from the end than the longest
// comment allows, as a record further back could not reach the end.
//
// An archive that cannot be opened is meant to be advised of as a damaged file system, and one without members to be
// refused as one that spans disks, to be recompressed; here the first is told with the host's reason where it gives
// one (no permission, a loop of symbolic links), and the second as an archive that holds no files, which is what the
// user has to mend. Either is meant to be opened, and told of, again at every lookup, twice for a file that is also
// looked for by its CRC; here an archive that could not be opened stays refused, and told of once, until the cache is
// cleared, as a good one's directory stays.
#include "files/zip.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "base/text.h"
#include "files/hash.h"

#include <zlib.h>

#include <cstring>
#include <new>

bool gUnzipQuiet = false;

namespace {

constexpr std::string_view END_RECORD_SIGNATURE = "PK\5\6";
constexpr std::size_t END_RECORD_SIZE = 22;
constexpr std::size_t LONGEST_COMMENT = 0xFFFF;
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
constexpr u16 METHOD_STORED = 0;
constexpr u16 METHOD_DEFLATED = 8;
constexpr u8 NEWEST_VERSION = 20;
constexpr u64 BEST_DEFLATE_RATIO = 1032;
constexpr std::size_t CACHE_SLOTS = 5;
constexpr u32 INFLATE_PIECE = 256_KiB;

constexpr char ADVICE_FILESYSTEM[] = "Your filesystem seems to be corrupt, please check it";
constexpr char ADVICE_CORRUPT[] = "The zipfile seems to be corrupt, please check it";
constexpr char ADVICE_UNSUPPORTED[] = "The format of this zipfile is not supported, please recompress it";
constexpr char ADVICE_EMPTY[] = "The zipfile holds no files";

struct CachedArchive {
    std::string host_path;
    std::unique_ptr<ZipFile> zip;
};

/// The archive used last comes first.
std::vector<CachedArchive> cache;

/// The host's names of the archives that could not be opened since the cache was last cleared.
std::vector<std::string> refused;

void errormsg(const char* message, std::string_view advice, const std::string& archive) {
    if (!gUnzipQuiet) std::printf("Error in zipfile %s\n%s\n", printable(archive).c_str(), printable(advice).c_str());
    logerror("Error in zipfile %s: %s\n", archive.c_str(), message);
}

void errormsg(const char* message, std::string_view advice, const ZipFile& zip) { errormsg(message, advice, zip.name); }

bool resume(ZipFile& zip) {
    if (!zip.file) zip.file = osd_fopen(zip.type, zip.path_index, zip.name, "rb");
    return zip.file != nullptr;
}

/// Sizes come from the archive, so nothing is allocated before the file is known to hold that much.
bool read_block(HostFile& file, u64 size, std::vector<u8>& data) {
    if (osd_ftell(file) + size > osd_fsize(file)) return false;
    data.resize(size);
    return osd_fread(file, data) == size;
}

/// The last place up to `last` at which the end record's signature begins in `bytes`, which hold at least its length
/// beyond. Only the places of its first byte are compared, and those the C library finds: a loop of its own that
/// looked at each byte cost two traced comparisons a byte under the fuzzer, and a file that begins as an archive but is
/// none is searched through its last 64 KB.
std::optional<std::size_t> last_signature(std::span<const u8> bytes, std::size_t last) {
    const u32 signature = load_le<u32>(reinterpret_cast<const u8*>(END_RECORD_SIGNATURE.data()));
    const u8* const begin = bytes.data();
    const u8* const end = begin + last + 1;
    std::optional<std::size_t> found;
    for (const u8* at = begin; (at = static_cast<const u8*>(std::memchr(at, signature & 0xFF, end - at))); ++at)
        if (load_le<u32>(at) == signature) found = at - begin;
    return found;
}

/// Finds the end-of-central-directory record, which a comment of any length may follow.
std::optional<std::vector<u8>> read_ecd(HostFile& file) {
    const u64 length = osd_fsize(file);
    u64 searched = 0; // the tail that has been searched, as far as a record could begin in it
    for (u64 window = 1024;; window *= 2) {
        const u64 size = std::min(window, length);
        std::vector<u8> tail;
        if (size < END_RECORD_SIZE || !osd_fseek(file, length - size) || !read_block(file, size, tail)) break;
        // The last signature that leaves room for the record, before the tail searched already.
        const std::size_t from = searched ? size - searched - 1 : size - END_RECORD_SIZE;
        if (const auto start = last_signature(tail, from))
            return std::vector<u8>(tail.begin() + static_cast<std::ptrdiff_t>(*start), tail.end());
        searched = size;
        if (size == length || size > END_RECORD_SIZE + LONGEST_COMMENT) break;
        logerror("Retry reading of zip ecd for %d bytes\n", static_cast<int>(std::min(2 * window, length)));
    }
    return std::nullopt;
}

bool read_directory(ZipFile& zip) {
    const auto fail = [&](const char* message, std::string_view advice) {
        errormsg(message, advice, zip);
        return false;
    };
    if (!resume(zip)) {
        const std::string why = osd_read_failure();
        return fail("Opening for reading", why.empty() ? ADVICE_FILESYSTEM : "The zipfile could not be read: " + why);
    }
    if (osd_fsize(*zip.file) == 0) return fail("Empty file", ADVICE_CORRUPT);
    const auto end_record = read_ecd(*zip.file);
    if (!end_record) return fail("Reading ECD (end of central directory)", ADVICE_CORRUPT);

    ByteReader reader(*end_record);
    zip.disk_number = reader.skip(END_RECORD_SIGNATURE.size()).le16();
    const u16 directory_disk = reader.le16();
    const u16 entries_here = reader.le16();
    const u16 total_entries = reader.le16();
    const u32 directory_size = reader.le32();
    const u32 directory_offset = reader.le32();
    if (zip.disk_number != directory_disk || entries_here != total_entries)
        return fail("Cannot span disks", ADVICE_UNSUPPORTED);
    if (total_entries == 0) return fail("No entries in the central directory", ADVICE_EMPTY);
    if (!osd_fseek(*zip.file, directory_offset)) return fail("Seeking to central directory", ADVICE_CORRUPT);
    if (!read_block(*zip.file, directory_size, zip.directory)) return fail("Reading central directory", ADVICE_CORRUPT);
    return true;
}

/// Whether the directory gives the member a length that its stored bytes, as far as the archive holds them, could not
/// give: no deflate stream gives more than 1,032 bytes of each.
bool impossible_length(const ZipEntry& entry, u64 archive_length) {
    return entry.uncompressed_size > std::min<u64>(entry.compressed_size, archive_length) * BEST_DEFLATE_RATIO;
}

const char* unsupported_feature(const ZipFile& zip, const ZipEntry& entry) {
    if (entry.method != METHOD_DEFLATED) return "Compression method unsupported";
    if (entry.version_needed > NEWEST_VERSION) return "Version too new";
    if (entry.system_needed != 0) return "OS not supported";
    if (entry.disk_number != zip.disk_number) return "Cannot span disks";
    return nullptr;
}

/// The member's last part matches, and so does its whole name: a name that runs through an archive, such as
/// pack.zip/sub/game.bin, asks for a member by its path.
bool entry_name_matches(std::string_view name, std::string_view wanted) {
    return equal_ignoring_case(name, wanted) || equal_ignoring_case(name.substr(name.rfind('/') + 1), wanted);
}

template <typename Test> std::optional<ZipEntry> find_entry(ZipFile& zip, Test is_wanted) {
    rewindzip(zip);
    std::optional<ZipEntry> entry = readzip(zip);
    while (entry && !is_wanted(*entry)) entry = readzip(zip);
    return entry;
}

/// The archive is left suspended, in the first slot.
ZipFile* zip_cache_open(FileType type, int path_index, std::string_view name) {
    std::string host_path = osd_compose_path(type, path_index, name);
    const auto hit = std::ranges::find_if(cache, [&](const CachedArchive& slot) {
        return slot.host_path == host_path && slot.zip->type == type && slot.zip->path_index == path_index;
    });
    if (hit != cache.end()) {
        std::rotate(cache.begin(), hit, hit + 1);
    } else {
        if (std::ranges::find(refused, host_path) != refused.end()) return nullptr;
        auto zip = openzip(type, path_index, name);
        if (!zip) {
            refused.push_back(std::move(host_path));
            return nullptr;
        }
        suspendzip(*zip);
        if (cache.size() == CACHE_SLOTS) cache.pop_back();
        cache.insert(cache.begin(), {std::move(host_path), std::move(zip)});
    }
    return cache.front().zip.get();
}

} // namespace

/// A member's stored bytes, read in pieces from the archive's host file, which stands at the next of them. The bytes
/// are inflated into the reader's container, which is filled by at most its length at a time, so that a member whose
/// directory says more than its bytes give has touched no more than twice what they gave when that is found.
struct MemberStream {
    HostFilePtr owned; ///< the archive's host file, where the stream has it to itself until the member ends
    HostFile* file;
    std::string archive; ///< its name, for the words that tell of damage
    bool deflated;
    u32 size;         ///< as the directory gives it
    u32 expected_crc; ///< as the directory gives it
    u32 unread;       ///< of the stored bytes, still in the file
    u32 crc = 0;      ///< of the bytes inflated so far
    std::optional<MemberProgress> ended;
    z_stream inflater{};
    bool inflating = false; ///< the inflater was started, and is to be ended; it points into itself, so it stays put
    std::unique_ptr<u8[]> input;
    std::size_t piece = 0;

    MemberStream(HostFile& host, std::string name, const ZipEntry& entry)
        : file(&host), archive(std::move(name)), deflated(entry.method == METHOD_DEFLATED),
          size(entry.uncompressed_size), expected_crc(entry.crc), unread(entry.compressed_size) {}
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;
    ~MemberStream() {
        if (inflating) inflateEnd(&inflater);
    }

    /// The member has come to its end, and the file is let go.
    MemberProgress end(MemberProgress how) {
        ended = how;
        if (how == MemberProgress::WHOLE && crc != expected_crc) {
            // A member whose data disagrees with its CRC is said to be damaged but still given: a ROM's own checksum
            // then warns and lets the system run, as a damaged set does outside an archive.
            errormsg("Wrong CRC", ADVICE_CORRUPT, archive);
        } else if (how == MemberProgress::DAMAGED || how == MemberProgress::CUT_SHORT) {
            errormsg(deflated ? "Inflating compressed data" : "Reading compressed data", ADVICE_CORRUPT, archive);
        }
        if (inflating) inflateEnd(&inflater);
        inflating = false;
        input.reset();
        owned.reset();
        file = nullptr;
        return how;
    }
};

namespace {

/// The stored bytes copied out as far as `target`. Those of a member that is opened to be read as far as it is read
/// were found within the archive as it was opened; a read that falls short of them is a failure of the host.
MemberProgress copy_stored(MemberStream& stream, std::vector<u8>& data, u64 target) {
    const std::size_t from = data.size();
    data.resize(std::min<u64>(target, from + stream.unread));
    const std::size_t count = osd_fread(*stream.file, std::span(data).subspan(from));
    stream.crc = static_cast<u32>(crc32_z(stream.crc, data.data() + from, count));
    stream.unread -= count;
    data.resize(from + count);
    if (data.size() < target)
        return stream.end(stream.unread == 0 ? MemberProgress::CUT_SHORT : MemberProgress::DAMAGED);
    return target < stream.size ? MemberProgress::MORE : stream.end(MemberProgress::WHOLE);
}

/// How a call of the inflater that answered `result` ends a member that has given `produced` of its `size` bytes, with
/// `unread` of its stored bytes still in the file, none more to be had where `spent`; nothing where it goes on.
std::optional<MemberProgress> member_end(int result, u64 produced, u32 size, u32 unread, bool spent) {
    if (result == Z_STREAM_END) {
        // Bytes that follow the stream's end in the last piece read are let be, as a writer may pad the stored bytes;
        // more stored bytes after it are damage.
        if (produced == size && unread == 0) return MemberProgress::WHOLE;
        logerror("zip size mismatch. %i\n", unread);
        return produced < size ? MemberProgress::CUT_SHORT : MemberProgress::DAMAGED;
    }
    if (result == Z_BUF_ERROR && spent) {
        // The inflater can go no further without input, though it had room for all that it could give. Short of the
        // length that the directory gives, the stored bytes end before the stream does, and the member is short by
        // what it could not give. At that length, its output fills the length before the stream's end, which is
        // damage and no short member.
        if (produced == size) {
            logerror("inflate error: more output than the directory says\n");
            return MemberProgress::DAMAGED;
        }
        logerror("inflate error: compressed size too small\n");
        return MemberProgress::CUT_SHORT;
    }
    // With no room left at the whole length, and input left, the stream gives more than the directory says.
    if (result != Z_OK) {
        logerror("inflate error: %d\n", result);
        return MemberProgress::DAMAGED;
    }
    return std::nullopt;
}

/// Feeds the inflater until `data` holds `target` bytes, or the stream ends. The CRC is taken of each piece of output
/// while that is still in the cache.
MemberProgress run_inflater(MemberStream& stream, std::vector<u8>& data, u64 target) {
    z_stream& inflater = stream.inflater;
    if (!stream.inflating) {
        if (const int result = inflateInit2(&inflater, -MAX_WBITS); result != Z_OK) {
            logerror("inflateInit error: %d\n", result);
            return stream.end(MemberProgress::DAMAGED);
        }
        stream.inflating = true;
        stream.piece = std::min<u32>(stream.unread, INFLATE_PIECE);
        stream.input = std::make_unique_for_overwrite<u8[]>(stream.piece);
    }
    // A member that is to be inflated to its end has its container reserved whole, as it grows no further; its length
    // was found to be one that its stored bytes could give.
    if (target == stream.size && data.capacity() < target) data.reserve(target);
    u8 nowhere = 0; // zlib wants an address even for no output
    std::size_t produced = data.size();
    const auto give_room = [&] {
        const u64 room = std::min<u64>(target - produced, std::max<u64>(produced, INFLATE_PIECE));
        if (produced + room > data.capacity())
            data.reserve(std::min<u64>(stream.size, std::max<u64>(produced + room, 2 * data.capacity())));
        data.resize(produced + room);
        inflater.next_out = data.empty() ? &nowhere : data.data() + produced;
        inflater.avail_out = static_cast<uInt>(room);
    };
    const auto finish = [&](MemberProgress how) {
        data.resize(produced);
        return how == MemberProgress::MORE ? how : stream.end(how);
    };
    inflater.avail_out = 0;
    bool spent = false; // the file gives no more of the stored bytes
    for (;;) {
        if (produced == target && target < stream.size) return finish(MemberProgress::MORE);
        if (inflater.avail_out == 0) give_room();
        if (inflater.avail_in == 0 && !spent) {
            const std::size_t count =
                osd_fread(*stream.file, {stream.input.get(), std::min<std::size_t>(stream.piece, stream.unread)});
            stream.unread -= count;
            spent = count == 0;
            inflater.next_in = stream.input.get();
            inflater.avail_in = static_cast<uInt>(count);
        }
        // Once the stored bytes are spent, the inflater is still called while it has room: it may hold output back
        // from bytes that it took in, for want of room, as the rest of a long match.
        u8* const output = inflater.next_out;
        const int result = inflate(&inflater, Z_NO_FLUSH);
        const std::size_t written = inflater.next_out - output;
        stream.crc = static_cast<u32>(crc32_z(stream.crc, output, written));
        produced += written;
        if (const auto how = member_end(result, produced, stream.size, stream.unread, spent)) return finish(*how);
    }
}

/// The rest of the stored bytes of a member that is not deflated, read through from where the stream stands: they are
/// its bytes. All of them were found within the archive as it was opened, so a read that falls short of them is a
/// failure of the host.
MemberCheck read_stored_through(MemberStream& stream) {
    std::vector<u8> piece(std::min<u32>(stream.unread, INFLATE_PIECE));
    MemberCheck check{MemberProgress::WHOLE, stream.crc};
    for (u32 left = stream.unread; left > 0;) {
        const std::size_t count = osd_fread(*stream.file, std::span(piece).first(std::min<u32>(left, piece.size())));
        if (count == 0) return {MemberProgress::DAMAGED};
        check.crc = static_cast<u32>(crc32_z(check.crc, piece.data(), count));
        left -= static_cast<u32>(count);
    }
    return check;
}

/// The rest of a deflated member, inflated through from where the stream stands by an inflater of its own: a copy of
/// the stream's, which goes on from the bytes that it took in and has not yet inflated, or a new one where the stream
/// has inflated nothing. Its output goes into one piece after another. The member ends as run_inflater finds it to:
/// whole where the stream ends at the length that the directory gives with every stored byte read (bytes after its end
/// in the last piece are padding); cut short where the stream ends before that length, or can go no further for want
/// of stored bytes before it; and damaged where it goes on past that length, or is not a stream that zlib inflates.
MemberCheck inflate_through(MemberStream& stream, u64 produced) {
    z_stream inflater{};
    if (const int result =
            stream.inflating ? inflateCopy(&inflater, &stream.inflater) : inflateInit2(&inflater, -MAX_WBITS);
        result != Z_OK) {
        logerror("inflateInit error: %d\n", result);
        return {MemberProgress::DAMAGED};
    }
    std::vector<u8> input(std::min<u32>(stream.unread, INFLATE_PIECE)), output(INFLATE_PIECE);
    MemberCheck check{MemberProgress::DAMAGED, stream.crc};
    u32 unread = stream.unread;
    for (;;) {
        if (inflater.avail_in == 0 && unread > 0) {
            const std::size_t count =
                osd_fread(*stream.file, std::span(input).first(std::min<u32>(unread, input.size())));
            if (count == 0) {
                logerror("inflate error: the archive could not be read\n");
                break;
            }
            unread -= static_cast<u32>(count);
            inflater.next_in = input.data();
            inflater.avail_in = static_cast<uInt>(count);
        }
        inflater.next_out = output.data();
        inflater.avail_out = static_cast<uInt>(output.size());
        const int result = inflate(&inflater, Z_NO_FLUSH);
        const std::size_t written = output.size() - inflater.avail_out;
        check.crc = static_cast<u32>(crc32_z(check.crc, output.data(), written));
        produced += written;
        if (produced > stream.size) {
            logerror("inflate error: more output than the directory says\n");
            break;
        }
        if (const auto how = member_end(result, produced, stream.size, unread, inflater.avail_in == 0 && unread == 0)) {
            check.how = *how;
            break;
        }
    }
    inflateEnd(&inflater);
    return check;
}

} // namespace

MemberCheck check_to_end(MemberStream& stream, u64 produced) {
    if (stream.ended) return {*stream.ended, stream.crc};
    HostFile& file = *stream.file;
    const u64 resume_at = osd_ftell(file);
    const MemberCheck check = stream.deflated ? inflate_through(stream, produced) : read_stored_through(stream);
    osd_fseek(file, static_cast<s64>(resume_at));
    if (check.how != MemberProgress::WHOLE) {
        errormsg(stream.deflated ? "Inflating compressed data" : "Reading compressed data", ADVICE_CORRUPT,
                 stream.archive);
    } else if (check.crc != stream.expected_crc) {
        // Said to be damaged but still given, as a member that is read whole is.
        errormsg("Wrong CRC", ADVICE_CORRUPT, stream.archive);
        stream.expected_crc = check.crc;
    }
    return check;
}

MemberProgress inflate_further(MemberStream& stream, std::vector<u8>& data, u64 length) {
    if (stream.ended) return *stream.ended;
    const u64 target = std::min<u64>(length, stream.size);
    if (data.size() >= target && target < stream.size) return MemberProgress::MORE;
    return stream.deflated ? run_inflater(stream, data, target) : copy_stored(stream, data, target);
}

std::unique_ptr<ZipFile> openzip(FileType type, int path_index, std::string_view name) {
    auto zip = std::make_unique<ZipFile>();
    zip->name = name;
    zip->type = type;
    zip->path_index = path_index;
    return read_directory(*zip) ? std::move(zip) : nullptr;
}

std::optional<ZipEntry> readzip(ZipFile& zip) {
    if (zip.position >= zip.directory.size()) return std::nullopt;
    ByteReader reader(zip.directory);
    ZipEntry entry;
    reader.seek(zip.position).skip(6); // signature and creator
    entry.version_needed = reader.byte();
    entry.system_needed = reader.byte();
    reader.skip(2); // flags
    entry.method = reader.le16();
    reader.skip(4); // time and date
    entry.crc = reader.le32();
    entry.compressed_size = reader.le32();
    entry.uncompressed_size = reader.le32();
    const u16 name_length = reader.le16();
    const u16 extra_length = reader.le16();
    const u16 comment_length = reader.le16();
    entry.disk_number = reader.le16();
    reader.skip(6); // attributes
    entry.header_offset = reader.le32();
    entry.name = reader.text(name_length);
    if (!reader.ok()) {
        errormsg("Invalid filename length in directory", ADVICE_CORRUPT, zip);
        return std::nullopt;
    }
    zip.position = reader.position() + extra_length + comment_length;
    return entry;
}

void rewindzip(ZipFile& zip) { zip.position = 0; }

void suspendzip(ZipFile& zip) { zip.file.reset(); }

bool seekcompresszip(ZipFile& zip, const ZipEntry& entry) {
    if (!resume(zip)) return false;
    const auto fail = [&](const char* message) {
        errormsg(message, ADVICE_CORRUPT, zip);
        return false;
    };
    std::vector<u8> header;
    if (!osd_fseek(*zip.file, entry.header_offset)) return fail("Seeking to header");
    if (!read_block(*zip.file, LOCAL_HEADER_SIZE, header)) return fail("Reading header");
    ByteReader reader(header);
    const u16 name_length = reader.seek(26).le16();
    const u16 extra_length = reader.le16();
    if (!osd_fseek(*zip.file, name_length + extra_length, SeekFrom::CURRENT)) return fail("Seeking to compressed data");
    return true;
}

bool readcompresszip(ZipFile& zip, const ZipEntry& entry, std::vector<u8>& data) {
    if (!seekcompresszip(zip, entry)) return false;
    if (read_block(*zip.file, entry.compressed_size, data)) return true;
    errormsg("Reading compressed data", ADVICE_CORRUPT, zip);
    return false;
}

namespace {

/// Whether the member can be read at all, as its directory entry tells: an error where it cannot, with its words.
ZipError check_member(ZipFile& zip, const ZipEntry& entry) {
    if (entry.method == METHOD_STORED) {
        if (entry.compressed_size == entry.uncompressed_size) return ZipError::NONE;
        errormsg("Wrong uncompressed size in store compression", ADVICE_CORRUPT, zip);
        return ZipError::DAMAGED;
    }
    if (const char* feature = unsupported_feature(zip, entry)) {
        errormsg(feature, ADVICE_UNSUPPORTED, zip);
        return ZipError::UNSUPPORTED;
    }
    return ZipError::NONE;
}

/// Whether the member's stored bytes end before the length that its entry gives, as the archive's host file, which
/// stands at their start, tells: they reach past its end, or could not give that length.
bool known_short(ZipFile& zip, const ZipEntry& entry) {
    const u64 length = osd_fsize(*zip.file);
    if (entry.method == METHOD_STORED) return osd_ftell(*zip.file) + entry.compressed_size > length;
    if (!impossible_length(entry, length)) return false;
    logerror("inflate error: compressed size too small\n");
    return true;
}

/// As readuncompresszip, and `cut_short` says whether the member's data ended before its length.
ZipError read_member(ZipFile& zip, const ZipEntry& entry, std::vector<u8>& data, bool& cut_short) {
    cut_short = false;
    data.clear(); // the member takes the place of whatever the container held, and is not added to it
    if (const ZipError error = check_member(zip, entry); error != ZipError::NONE) return error;
    if (!seekcompresszip(zip, entry)) return ZipError::READ_FAILED;
    if (known_short(zip, entry)) {
        cut_short = true;
        errormsg(entry.method == METHOD_STORED ? "Reading compressed data" : "Inflating compressed data",
                 ADVICE_CORRUPT, zip);
        return entry.method == METHOD_STORED ? ZipError::READ_FAILED : ZipError::DAMAGED;
    }
    MemberStream stream(*zip.file, zip.name, entry);
    switch (inflate_further(stream, data, entry.uncompressed_size)) {
    case MemberProgress::WHOLE: return ZipError::NONE;
    case MemberProgress::CUT_SHORT: cut_short = true; return ZipError::DAMAGED;
    default: return entry.method == METHOD_STORED ? ZipError::READ_FAILED : ZipError::DAMAGED;
    }
}

} // namespace

ZipError readuncompresszip(ZipFile& zip, const ZipEntry& entry, std::vector<u8>& data) {
    bool cut_short = false;
    return read_member(zip, entry, data, cut_short);
}

std::optional<ZippedMember> load_zipped_file(FileType type, int path_index, std::string_view archive,
                                             std::string_view member, u64 limit, Inflate inflate) {
    ZipFile* zip = zip_cache_open(type, path_index, archive);
    if (!zip) return std::nullopt;
    const auto entry = find_entry(*zip, [&](const ZipEntry& candidate) {
        return entry_name_matches(candidate.name, member) ||
               (candidate.crc != 0 && strprintf("%08x", candidate.crc) == member);
    });
    if (!entry) return std::nullopt;
    ZippedMember found{.size = entry->uncompressed_size, .crc = entry->crc};
    const auto discard = [&] {
        cache.erase(cache.begin());
        return std::nullopt;
    };
    if (found.size > limit) {
        suspendzip(*zip);
        return found;
    }
    if (inflate == Inflate::AS_READ && found.size > 0) {
        // The member is looked at as it is read whole, and its stored bytes found, but nothing is inflated: it is
        // given the archive's host file, which the archive opens again for its next read.
        if (check_member(*zip, *entry) != ZipError::NONE || !seekcompresszip(*zip, *entry)) return discard();
        if (known_short(*zip, *entry)) {
            discard();
            found.cut_short = true;
            return found;
        }
        HostFile& host = *zip->file;
        found.rest = std::make_shared<MemberStream>(host, zip->name, *entry);
        found.rest->owned = std::move(zip->file);
        return found;
    }
    // The member is read into this. It is reserved only where the archive's bytes could give its length, as a
    // directory may claim gigabytes for a few bytes; such a member is found damaged when it is read, before its
    // container grows.
    if (resume(*zip) && !impossible_length(*entry, osd_fsize(*zip->file))) {
        try {
            found.data.reserve(found.size);
        } catch (const std::bad_alloc&) {
            if (!gUnzipQuiet) std::printf("load_zipped_file(): Unable to allocate %u bytes of RAM\n", found.size);
            return discard();
        }
    }
    if (read_member(*zip, *entry, found.data, found.cut_short) != ZipError::NONE) {
        discard();
        if (!found.cut_short) return std::nullopt;
        found.data = {};
        return found;
    }
    suspendzip(*zip);
    return found;
}

std::optional<ZipEntry> checksum_zipped_file(FileType type, int path_index, std::string_view archive,
                                             std::string_view member, u32 crc) {
    ZipFile* zip = zip_cache_open(type, path_index, archive);
    if (!zip) return std::nullopt;
    auto entry =
        find_entry(*zip, [&](const ZipEntry& candidate) { return entry_name_matches(candidate.name, member); });
    if (!entry && crc != 0) entry = find_entry(*zip, [&](const ZipEntry& candidate) { return candidate.crc == crc; });
    return entry;
}

void unzip_cache_clear() {
    cache.clear();
    refused.clear();
}
