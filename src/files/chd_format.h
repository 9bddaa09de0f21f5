// The bytes of a compressed hard disk and the record of an open one, shared by the chd_ files.
// In the file, all big-endian: header, one map entry per hunk, an end marker, then hunks and metadata as appended.
#pragma once

#include "files/chd.h"

#include <zlib.h>

namespace chd {

inline constexpr u32 CURRENT_VERSION = 3;
inline constexpr u32 HEADER_SIZE = 120;
inline constexpr u32 MAP_ENTRY_SIZE = 16;
inline constexpr u32 NO_HUNK = ~u32{0};

enum class HunkType : u8 {
    COMPRESSED = 1,
    UNCOMPRESSED,
    MINI,   ///< the offset is eight bytes that fill the hunk
    SELF,   ///< the offset is the number of an earlier hunk
    PARENT, ///< the offset is the number of a hunk of the parent
};

struct MapEntry {
    u64 offset = 0;
    u32 crc = 0;
    u32 length = 0;
    HunkType type = HunkType::MINI;
    bool no_crc = false;

    bool is_stored() const { return type == HunkType::COMPRESSED || type == HunkType::UNCOMPRESSED; }
};

struct HunkBuffer {
    std::vector<u8> data;
    u32 hunk = NO_HUNK;
};

/// Raw deflate in both directions. Each stream is set up on first use and only reset afterwards.
///
/// A disk would serve zlib's allocations from a pool of its own, 64 buffers rounded up to 1 KiB that are reused
/// while it is open and freed when it closes. Here zlib allocates for itself: as each stream is kept and only reset,
/// its buffers live as long as the disk all the same, and a pool would save nothing.
class Codec {
public:
    Codec() = default;
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
    ~Codec();

    /// The output must be filled exactly.
    ChdError expand(std::span<const u8> input, std::span<u8> output);

    /// Narrows `output` to the result, or to nothing when the result did not fit.
    ChdError shrink(std::span<const u8> input, std::span<u8>& output);

private:
    z_stream inflater{};
    z_stream deflater{};
};

} // namespace chd

struct ChdFile {
    FilePtr owned_file;
    FileHandle* file = nullptr;
    ChdHeader header;
    ChdFile* parent = nullptr;
    std::vector<chd::MapEntry> map;
    std::vector<bool> maybe_referenced; ///< hunks that a SELF entry has pointed at
    chd::HunkBuffer cache;
    chd::HunkBuffer comparison;
    std::vector<u8> compressed;
    chd::Codec codec;
    std::vector<std::vector<u32>> hunks_by_crc; ///< built for compressing only
    ChdUnreadableHunk unreadable_hunk = nullptr;
};

namespace chd {

/// Records the outcome as the last error and passes it on.
ChdError record(ChdError error);

ChdError validate_header(const ChdHeader& header);
ChdError read_header(FileHandle& file, ChdHeader& header);
ChdError write_header(FileHandle& file, const ChdHeader& header);

ChdError read_map(ChdFile& disk);
ChdError write_new_map(FileHandle& file, u32 total_hunks, const ChdFile* parent);
ChdError write_map_entry(ChdFile& disk, u32 hunk, const MapEntry& entry);

/// Where the first hunk or metadata block may lie.
u64 data_start(const ChdHeader& header);

ChdError load_hunk(ChdFile& disk, u32 hunk, HunkBuffer& buffer);
ChdError write_hunk(ChdFile& disk, u32 hunk, std::span<const u8> data);

/// Gives a new file all the metadata of its parent.
ChdError copy_metadata(ChdFile& parent, FileHandle& file, ChdHeader& header);

} // namespace chd
