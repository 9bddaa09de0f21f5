// Archives of one member deflated by zlib, and zlib's own inflate of a member's stream.
#include "support/deflated_member.h"

#include "base/byte_writer.h"

#include <zlib.h>

std::vector<u8> deflate_raw(std::span<const u8> data, int level) {
    z_stream deflater{};
    // Negative window bits make zlib write a raw stream, without its own header and checksum,
    // which is the form an archive member holds.
    deflateInit2(&deflater, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // With room for the worst case, the single call with Z_FINISH below can write the whole
    // stream.
    std::vector<u8> stream(deflateBound(&deflater, data.size()));
    deflater.next_in = const_cast<u8*>(data.data());
    deflater.avail_in = static_cast<uInt>(data.size());
    deflater.next_out = stream.data();
    deflater.avail_out = static_cast<uInt>(stream.size());
    deflate(&deflater, Z_FINISH);
    stream.resize(deflater.total_out);
    deflateEnd(&deflater);
    return stream;
}

Inflated inflate_raw(std::span<const u8> stream, std::size_t most) {
    z_stream inflater{};
    inflateInit2(&inflater, -MAX_WBITS);
    Inflated inflated{.bytes = std::vector<u8>(most)};
    u8 nowhere = 0; // zlib wants an address even for no room
    inflater.next_in = const_cast<u8*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    inflater.next_out = most ? inflated.bytes.data() : &nowhere;
    inflater.avail_out = static_cast<uInt>(most);
    const int result = inflate(&inflater, Z_FINISH);
    inflated.ended = result == Z_STREAM_END;
    // Z_BUF_ERROR means that the input or the room ran out before the end, so such a stream counts
    // as neither ended nor damaged.
    inflated.damaged = result != Z_STREAM_END && result != Z_BUF_ERROR;
    inflated.bytes.resize(inflater.total_out);
    inflated.consumed = inflater.total_in;
    inflateEnd(&inflater);
    return inflated;
}

// Nothing checks `size`, `crc` or `method` against `stored`, so a test can make an archive whose
// directory lies about its member.
std::vector<u8> archive_of(std::string_view name, std::span<const u8> stored, u32 size, u32 crc, u16 method) {
    constexpr u16 VERSION = 20;
    // The local header and the directory entry share these 24 bytes, so the two agree.
    const auto describe = [&](ByteWriter& writer) {
        writer.le16(0).le16(method).le32(0).le32(crc); // flags, method, time and date, CRC
        writer.le32(static_cast<u32>(stored.size())).le32(size).le16(static_cast<u16>(name.size())).le16(0);
    };
    ByteWriter archive;
    archive.text("PK\3\4").le16(VERSION);
    describe(archive);
    archive.text(name).bytes(stored);
    // The local header takes 4 + 2 + 24 = 30 bytes, so a name of 5 characters and 10 stored bytes
    // put the directory at 45.
    const auto directory = static_cast<u32>(archive.data.size());
    archive.text("PK\1\2").le16(VERSION).le16(VERSION);
    describe(archive);
    // The local header's offset is 0 because the member opens the archive.
    archive.le16(0).le16(0).le16(0).le32(0).le32(0).text(name); // comment, disk, attributes, local header's offset
    const auto directory_size = static_cast<u32>(archive.data.size() - directory);
    archive.text("PK\5\6").le16(0).le16(0).le16(1).le16(1).le32(directory_size).le32(directory).le16(0);
    return archive.data;
}
