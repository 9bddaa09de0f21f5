// Compressed hard disks. A disk is cut into hunks, each stored deflated, raw, as a pattern, or as a reference to
// another hunk of the same file or of a parent file; a difference file holds only what differs from its parent.
#pragma once

#include "files/file.h"

enum class ChdError {
    NONE,
    NO_INTERFACE,
    OUT_OF_MEMORY,
    INVALID_FILE,
    INVALID_PARAMETER,
    INVALID_DATA,
    FILE_NOT_FOUND,
    REQUIRES_PARENT,
    FILE_NOT_WRITEABLE,
    READ_ERROR,
    WRITE_ERROR,
    CODEC_ERROR,
    INVALID_PARENT,
    HUNK_OUT_OF_RANGE,
    DECOMPRESSION_ERROR,
    COMPRESSION_ERROR,
    CANT_CREATE_FILE,
    CANT_VERIFY,
    NOT_SUPPORTED,
    METADATA_NOT_FOUND,
    INVALID_METADATA_SIZE,
    UNSUPPORTED_VERSION,
};

enum class ChdCompression : u32 {
    NONE,
    ZLIB,
    ZLIB_PLUS, ///< zlib, and hunks that repeat a pattern or another hunk take no room
};

enum ChdFlag : u32 { CHD_HAS_PARENT = 1, CHD_WRITEABLE = 2 };

struct ChdHeader {
    u32 length = 0;
    u32 version = 0;
    u32 flags = 0;
    ChdCompression compression = ChdCompression::NONE;
    u32 hunk_bytes = 0;
    u32 total_hunks = 0;
    u64 logical_bytes = 0;
    u64 metadata_offset = 0;
    Md5Digest md5{};
    Md5Digest parent_md5{};
    Sha1Digest sha1{};
    Sha1Digest parent_sha1{};

    // Versions 1 and 2 only.
    u32 cylinders = 0;
    u32 sectors = 0;
    u32 heads = 0;
    u32 hunk_sectors = 0;
};

/// An open disk. It closes itself, and must do so before its parent does.
struct ChdFile;
void chd_close(ChdFile* chd);

struct ChdCloser {
    void operator()(ChdFile* chd) const { chd_close(chd); }
};
using ChdPtr = std::unique_ptr<ChdFile, ChdCloser>;

/// How the calls that take a name find its file. Reading, writing, measuring and closing are the typed file's own.
struct ChdInterface {
    FilePtr (*open)(std::string_view name, FileMode mode) = nullptr;
};

void chd_set_interface(const ChdInterface& interface);
ChdInterface chd_save_interface();

/// Why the latest call failed.
ChdError chd_get_last_error();

// Creating and opening

/// Makes a disk of zeros or, with a parent, a difference file that takes its sizes and metadata from the parent.
ChdError chd_create(std::string_view name, u64 logical_bytes, u32 hunk_bytes, ChdCompression compression,
                    ChdFile* parent = nullptr);

ChdPtr chd_open(std::string_view name, bool writeable, ChdFile* parent = nullptr);

/// Opens the disk in a file that the caller holds open for as long as the disk. Needs no interface.
ChdPtr chd_open(FileHandle& file, bool writeable, ChdFile* parent = nullptr);

const ChdHeader& chd_get_header(const ChdFile& chd);

/// The header's checksums, without those that are all zero.
HashString chd_get_hash(const ChdFile& chd);

/// Rewrites the header of a closed disk. The fields that describe the file's layout must stay as they are.
ChdError chd_set_header(std::string_view name, const ChdHeader& header);

// Hunks. A count of 0 means 1. Both calls stop at the first failure or the buffer's end, and return the hunks moved.

/// Called by chd_read for each hunk of the disk that cannot be read, with why; its owner tells the user. Reads of the
/// hunk go on failing, and so do writes into it through a hard disk, which reads a hunk before it changes part of it.
using ChdUnreadableHunk = void (*)(const ChdFile& chd, u32 hunk, ChdError error);
void chd_set_unreadable_hunk_callback(ChdFile& chd, ChdUnreadableHunk callback);

u32 chd_read(ChdFile& chd, u32 first_hunk, u32 count, std::span<u8> buffer);
u32 chd_write(ChdFile& chd, u32 first_hunk, u32 count, std::span<const u8> buffer);

// Metadata

inline constexpr u32 CHD_TAG_ANY = 0;
inline constexpr u32 CHD_TAG_GEOMETRY = 0x47444444; ///< "GDDD"
inline constexpr char CHD_GEOMETRY_FORMAT[] = "CYLS:%d,HEADS:%d,SECS:%d,BPS:%d";
inline constexpr u32 CHD_NEW_METADATA = ~u32{0};

struct ChdMetadata {
    u32 tag = 0;
    std::vector<u8> data;
};

/// Block number `index` among those with this tag, newest first.
std::optional<ChdMetadata> chd_get_metadata(ChdFile& chd, u32 tag, u32 index);

/// Replaces that block, or adds one when there is none such. A block holds 1 to 4096 bytes.
ChdError chd_set_metadata(ChdFile& chd, u32 tag, u32 index, std::span<const u8> data);

// Whole disks

using ChdProgress = void (*)(std::string_view text);

/// Fills the disk from a raw file, records its checksums and marks it read-only.
ChdError chd_compress(ChdFile& chd, std::string_view source_name, u32 source_offset, ChdProgress progress = nullptr);

/// Computes the checksums of the disk's data, for the caller to compare with the header's.
ChdError chd_verify(ChdFile& chd, ChdProgress progress, Md5Digest& md5, Sha1Digest& sha1);
