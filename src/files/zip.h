// Zip archives on a single disk, with stored and deflated members.
#pragma once

#include "host/files.h"

#include <memory>

/// One member, as the central directory describes it.
struct ZipEntry {
    u8 version_needed = 0;
    u8 system_needed = 0;
    u16 method = 0;
    u32 crc = 0;
    u32 compressed_size = 0;
    u32 uncompressed_size = 0;
    u16 disk_number = 0;
    u32 header_offset = 0;
    std::string name;
};

/// An open archive. It closes itself.
struct ZipFile {
    std::string name;
    FileType type = FT_NONE;
    int path_index = 0;
    HostFilePtr file; ///< null while suspended
    u16 disk_number = 0;
    std::vector<u8> directory;
    std::size_t position = 0; ///< of the next entry in the directory
};

enum class ZipError { NONE, READ_FAILED, UNSUPPORTED, DAMAGED };

/// Problems with an archive are printed and logged; this leaves only the log.
extern bool gUnzipQuiet;

/// Opens an archive in one entry of a search path; with FT_NONE the name is a plain host name.
std::unique_ptr<ZipFile> openzip(FileType type, int path_index, std::string_view name);

/// The next member; nothing at the end of the directory or at a damaged entry.
std::optional<ZipEntry> readzip(ZipFile& zip);
void rewindzip(ZipFile& zip);

/// Closes the host file and keeps the directory. The next read opens the file again.
void suspendzip(ZipFile& zip);

/// Leaves the host file at the member's stored bytes.
bool seekcompresszip(ZipFile& zip, const ZipEntry& entry);

/// The member's bytes as they are stored.
bool readcompresszip(ZipFile& zip, const ZipEntry& entry, std::vector<u8>& data);

/// The member's contents, checked against its size and CRC.
ZipError readuncompresszip(ZipFile& zip, const ZipEntry& entry, std::vector<u8>& data);

/// A member's bytes as they are inflated, from its stored bytes in the archive, which it keeps open until it ends.
struct MemberStream;

/// How far inflate_further took a member.
enum class MemberProgress {
    MORE,      ///< to the length asked for, short of its end
    WHOLE,     ///< to its end, at the length that its directory gives
    CUT_SHORT, ///< its stored bytes end before its data reaches that length
    DAMAGED,
};

/// Inflates the member's bytes after those that `data` holds, until it holds its first `length` bytes, or all that it
/// has where that is more. Nothing is inflated where it holds that many already, and nothing more once it has ended.
/// Once it is whole, its CRC is checked against the one that the directory gives.
MemberProgress inflate_further(MemberStream& stream, std::vector<u8>& data, u64 length);

/// How check_to_end found a member to end, and the CRC of all of its bytes where it is whole.
struct MemberCheck {
    MemberProgress how = MemberProgress::DAMAGED;
    u32 crc = 0;
};

/// Reads the member through to its end apart from the stream, which has given its first `produced` bytes and whose
/// next read goes on from where it was: from there on, a piece at a time into memory that is let go at once, so that a
/// member of a gigabyte is checked in less than a megabyte, and the stored bytes that the stream has read are not read
/// again. One that is cut
/// short or damaged is told of as the stream would tell of it. One whose bytes disagree with the CRC that its directory
/// gives is told of as one read whole is, once: the stream takes the CRC of its own bytes for the one that it checks
/// at its end.
MemberCheck check_to_end(MemberStream& stream, u64 produced);

// These go through a cache that holds the directories of the five archives used last. A member's name matches, in
// either case, as a whole or by its last component.

/// How much of a member load_zipped_file inflates: all of it, or none, for its reader to inflate as far as it reads.
enum class Inflate { WHOLE, AS_READ };

/// A member as load_zipped_file gives it: `size` is its length as the directory gives it, and `data` its contents, or
/// nothing where that length is more than the caller takes or the member is cut short. A member that is to be inflated
/// as it is read has `data` empty and `rest` to inflate it with.
struct ZippedMember {
    std::vector<u8> data;
    u32 size = 0;
    u32 crc = 0;            ///< as the directory gives it
    bool cut_short = false; ///< its stored bytes end before its data reaches `size`, and nothing of it is given
    std::shared_ptr<MemberStream> rest;
};

/// `member` may also be a CRC as eight lower-case digits. A member longer than `limit` is not read: its length alone is
/// enough to refuse it, and an archive of a few megabytes may say that it holds gigabytes. A member that is cut short
/// is given as such, for its reader to say so, where any other that cannot be read is not found. One that is inflated
/// as it is read is found cut short here only where its stored bytes could not give its length, or end past the
/// archive's end; otherwise that is found as far as it is read.
std::optional<ZippedMember> load_zipped_file(FileType type, int path_index, std::string_view archive,
                                             std::string_view member, u64 limit = ~u32{0},
                                             Inflate inflate = Inflate::WHOLE);

/// The entry of the member with this name or, failing that, with this CRC (0 for none).
std::optional<ZipEntry> checksum_zipped_file(FileType type, int path_index, std::string_view archive,
                                             std::string_view member, u32 crc);

void unzip_cache_clear();
