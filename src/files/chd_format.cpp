// The header, the hunk map and the codec of a compressed hard disk.
#include "files/chd_format.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace chd {

namespace {

constexpr std::string_view MAGIC = "KComprHD";
constexpr std::string_view END_MARKER{"EndOfListCookie", MAP_ENTRY_SIZE};
constexpr u32 HEADER_SIZES[] = {76, 80, HEADER_SIZE};
constexpr u32 OLD_MAP_ENTRY_SIZE = 8;
constexpr u32 LARGEST_HUNK = 0xFFFF;
constexpr u16 ENTRY_TYPE_MASK = 0x0F;
constexpr u16 ENTRY_NO_CRC = 0x10;
/// Map entries read at a time.
constexpr std::size_t MAP_BATCH = 4096;

bool is_known_version(u32 version) { return version >= 1 && version <= CURRENT_VERSION; }

u32 map_entry_size(const ChdHeader& header) {
    return header.version == CURRENT_VERSION ? MAP_ENTRY_SIZE : OLD_MAP_ENTRY_SIZE;
}

void read_old_header_fields(ByteReader& reader, ChdHeader& header) {
    header.hunk_sectors = reader.be32();
    header.total_hunks = reader.be32();
    header.cylinders = reader.be32();
    header.heads = reader.be32();
    header.sectors = reader.be32();
    reader.read(header.md5);
    reader.read(header.parent_md5);
    const u64 sector_bytes = header.version == 1 ? 512 : reader.be32();
    // The hunk's bytes are documented as the 32-bit product of the sector's bytes and the hunk's sectors, which wraps:
    // a damaged header of 0x80000001-byte sectors, two to a hunk, would pass for hunks of 2 bytes. Here the product is
    // taken whole and held just past the largest hunk, so that the header's check refuses it.
    header.hunk_bytes = std::min<u64>(sector_bytes * header.hunk_sectors, LARGEST_HUNK + 1);
    header.logical_bytes = sector_bytes * header.cylinders * header.heads * header.sectors;
}

void read_header_fields(ByteReader& reader, ChdHeader& header) {
    header.total_hunks = reader.be32();
    header.logical_bytes = reader.be64();
    header.metadata_offset = reader.be64();
    reader.read(header.md5);
    reader.read(header.parent_md5);
    header.hunk_bytes = reader.be32();
    reader.read(header.sha1);
    reader.read(header.parent_sha1);
}

/// The entry's length is documented to be held in 16 bits once read, which would cut a length of 64 KiB or more to
/// another that the hunk's stored bytes do not have, and read part of them, or of what follows, as the hunk. Here all
/// 20 bits are kept; no stored hunk is that long, so such an entry is a decompression error.
MapEntry read_old_entry(ByteReader& reader, u32 hunk_bytes) {
    const u64 word = reader.be64();
    const auto length = static_cast<u32>(word >> 44);
    const HunkType type = length == hunk_bytes ? HunkType::UNCOMPRESSED : HunkType::COMPRESSED;
    return {.offset = bits(word, 0, 44), .length = length, .type = type, .no_crc = true};
}

MapEntry read_entry(ByteReader& reader) {
    MapEntry entry{.offset = reader.be64(), .crc = reader.be32(), .length = reader.be16()};
    const u16 flags = reader.be16();
    entry.type = static_cast<HunkType>(flags & ENTRY_TYPE_MASK);
    entry.no_crc = flags & ENTRY_NO_CRC;
    return entry;
}

void put_entry(ByteWriter& writer, const MapEntry& entry) {
    writer.be64(entry.offset).be32(entry.crc).be16(entry.length);
    writer.be16(static_cast<u16>(entry.type) | (entry.no_crc ? ENTRY_NO_CRC : 0));
}

void note_reference(ChdFile& disk, const MapEntry& entry) {
    if (entry.type == HunkType::SELF && entry.offset < disk.maybe_referenced.size())
        disk.maybe_referenced[entry.offset] = true;
}

void set_buffers(z_stream& stream, std::span<const u8> input, std::span<u8> output) {
    stream.next_in = const_cast<u8*>(input.data());
    stream.avail_in = input.size();
    stream.next_out = output.data();
    stream.avail_out = output.size();
}

ChdError setup_error(int result) { return result == Z_MEM_ERROR ? ChdError::OUT_OF_MEMORY : ChdError::CODEC_ERROR; }

} // namespace

