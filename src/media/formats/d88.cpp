// Disk files of the d88 format: a table of track offsets, and a 16-byte header in front of every sector.
#include "media/formats/d88.h"

#include "base/byte_reader.h"

namespace {

constexpr u32 DISK_SIZE_OFFSET = 0x1C;
constexpr int TRACK_ENTRIES = 164;
/// The device would read as many sectors as a track's count gives, up to 65,535. Here a track holds 256 at most, as
/// many as a sector's id can tell apart, so that a damaged count, or track offsets that all lead to one run of empty
/// sectors, cannot ask for millions of records.
constexpr int MAX_SECTORS = 256;
constexpr u8 DELETED_MARK = 0x10;
constexpr u8 STATUS_ID_CRC_ERROR = 0xA0;
constexpr u8 STATUS_DATA_CRC_ERROR = 0xB0;

void add_track(SectorTable& table, int track_index, std::span<const u8> disk, u32 start) {
    ByteReader reader(disk);
    const int count = std::min<int>(reader.seek(start).skip(4).le16(), MAX_SECTORS);
    reader.seek(start);
    for (int i = 0; i < count; ++i) {
        SectorRecord sector = {.id = {reader.byte(), reader.byte(), reader.byte(), reader.byte()}};
        reader.skip(3); // the count again, and the density
        if (reader.byte() & DELETED_MARK) sector.id.flags |= SECTOR_DELETED_DATA;
        const u8 status = reader.byte();
        if (status == STATUS_ID_CRC_ERROR) sector.id.flags |= SECTOR_ID_CRC_ERROR;
        if (status == STATUS_DATA_CRC_ERROR) sector.id.flags |= SECTOR_DATA_CRC_ERROR;
        sector.length = reader.skip(5).le16();
        sector.offset = reader.position();
        if (!reader.ok() || !table.add(track_index, sector)) return;
        reader.skip(sector.length);
    }
}

} // namespace

SectorTable d88_parse(std::span<const u8> file) {
    ByteReader header(file);
    const u32 disk_size = header.seek(DISK_SIZE_OFFSET).le32();
    const std::span<const u8> disk = slice(file, 0, disk_size);

    SectorTable table = {.log_name = "d88image", .end = disk.size(), .cut_short = disk.size() < disk_size};
    table.tracks.resize(TRACK_ENTRIES);
    for (int index = 0; index < TRACK_ENTRIES; ++index)
        if (const u32 start = header.le32()) add_track(table, index, disk, start);
    return table;
}
