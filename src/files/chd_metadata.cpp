// The chain of metadata blocks in a compressed hard disk. A block is its tag, its length, the next block's offset,
// and its data; the newest block heads the chain.
#include "files/chd_format.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"

#include <optional>

using namespace chd;

namespace {

constexpr u32 LENGTH_FIELD = 4;
constexpr u32 NEXT_FIELD = 8;
constexpr u32 BLOCK_HEADER_SIZE = 16;
constexpr u32 LARGEST_BLOCK = 4096;

/// More blocks than any disk holds: one for its geometry, and a few more that describe its drive or its tracks.
constexpr u32 LONGEST_CHAIN = 4096;

struct Block {
    u64 offset;
    u32 tag;
    u32 length;
    u64 next;
};

bool is_valid_length(std::size_t length) { return length >= 1 && length <= LARGEST_BLOCK; }

/// The chain from its head, a block at a time, holding only the block in hand. The walk is meant to end only at an
/// offset of 0 or a short read; here it also ends, as invalid data, at a block that lies within the header or the map,
/// has a length outside 1 to 4096 or would be the chain's 4097th, as a damaged chain would otherwise be walked for
/// ever or read from the map as if it were metadata, and one of millions of blocks walked through at every look-up.
/// The bound ends a loop in the chain too; a block that is handed out is first made sure of not being met again
/// (`met_before`).
class ChainWalk {
public:
    explicit ChainWalk(ChdFile& disk) : disk(disk), offset(disk.header.metadata_offset) {}

    std::optional<Block> next() {
        std::array<u8, BLOCK_HEADER_SIZE> bytes;
        if (offset == 0 || !kalp_fread_at(*disk.file, offset, bytes)) return std::nullopt;
        ByteReader reader(bytes);
        const Block block{offset, reader.be32(), reader.be32(), reader.be64()};
        if (offset < data_start(disk.header) || !is_valid_length(block.length) || walked == LONGEST_CHAIN) {
            error = ChdError::INVALID_DATA;
            offset = 0;
            return std::nullopt;
        }
        ++walked;
        offset = block.next;
        return block;
    }