ChdError validate_header(const ChdHeader& header) {
    if (!is_known_version(header.version)) return ChdError::UNSUPPORTED_VERSION;
    const bool parent_is_known = header.parent_md5 != Md5Digest{} || header.parent_sha1 != Sha1Digest{};
    const u32 geometry[] = {header.cylinders, header.sectors, header.heads, header.hunk_sectors};
    const bool valid =
        header.length == HEADER_SIZES[header.version - 1] && (header.flags & ~(CHD_HAS_PARENT | CHD_WRITEABLE)) == 0 &&
        header.compression <= ChdCompression::ZLIB_PLUS && header.hunk_bytes > 0 && header.hunk_bytes <= LARGEST_HUNK &&
        header.total_hunks > 0 && (parent_is_known || !(header.flags & CHD_HAS_PARENT)) &&
        std::ranges::count(geometry, 0u) == (header.version == CURRENT_VERSION ? 4 : 0);
    return valid ? ChdError::NONE : ChdError::INVALID_PARAMETER;
}

ChdError read_header(FileHandle& file, ChdHeader& header) {
    std::array<u8, HEADER_SIZE> bytes;
    if (!kalp_fread_at(file, 0, bytes)) return ChdError::READ_ERROR;
    ByteReader reader(bytes);
    if (!reader.match(MAGIC)) return ChdError::INVALID_DATA;
    header = {.length = reader.be32(), .version = reader.be32(), .flags = reader.be32()};
    header.compression = static_cast<ChdCompression>(reader.be32());
    if (!is_known_version(header.version)) return ChdError::UNSUPPORTED_VERSION;
    if (header.length != HEADER_SIZES[header.version - 1]) return ChdError::INVALID_DATA;
    if (header.version == CURRENT_VERSION)
        read_header_fields(reader, header);
    else
        read_old_header_fields(reader, header);
    return validate_header(header);
}

ChdError write_header(FileHandle& file, const ChdHeader& header) {
    if (header.version != CURRENT_VERSION) return ChdError::INVALID_PARAMETER;
    ByteWriter writer;
    writer.text(MAGIC).be32(header.length).be32(header.version).be32(header.flags);
    writer.be32(static_cast<u32>(header.compression)).be32(header.total_hunks);
    writer.be64(header.logical_bytes).be64(header.metadata_offset).bytes(header.md5).bytes(header.parent_md5);
    writer.be32(header.hunk_bytes).bytes(header.sha1).bytes(header.parent_sha1);
    return kalp_fwrite_at(file, 0, writer.data) ? ChdError::NONE : ChdError::WRITE_ERROR;
}

u64 data_start(const ChdHeader& header) {
    return header.length + (u64{header.total_hunks} + 1) * map_entry_size(header);
}

