// Typed files. A caller names the kind of file, the system and the file; this layer chooses the search path and the
// extension, looks inside zip archives, and hides where the bytes come from.
#pragma once

#include "base/types.h"
#include "files/hash.h"
#include "host/files.h"

#include <cstdarg>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum FileKind {
    FILE_HOST,   ///< an open host file
    FILE_RAM,    ///< a whole file held in memory; read-only
    FILE_ZIPPED, ///< a zip member held in memory as far as it has been read; read-only
    FILE_BUFFER, ///< in memory only, and growing as it is written
};

struct MemberStream;

/// An open file. It closes itself; use it through the calls below.
struct FileHandle {
    FileKind kind = FILE_RAM;
    HostFilePtr file;
    std::vector<u8> data;
    u64 offset = 0;
    bool eof = false;
    unsigned hash_functions = 0;
    /// For a host file held in memory, the most that `data` may hold of it; 0 for one that is not held.
    u64 hold_limit = 0;
    /// For a file in memory, the bytes beyond `data` that are not held, and the CRC that its archive gives of the
    /// whole; a file of a folder has none. Those of a folder's file were left unread, as the file was longer than its
    /// reader takes; those of an archive's member are inflated as reads reach them, through `member`.
    u64 unread = 0;
    std::optional<u32> unread_crc;
    std::shared_ptr<MemberStream> member;
    /// The member's stored bytes were found to end before the length that its archive gives it: a read that reaches
    /// beyond them falls short.
    bool cut_short = false;
    /// The member's stream was found damaged, and gives nothing.
    bool damaged = false;
};
using FilePtr = std::unique_ptr<FileHandle>;

/// The longest file that is read whole where its format sets no smaller limit. A longer one, as an archive of a few
/// megabytes may hold in a member of gigabytes of zeros, would be held in memory for no use: nothing that is read
/// whole comes near it.
constexpr u64 LONGEST_WHOLE_FILE = 1024_MiB;

/// The read-write modes are for FT_SOFTWARE; every other type takes them as WRITE.
enum class FileMode {
    READ,
    WRITE,      ///< writes a new file in the old one's place at kalp_fcommit (FT_CHEAT and FT_DIFF are updated, and
                ///< FT_SNAPSHOT makes one only where its name is free)
    READ_WRITE, ///< the file must exist
    READ_WRITE_CREATE, ///< keeps an existing file's contents
};

// Opening

/// Null when the file is not found or the type does not allow the mode. Pass "" for a name that is not given:
///   system and file:  FT_ROM, FT_SOFTWARE, FT_DIFF, FT_SAMPLE, FT_ARTWORK, FT_CTRLR, FT_NVRAM
///   system alone:     FT_HISCORE, FT_CFG, FT_INPUT, FT_INI, FT_CRC, FT_NVRAM
///   file alone:       FT_STATE, FT_MEMCARD, FT_SNAPSHOT, FT_HISCORE_DB, FT_SYSINFO, FT_CHEAT, FT_LANGUAGE
/// A software image read as "folder/archive.zip/member" comes out of that archive.
///
/// An archive's member is inflated only as far as it is read: its length and its CRC come from the archive, and it is
/// found cut short as it opens only where its stored bytes could not give that length. One that is longer than `limit`
/// is not read: the file opens empty, with the member's length as its size, so that its reader can refuse it as too
/// long (kalp_fwithin).
FilePtr kalp_fopen(std::string_view system, std::string_view file, FileType type, FileMode mode = FileMode::READ,
                   u64 limit = LONGEST_WHOLE_FILE);

/// Where the last kalp_fopen or kalp_fopen_rom found a member of an archive whose stored bytes end before the length
/// that the archive gives it, and so opened nothing for it, that length; nothing where it found no such member.
std::optional<u32> kalp_fshort_member();

/// Opens a ROM. In an archive it is also found by the CRC of its expected hash, is held to `limit` as above, and is
/// inflated whole as it opens, as its checksums are of the whole; one in a folder that is longer than `limit` is read
/// only as far as that, and keeps its whole length as its size.
FilePtr kalp_fopen_rom(std::string_view system, std::string_view file, std::string_view expected_hash,
                       u64 limit = LONGEST_WHOLE_FILE);

