// CPC-style disk files: a 256-byte header, then for each track a 256-byte list of its sectors and their data.
#include "media/formats/dsk.h"

#include "base/byte_reader.h"

namespace {

constexpr u32 HEADER_SIZE = 256; // of the file, and of each track
constexpr u32 GEOMETRY_OFFSET = 48;
constexpr u32 SIZE_CODE_OFFSET = 20;
constexpr u32 SECTOR_LIST_OFFSET = 24;
constexpr u32 SECTOR_ENTRY_SIZE = 8;
constexpr int MAX_SECTORS = (HEADER_SIZE - SECTOR_LIST_OFFSET) / SECTOR_ENTRY_SIZE;
constexpr u8 STATUS_2_DELETED = 0x40;

void add_track(SectorTable& table, int track_index, std::span<const u8> file, u32 start, bool extended) {
    ByteReader reader(slice(file, start, HEADER_SIZE));
    // A size code beyond 9 is taken as 9, 64 KiB a sector, already more than a standard track of 16-bit length holds.
    const u32 standard_length = 128u << std::min<int>(reader.seek(SIZE_CODE_OFFSET).byte(), 9);
    const int count = std::min<int>(reader.byte(), MAX_SECTORS);
    table.cut_short |= reader.size() < HEADER_SIZE;

    u32 offset = start + HEADER_SIZE;
    reader.seek(SECTOR_LIST_OFFSET);
    for (int i = 0; i < count; ++i) {
        SectorRecord sector = {.id = {reader.byte(), reader.byte(), reader.byte(), reader.byte()}, .offset = offset};
        sector.mark_offset = start + reader.skip(1).position();
        sector.mark_mask = STATUS_2_DELETED;
        if (reader.byte() & STATUS_2_DELETED) sector.id.flags = SECTOR_DELETED_DATA;
        const u16 own_length = reader.le16();
        sector.length = extended ? own_length : standard_length;
        if (!table.add(track_index, sector)) return;
        offset += sector.length;
    }
}

} // namespace

SectorTable dsk_parse(std::span<const u8> file) {
    SectorTable table = {.log_name = "dsk", .end = file.size()};
    ByteReader header(slice(file, 0, HEADER_SIZE));
    const bool extended = header.match("EXTENDED");
    if (!extended && !header.match("MV - CPC")) return table;
    const int tracks = header.seek(GEOMETRY_OFFSET).byte();
    const int sides = header.byte();
    const u16 standard_size = header.le16();
    if (sides > 2) return table; // a header of more sides than a disk has describes none, and leaves it unformatted

    u32 start = HEADER_SIZE;
    for (int track = 0; track < tracks; ++track) {
        for (int side = 0; side < sides; ++side) {
            const u32 size = extended ? header.byte() * 256 : standard_size;
            // A standard file whose header gives its tracks no length has none, where each would be the first.
            if (size) add_track(table, track * 2 + side, file, start, extended);
            start += size;
        }
    }
    return table;
}