ChdError read_map(ChdFile& disk) {
    const ChdHeader& header = disk.header;
    const u32 entry_size = map_entry_size(header);
    const u64 marker_offset = data_start(header) - entry_size;
    if (marker_offset > kalp_fsize(*disk.file)) return ChdError::READ_ERROR;
    if (data_start(header) > kalp_fsize(*disk.file)) return ChdError::INVALID_FILE;
    // The end marker lies where the header's count of hunks puts it, and is looked for there before any entry is
    // built: a count that the file does not bear out costs nothing. The entries, which take half as much again in
    // memory as in the file, are then read a batch at a time, where the whole map would be held twice while it is made.
    std::array<u8, MAP_ENTRY_SIZE> marker{};
    const std::span<u8> marker_bytes = std::span(marker).first(entry_size);
    if (!kalp_fread_at(*disk.file, marker_offset, marker_bytes)) return ChdError::READ_ERROR;
    if (!ByteReader(marker_bytes).match(END_MARKER.substr(0, entry_size))) return ChdError::INVALID_FILE;

    disk.map.resize(header.total_hunks);
    disk.maybe_referenced.resize(header.total_hunks);
    std::vector<u8> bytes;
    for (std::size_t first = 0; first < disk.map.size(); first += MAP_BATCH) {
        const std::span<MapEntry> entries =
            std::span(disk.map).subspan(first, std::min(MAP_BATCH, disk.map.size() - first));
        bytes.resize(entries.size() * entry_size);
        if (!kalp_fread_at(*disk.file, header.length + u64{first} * entry_size, bytes)) return ChdError::READ_ERROR;
        ByteReader reader(bytes);
        for (MapEntry& entry : entries) {
            entry = header.version == CURRENT_VERSION ? read_entry(reader) : read_old_entry(reader, header.hunk_bytes);
            note_reference(disk, entry);
        }
    }
    return ChdError::NONE;
}

ChdError write_new_map(FileHandle& file, u32 total_hunks, const ChdFile* parent) {
    constexpr std::size_t BATCH_BYTES = 512 * MAP_ENTRY_SIZE;
    kalp_fseek(file, HEADER_SIZE);
    ByteWriter writer;
    for (u32 hunk = 0; hunk < total_hunks; ++hunk) {
        if (parent) {
            const MapEntry& theirs = parent->map[hunk];
            put_entry(writer, {.offset = hunk, .crc = theirs.crc, .type = HunkType::PARENT, .no_crc = theirs.no_crc});
        } else {
            put_entry(writer, {.type = HunkType::MINI, .no_crc = true});
        }
        if (writer.data.size() == BATCH_BYTES) {
            if (kalp_fwrite(file, writer.data) != BATCH_BYTES) return ChdError::WRITE_ERROR;
            writer.data.clear();
        }
    }
    writer.text(END_MARKER);
    return kalp_fwrite(file, writer.data) == writer.data.size() ? ChdError::NONE : ChdError::WRITE_ERROR;
}

ChdError write_map_entry(ChdFile& disk, u32 hunk, const MapEntry& entry) {
    ByteWriter writer;
    put_entry(writer, entry);
    if (!kalp_fwrite_at(*disk.file, disk.header.length + u64{hunk} * MAP_ENTRY_SIZE, writer.data))
        return ChdError::WRITE_ERROR;
    disk.map[hunk] = entry;
    note_reference(disk, entry);
    return ChdError::NONE;
}

Codec::~Codec() {
    if (inflater.state) inflateEnd(&inflater);
    if (deflater.state) deflateEnd(&deflater);
}

ChdError Codec::expand(std::span<const u8> input, std::span<u8> output) {
    if (!inflater.state) {
        if (const int result = inflateInit2(&inflater, -MAX_WBITS); result != Z_OK) return setup_error(result);
    }
    if (inflateReset(&inflater) != Z_OK) return ChdError::DECOMPRESSION_ERROR;
    set_buffers(inflater, input, output);
    inflate(&inflater, Z_FINISH);
    return inflater.avail_out == 0 ? ChdError::NONE : ChdError::DECOMPRESSION_ERROR;
}

ChdError Codec::shrink(std::span<const u8> input, std::span<u8>& output) {
    if (!deflater.state) {
        const int result = deflateInit2(&deflater, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (result != Z_OK) return setup_error(result);
    }
    if (deflateReset(&deflater) != Z_OK) return ChdError::COMPRESSION_ERROR;
    set_buffers(deflater, input, output);
    const bool ended = deflate(&deflater, Z_FINISH) == Z_STREAM_END;
    output = output.first(ended ? deflater.total_out : 0);
    return ChdError::NONE;
}

} // namespace chd