/// Where kalp_fopen and kalp_fopen_rom look for a file of a system: in each entry of the type's search path, the
/// system's folder and its archive, as "bios/nes/" and "bios/nes.zip". Only the name itself, when it is absolute.
std::vector<std::string> kalp_search_places(std::string_view system, std::string_view file, FileType type);

/// A read-only file over the given bytes.
FilePtr kalp_fopen_memory(std::span<const u8> contents);

/// Keeps a copy of a host file of at most `limit` bytes, which reads are served from from then on; writes still go to
/// the file at once, and to the copy as far as they reached the file. An archive's member of at most `limit` bytes is
/// inflated whole. False when the file is not held whole.
bool kalp_fhold(FileHandle& file, u64 limit);

/// The first `length` bytes of a file in memory, or as many as it holds where that is fewer: an archive's member is
/// inflated as far as that first, and no further. They stay where they are until the file is closed, or inflated
/// further. Nothing of a host file that is not held.
std::span<u8> kalp_fheld(FileHandle& file, u64 length);

/// Reads an archive's member through to its end, apart from the file's reads, which go on from where they were: a
/// piece at a time, keeping nothing more of it than the file holds. False where it is found cut short, which
/// kalp_fread_failure then tells with its length, or damaged, which the archive's reader has told. One whose bytes
/// disagree with the CRC that its archive gives is told of as one that is read whole is, and is known by the CRC of
/// its own bytes from then on (kalp_fhash, kalp_farchive_crc). True for every other file, and for a member that is
/// not read, being longer than kalp_fopen's limit.
bool kalp_fcheck_member(FileHandle& file);

struct FileChecksum {
    u32 length = 0;
    HashString hash;
};

/// Searches like kalp_fopen_rom, but takes a zip member's length and CRC from the archive's directory. A file of a
/// folder that is longer than `limit` is not read: it has its length and no checksums.
std::optional<FileChecksum> kalp_fchecksum(std::string_view system, std::string_view file,
                                           std::string_view expected_hash, u64 limit = LONGEST_WHOLE_FILE);

/// True when the name exists in the type's search path: as it is, as an archive, or with the type's extension. For
/// FT_SNAPSHOT, whose files are only ever made new, a symbolic link that leads nowhere is a name that exists too.
bool kalp_faccess(std::string_view name, FileType type);

/// Closes a file opened for writing. A file opened with FileMode::WRITE then takes the place of the old one, if every
/// byte was written; otherwise the old file stays as it was. False, and counted, when anything written was lost or
/// when there is no file, so that a failed open need not be checked for apart.
bool kalp_fcommit(FilePtr file);

/// kalp_fcommit for a new file (FT_SNAPSHOT), which takes its name only here, where nothing has it by then. Where
/// something took the name after the file was opened, as another run may, `taken` is set and nothing is counted: the
/// writer may try another name.
bool kalp_fcommit_new(FilePtr file, bool& taken);

/// The whole file written in one go, through kalp_fopen, kalp_fwrite and kalp_fcommit.
bool kalp_fsave(std::string_view system, std::string_view file, FileType type, std::span<const u8> contents);

/// Why the last kalp_fcommit (or kalp_fsave) that failed did, as the host said ("its file system is full"), for the
/// message that tells of it; empty where the host gave no reason.
std::string kalp_save_failure();

/// Keeps a copy of a host file as it is now beside it (osd_fbackup). The copy's name; nothing for a file in memory, or
/// when the copy could not be made, which is counted as a failed write: the file's old contents are to be lost.
std::optional<std::string> kalp_fbackup(const FileHandle& file);

/// Why a file opened for reading could not have been opened for writing: an archive's member, or what the host says.
/// Empty where nothing stands in the way.
std::string kalp_fread_only_reason(const FileHandle& file);

/// Why a read of the file fell short, where it is known: an archive's member that was found cut short, which it tells
/// with the length that the archive gives. Empty for any other.
std::string kalp_fread_failure(const FileHandle& file);