    /// The blocks handed out so far.
    u32 blocks() const { return walked; }
    /// What ended the walk, where something worse than the chain's end or the file's did.
    ChdError failure() const { return error; }

private:
    ChdFile& disk;
    u64 offset;
    u32 walked = 0;
    ChdError error = ChdError::NONE;
};

/// Whether the block at `offset` is among the first `blocks` of the chain, as it is only where the chain loops back.
/// The chain is walked again for it, where keeping every offset met would hold as many as the chain has blocks.
bool met_before(ChdFile& disk, u64 offset, u32 blocks) {
    ChainWalk walk(disk);
    for (u32 count = 0; count < blocks; ++count) {
        const auto block = walk.next();
        if (!block || block->offset == offset) return true;
    }
    return false;
}

/// Block number `index` among those with this tag, walked to and no further, and the block that leads to it; or
/// neither, with the chain's length and why the walk ended where it did.
struct Found {
    std::optional<Block> block;
    std::optional<Block> previous;
    u32 chain_blocks = 0;
    ChdError error = ChdError::NONE;
};

Found find_block(ChdFile& disk, u32 tag, u32 index) {
    ChainWalk walk(disk);
    std::optional<Block> previous;
    while (const auto block = walk.next()) {
        if ((tag == CHD_TAG_ANY || tag == block->tag) && index-- == 0) {
            if (met_before(disk, block->offset, walk.blocks() - 1)) return {.error = ChdError::INVALID_DATA};
            return {.block = block, .previous = previous};
        }
        previous = block;
    }
    return {.chain_blocks = walk.blocks(), .error = walk.failure()};
}

/// A block is handed out whole or not at all, where it is meant to be cut to the caller's buffer and a short read to
/// give what it read.
std::optional<ChdMetadata> read_block(ChdFile& disk, const Block& block) {
    ChdMetadata metadata{block.tag, std::vector<u8>(block.length)};
    if (!kalp_fread_at(*disk.file, block.offset + BLOCK_HEADER_SIZE, metadata.data)) return std::nullopt;
    return metadata;
}

/// Versions 1 and 2 keep their geometry in the header.
ChdMetadata old_geometry(const ChdHeader& header) {
    const std::string text = strprintf(CHD_GEOMETRY_FORMAT, header.cylinders, header.heads, header.sectors,
                                       header.hunk_bytes / header.hunk_sectors);
    return {CHD_TAG_GEOMETRY, ByteWriter().text(text).byte(0).data};
}

ChdError write_at(FileHandle& file, u64 offset, std::span<const u8> data) {
    return kalp_fwrite_at(file, offset, data) ? ChdError::NONE : ChdError::WRITE_ERROR;
}

/// Appends a block that leads on to `next`, and makes it the head of the chain.
ChdError push_block(FileHandle& file, ChdHeader& header, u32 tag, std::span<const u8> data, u64 next) {
    const u64 offset = kalp_fsize(file);
    const ChdError error = write_at(file, offset, ByteWriter().be32(tag).be32(data.size()).be64(next).bytes(data).data);
    if (error != ChdError::NONE) return error;
    header.metadata_offset = offset;
    return write_header(file, header);
}

ChdError set_block(ChdFile& disk, u32 tag, u32 index, std::span<const u8> data) {
    FileHandle& file = *disk.file;
    const Found found = find_block(disk, tag, index);
    if (found.error != ChdError::NONE) return found.error;
    const std::optional<Block>& old = found.block;
    if (old && old->length >= data.size()) {
        const ChdError error = write_at(file, old->offset + BLOCK_HEADER_SIZE, data);
        if (error != ChdError::NONE) return error;
        return write_at(file, old->offset + LENGTH_FIELD, ByteWriter().be32(data.size()).data);
    }
    // A chain as long as any may be takes no more blocks, as the next would make the disk one that is told as damaged.
    if (!old && found.chain_blocks == LONGEST_CHAIN) return ChdError::NOT_SUPPORTED;

    // An outgrown block leaves the chain only once its successor is safely in the file.
    const bool replaces_head = old && !found.previous;
    const ChdError error =
        push_block(file, disk.header, tag, data, replaces_head ? old->next : disk.header.metadata_offset);
    if (error != ChdError::NONE || !old || replaces_head) return error;
    return write_at(file, found.previous->offset + NEXT_FIELD, ByteWriter().be64(old->next).data);
}

} // namespace

ChdError chd::copy_metadata(ChdFile& parent, FileHandle& file, ChdHeader& header) {
    ChainWalk walk(parent);
    while (const auto block = walk.next()) {
        const auto metadata = read_block(parent, *block);
        if (!metadata) return ChdError::READ_ERROR;
        const ChdError error = push_block(file, header, block->tag, metadata->data, header.metadata_offset);
        if (error != ChdError::NONE) return error;
    }
    return walk.failure();
}

std::optional<ChdMetadata> chd_get_metadata(ChdFile& disk, u32 tag, u32 index) {
    if (disk.header.version != CURRENT_VERSION && index == 0 && (tag == CHD_TAG_ANY || tag == CHD_TAG_GEOMETRY)) {
        record(ChdError::NONE);
        return old_geometry(disk.header);
    }
    const Found found = find_block(disk, tag, index);
    if (!found.block) {
        record(found.error == ChdError::NONE ? ChdError::METADATA_NOT_FOUND : found.error);
        return std::nullopt;
    }
    auto metadata = read_block(disk, *found.block);
    record(metadata ? ChdError::NONE : ChdError::READ_ERROR);
    return metadata;
}

ChdError chd_set_metadata(ChdFile& disk, u32 tag, u32 index, std::span<const u8> data) {
    if (disk.header.version != CURRENT_VERSION) return ChdError::NOT_SUPPORTED;
    if (!(disk.header.flags & CHD_WRITEABLE)) return ChdError::FILE_NOT_WRITEABLE;
    if (!is_valid_length(data.size())) return ChdError::INVALID_METADATA_SIZE;
    return record(set_block(disk, tag, index, data));
}
