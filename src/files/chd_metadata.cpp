// The chain of metadata blocks in a compressed hard disk. A block is its tag, its length, the next block's offset,
// and its data; the newest block heads the chain.
#include "files/chd_format.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"

#include <set>

using namespace chd;

namespace {

constexpr u32 LENGTH_FIELD = 4;
constexpr u32 NEXT_FIELD = 8;
constexpr u32 BLOCK_HEADER_SIZE = 16;
constexpr u32 LARGEST_BLOCK = 4096;

struct Block {
    u64 offset;
    u32 tag;
    u32 length;
    u64 next;
};

/// The blocks that can be reached, and whether something worse than the file's end stopped the walk. The walk is meant
/// to end only at an offset of 0 or a short read; here it also ends, as invalid data, at a block that lies within the
/// header or the map, has a length outside 1 to 4096 or was met before, as a damaged chain would otherwise be walked
/// for ever or read from the map as if it were metadata. A block is also handed out whole or not at all, where it is
/// meant to be cut to the caller's buffer and a short read to give what it read.
struct Chain {
    std::vector<Block> blocks;
    ChdError error = ChdError::NONE;
};

bool is_valid_length(std::size_t length) { return length >= 1 && length <= LARGEST_BLOCK; }

Chain read_chain(ChdFile& disk) {
    Chain chain;
    std::set<u64> visited;
    std::array<u8, BLOCK_HEADER_SIZE> bytes;
    for (u64 offset = disk.header.metadata_offset; offset != 0 && kalp_fread_at(*disk.file, offset, bytes);) {
        ByteReader reader(bytes);
        const Block block{offset, reader.be32(), reader.be32(), reader.be64()};
        if (offset < data_start(disk.header) || !is_valid_length(block.length) || !visited.insert(offset).second) {
            chain.error = ChdError::INVALID_DATA;
            break;
        }
        chain.blocks.push_back(block);
        offset = block.next;
    }
    return chain;
}

const Block* find_block(const Chain& chain, u32 tag, u32 index) {
    for (const Block& block : chain.blocks)
        if ((tag == CHD_TAG_ANY || tag == block.tag) && index-- == 0) return &block;
    return nullptr;
}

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
    const Chain chain = read_chain(disk);
    if (chain.error != ChdError::NONE) return chain.error;
    const Block* old = find_block(chain, tag, index);
    if (old && old->length >= data.size()) {
        const ChdError error = write_at(file, old->offset + BLOCK_HEADER_SIZE, data);
        if (error != ChdError::NONE) return error;
        return write_at(file, old->offset + LENGTH_FIELD, ByteWriter().be32(data.size()).data);
    }

    // An outgrown block leaves the chain only once its successor is safely in the file.
    const bool replaces_head = old && old == chain.blocks.data();
    const ChdError error =
        push_block(file, disk.header, tag, data, replaces_head ? old->next : disk.header.metadata_offset);
    if (error != ChdError::NONE || !old || replaces_head) return error;
    return write_at(file, std::prev(old)->offset + NEXT_FIELD, ByteWriter().be64(old->next).data);
}

} // namespace

ChdError chd::copy_metadata(ChdFile& parent, FileHandle& file, ChdHeader& header) {
    const Chain chain = read_chain(parent);
    for (const Block& block : chain.blocks) {
        const auto metadata = read_block(parent, block);
        if (!metadata) return ChdError::READ_ERROR;
        const ChdError error = push_block(file, header, block.tag, metadata->data, header.metadata_offset);
        if (error != ChdError::NONE) return error;
    }
    return chain.error;
}

std::optional<ChdMetadata> chd_get_metadata(ChdFile& disk, u32 tag, u32 index) {
    if (disk.header.version != CURRENT_VERSION && index == 0 && (tag == CHD_TAG_ANY || tag == CHD_TAG_GEOMETRY)) {
        record(ChdError::NONE);
        return old_geometry(disk.header);
    }
    const Chain chain = read_chain(disk);
    const Block* block = find_block(chain, tag, index);
    if (!block) {
        record(chain.error == ChdError::NONE ? ChdError::METADATA_NOT_FOUND : chain.error);
        return std::nullopt;
    }
    auto metadata = read_block(disk, *block);
    record(metadata ? ChdError::NONE : ChdError::READ_ERROR);
    return metadata;
}

ChdError chd_set_metadata(ChdFile& disk, u32 tag, u32 index, std::span<const u8> data) {
    if (disk.header.version != CURRENT_VERSION) return ChdError::NOT_SUPPORTED;
    if (!(disk.header.flags & CHD_WRITEABLE)) return ChdError::FILE_NOT_WRITEABLE;
    if (!is_valid_length(data.size())) return ChdError::INVALID_METADATA_SIZE;
    return record(set_block(disk, tag, index, data));
}