/// Why a write to the file fell short, as the host told it; empty while none has, and for a file in memory.
std::string kalp_fwrite_failure(const FileHandle& file);

/// Closes a file that was created by this program and removes it (osd_fdiscard); a file in memory is only closed.
bool kalp_fdiscard(FilePtr file);

/// How many writes of whole files have failed since the program started.
int kalp_failed_writes();

/// Counts a write of a whole file that failed without kalp_fcommit, as a host file's osd_fcommit.
void kalp_count_failed_write();

// Position

/// Fails, and stays where it was, when the position would be negative. A position beyond the end is allowed.
bool kalp_fseek(FileHandle& file, s64 offset, SeekFrom origin = SeekFrom::START);
u64 kalp_ftell(const FileHandle& file);
u64 kalp_fsize(const FileHandle& file);

/// False for a file longer than `limit`, with a word on standard error that names it as `description` ("ctrlr file
/// pad/default.ini"): a reader that takes a file whole, or line by line to its end, would otherwise hold or read
/// through gigabytes of a file that no real one comes near.
bool kalp_fwithin(const FileHandle& file, u64 limit, std::string_view description);

/// The same for a file that its reader reads only as far as it needs, at any length, where it lies in a folder: only an
/// archive's member, which kalp_fopen's `limit` opened empty where it is longer, is held to it and told of.
bool kalp_fmember_within(const FileHandle& file, u64 limit, std::string_view description);

/// The same for a file of `size` bytes that is not read through this layer.
bool kalp_size_within(u64 size, u64 limit, std::string_view description);

/// A host file is at its end as soon as the position is; a file in memory once a read has run short.
bool kalp_feof(const FileHandle& file);

// Reading

/// Returns the number of bytes read.
std::size_t kalp_fread(FileHandle& file, std::span<u8> buffer);

/// Seeks and reads; true when the whole buffer was filled.
bool kalp_fread_at(FileHandle& file, u64 offset, std::span<u8> buffer);

/// The whole file from its start, or its first `limit` bytes.
std::vector<u8> kalp_fread_all(FileHandle& file, std::size_t limit = LONGEST_WHOLE_FILE);

/// Reads, and exchanges the bytes of each pair.
std::size_t kalp_fread_swap(FileHandle& file, std::span<u8> buffer);

/// The next byte, or -1 at the end.
int kalp_fgetc(FileHandle& file);

/// Steps back over the byte just read. Returns `character`, or -1 when there was nothing to step back over.
int kalp_ungetc(int character, FileHandle& file);

/// Reads a line that ends in CR, LF or CR LF; the line end is not stored. A line longer than `limit` comes in pieces.
/// False at the end of the file.
bool kalp_fgets(FileHandle& file, std::string& line, std::size_t limit = std::size_t{1} << 20);

/// The checksums of a file in memory (ROMs and zip members); empty for a host file. Of an archive's member that is not
/// held whole, the CRC that the archive gives; of a file of a folder that was read only in part, none.
HashString kalp_fhash(const FileHandle& file);

/// The CRC that an archive gives of its member where the member is not held whole, so that the whole file's CRC is had
/// without inflating it; nothing for any other file, whose CRC is taken of its bytes.
std::optional<u32> kalp_farchive_crc(const FileHandle& file);

// Writing. Each call returns the number of bytes written; nothing is buffered, so a full count means success.

std::size_t kalp_fwrite(FileHandle& file, std::span<const u8> data);

/// Seeks and writes; true when everything was written.
bool kalp_fwrite_at(FileHandle& file, u64 offset, std::span<const u8> data);

/// Writes with the bytes of each pair exchanged.
std::size_t kalp_fwrite_swap(FileHandle& file, std::span<const u8> data);

std::size_t kalp_fputs(FileHandle& file, std::string_view text);
[[gnu::format(printf, 2, 0)]] std::size_t kalp_vfprintf(FileHandle& file, const char* format, std::va_list arguments);
[[gnu::format(printf, 2, 3)]] std::size_t kalp_fprintf(FileHandle& file, const char* format, ...);
