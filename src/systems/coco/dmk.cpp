// DMK disk images: whole tracks as the controller sees them, each behind a table of pointers to its ID marks.
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "media/utilities.h"
#include "systems/coco/formats.h"

namespace coco {
namespace {

using enum FloppyError;

constexpr u32 HEADER_LENGTH = 16;
constexpr u8 SINGLE_SIDED = 0x10;

constexpr int POINTERS = 64, LISTED_SECTORS = 32;
constexpr u32 TABLE_LENGTH = 2 * POINTERS;
constexpr u16 POINTER_OFFSET = 0x3FFF, POINTER_DOUBLE_DENSITY = 0x8000;

constexpr u8 GAP = 0x4E, SYNC = 0xA1, ID_MARK = 0xFE, DATA_MARK = 0xFB;
constexpr u16 CRC_AFTER_SYNC = 0xCDB4, CRC_AFTER_DATA_MARK = 0xE295;
constexpr u32 DATA_MARK_REACH = 80;

/// An ID field, from its mark on.
enum IdByte { ID_TRACK = 1, ID_HEAD, ID_SECTOR, ID_SIZE_CODE, ID_LENGTH };

// The layout of the tracks that are formatted here.
constexpr u32 FIRST_SECTOR_OFFSET = 160, SECTOR_OVERHEAD = 82, ID_MARK_OFFSET = 11, CLOSING_GAP = 156;

struct Dmk {
    int heads = 0, tracks = 0;
    u32 track_length = 0;
};

const Dmk& disk_of(FloppyImage& floppy) { return floppy_tag<Dmk>(floppy); }

/// The format asks only that the file hold the tracks that its header gives; a track shorter than its own table of
/// pointers is refused as well, as nothing in it could be found.
std::optional<Dmk> read_header(const FloppyImage& floppy) {
    const std::vector<u8> header = floppy_image_bytes(floppy, 0, HEADER_LENGTH);
    ByteReader reader(header);
    Dmk disk;
    disk.tracks = reader.skip(1).byte();
    disk.track_length = reader.le16();
    disk.heads = reader.byte() & SINGLE_SIDED ? 1 : 2;
    const bool fits = floppy_image_size(floppy) == HEADER_LENGTH + u64{disk.track_length} * disk.heads * disk.tracks;
    return fits && disk.track_length >= TABLE_LENGTH ? std::optional(disk) : std::nullopt;
}

// ---- Tracks.

std::optional<u64> track_position(FloppyImage& floppy, int head, int track) {
    const Dmk& disk = disk_of(floppy);
    if (head < 0 || head >= disk.heads || track < 0 || track >= disk.tracks) return std::nullopt;
    return HEADER_LENGTH + u64{disk.track_length} * (track * disk.heads + head);
}

/// The format reads and writes the bytes at the track's place and the offset, however many are asked for; here a
/// transfer stops at the track's end, so that it never reaches into the next track.
template <typename Byte> std::span<Byte> within_track(FloppyImage& floppy, u64 offset, std::span<Byte> bytes) {
    const u64 length = disk_of(floppy).track_length;
    return slice(bytes, 0, length - std::min(offset, length));
}

FloppyError read_track(FloppyImage& floppy, int head, int track, u64 offset, std::span<u8> buffer) {
    const auto position = track_position(floppy, head, track);
    if (!position) return SEEK;
    floppy_image_read(floppy, within_track(floppy, offset, buffer), *position + offset);
    return SUCCESS;
}

FloppyError write_track(FloppyImage& floppy, int head, int track, u64 offset, std::span<const u8> data) {
    const auto position = track_position(floppy, head, track);
    return position ? floppy_image_write(floppy, within_track(floppy, offset, data), *position + offset) : SEEK;
}

// ---- Sectors.

u32 id_offset(std::span<const u8> track, int index) {
    return ByteReader(track).seek(2 * index).le16() & POINTER_OFFSET;
}
u64 sector_length(std::span<const u8> id) { return u64{128} << (id[ID_SIZE_CODE] & 0x1F); }

/// A sector's data in the cached track, whose two CRC bytes follow them there.
struct Sector {
    FloppyError error;
    std::span<u8> data{};

    u8* crc() const { return data.data() + data.size(); }
};

/// A sector whose CRC would lie past the track's end is as damaged as one whose data do: its CRC could be neither read
/// nor written.
Sector find_data(std::span<u8> after_id, u64 length) {
    const std::span<u8> gap = slice(after_id, 0, DATA_MARK_REACH);
    for (std::size_t at = 1; at < gap.size(); ++at) {
        if (gap[at - 1] != SYNC || gap[at] != DATA_MARK) continue;
        const std::span<u8> rest = after_id.subspan(at + 1);
        return rest.size() < length + 2 ? Sector{INVALID_IMAGE} : Sector{SUCCESS, rest.first(length)};
    }
    return {SEEK};
}

Sector find_sector(FloppyImage& floppy, int head, int track, int sector, bool to_write = false) {
    std::span<u8> bytes;
    if (const FloppyError error = floppy_load_track(floppy, head, track, to_write, bytes); failed(error))
        return {error};
    for (int index = 0; index < POINTERS && id_offset(bytes, index) != 0; ++index) {
        ByteReader reader(bytes);
        const auto id = reader.seek(id_offset(bytes, index)).bytes(ID_LENGTH);
        const bool sound = reader.be16() == ccitt_crc16(CRC_AFTER_SYNC, id) && reader.ok();
        if (sound && id[ID_TRACK] == track && id[ID_HEAD] == head && id[ID_SECTOR] == sector)
            return find_data(bytes.subspan(reader.position()), sector_length(id));
    }
    return {SEEK};
}

FloppyError read_sector(FloppyImage& floppy, int head, int track, int id, std::span<u8> buffer) {
    const Sector sector = find_sector(floppy, head, track, id);
    if (failed(sector.error)) return sector.error;
    if (ccitt_crc16(CRC_AFTER_DATA_MARK, sector.data) != load_be<u16>(sector.crc())) return INVALID_IMAGE;
    copy_bytes(buffer, sector.data);
    return SUCCESS;
}

FloppyError write_sector(FloppyImage& floppy, int head, int track, int id, std::span<const u8> data) {
    const Sector sector = find_sector(floppy, head, track, id, true);
    if (failed(sector.error)) return sector.error;
    if (data.size() > sector.data.size()) return INTERNAL;
    copy_bytes(sector.data, data);
    store_be<u16>(sector.crc(), ccitt_crc16(CRC_AFTER_DATA_MARK, sector.data));
    return SUCCESS;
}

FloppyError get_sector_length(FloppyImage& floppy, int head, int track, int id, u32& length) {
    const Sector sector = find_sector(floppy, head, track, id);
    length = u32(sector.data.size());
    return sector.error;
}

FloppyError get_indexed_sector_info(FloppyImage& floppy, int head, int track, int index, FloppySectorInfo& info) {
    if (index < 0 || index >= LISTED_SECTORS) return SEEK;
    std::span<u8> bytes;
    if (const FloppyError error = floppy_load_track(floppy, head, track, false, bytes); failed(error)) return error;
    const u32 offset = id_offset(bytes, index);
    const auto id = slice(bytes, offset, ID_LENGTH);
    // A size code that no track could hold is an ID mark's garbage, not a sector.
    if (offset == 0 || id.size() < ID_LENGTH || sector_length(id) > bytes.size()) return SEEK;
    info = {.id = id[ID_SECTOR], .length = u32(sector_length(id))};
    return SUCCESS;
}

// ---- Formatting.

struct TrackLayout {
    explicit TrackLayout(const ResolvedOptions& options)
        : sectors(option_resolution_lookup_int(options, 'S')), length(option_resolution_lookup_int(options, 'L')) {}

    u64 start_of(int slot) const { return FIRST_SECTOR_OFFSET + (u64{length} + SECTOR_OVERHEAD) * slot; }
    u64 end() const { return start_of(sectors); }
    bool pointers_fit() const {
        return sectors > 0 && sectors <= POINTERS && start_of(sectors - 1) + ID_MARK_OFFSET <= POINTER_OFFSET;
    }

    int sectors;
    u32 length;
};

/// Which sector, counted from 0, comes at each place round the track.
std::vector<int> interleaved_order(int sectors, int interleave) {
    constexpr int FREE = -1;
    std::vector<int> order(sectors, FREE);
    for (int sector = 0, slot = 0; sector < sectors; ++sector) {
        while (order[slot] != FREE) slot = (slot + 1) % sectors;
        order[slot] = sector;
        slot = (slot + interleave + 1) % sectors;
    }
    return order;
}

/// Sectors that the track can't hold, or whose marks its pointers can't reach, are refused: leaving the track as it was
/// and calling it formatted would have the caller write to sectors that aren't there.
FloppyError format_track(FloppyImage& floppy, int head, int track, const ResolvedOptions& options) {
    const TrackLayout layout(options);
    if (!layout.pointers_fit()) return OUT_OF_RANGE;
    if (layout.end() > disk_of(floppy).track_length) return NO_SPACE;

    ByteWriter out;
    for (int slot = 0; slot < layout.sectors; ++slot)
        out.le16(u16(POINTER_DOUBLE_DENSITY | (layout.start_of(slot) + ID_MARK_OFFSET)));
    out.pad_to(TABLE_LENGTH).pad_to(FIRST_SECTOR_OFFSET, GAP);

    const int first_id = option_resolution_lookup_int(options, 'F');
    const std::vector<u8> data(layout.length, floppy_get_filler(floppy));
    for (const int sector : interleaved_order(layout.sectors, option_resolution_lookup_int(options, 'I'))) {
        const u8 id[] = {ID_MARK, u8(track), u8(head), u8(first_id + sector),
                         u8(std::countr_zero(layout.length / 128))};
        out.fill(8).fill(3, SYNC).bytes(id).be16(ccitt_crc16(CRC_AFTER_SYNC, id)).fill(22, GAP);
        out.fill(12).fill(3, SYNC).byte(DATA_MARK).bytes(data).be16(ccitt_crc16(CRC_AFTER_DATA_MARK, data));
        out.fill(24, GAP);
    }
    return floppy_write_track(floppy, head, track, out.pad_to(disk_of(floppy).track_length, GAP).data);
}

/// The format writes any header that it is given; a disk whose ID marks lie beyond the pointers' 14 bits, or whose
/// track is longer than the header's 16 bits, could only be formatted wrongly, so it is not made.
FloppyError create(FloppyImage& floppy, const ResolvedOptions& options) {
    const TrackLayout layout(options);
    if (!layout.pointers_fit() || layout.end() + CLOSING_GAP > UINT16_MAX) return OUT_OF_RANGE;
    const Dmk& disk = floppy_tag<Dmk>(floppy) = {.heads = option_resolution_lookup_int(options, 'H'),
                                                 .tracks = option_resolution_lookup_int(options, 'T'),
                                                 .track_length = u32(layout.end() + CLOSING_GAP)};
    ByteWriter header;
    header.byte(0).byte(u8(disk.tracks)).le16(u16(disk.track_length)).byte(disk.heads == 1 ? SINGLE_SIDED : 0);
    return floppy_image_write(floppy, header.pad_to(HEADER_LENGTH).data, 0);
}

constexpr FloppyCallbacks dmk_operations = {
    .read_sector = read_sector,
    .write_sector = write_sector,
    .read_track = read_track,
    .write_track = write_track,
    .format_track = format_track,
    .get_heads_per_disk = [](FloppyImage& floppy) { return disk_of(floppy).heads; },
    .get_tracks_per_disk = [](FloppyImage& floppy) { return disk_of(floppy).tracks; },
    .get_track_size = [](FloppyImage& floppy, int, int) { return disk_of(floppy).track_length; },
    .get_sector_length = get_sector_length,
    .get_indexed_sector_info = get_indexed_sector_info,
    .get_track_data_offset =
        [](FloppyImage&, int, int, u64& offset) {
            offset = TABLE_LENGTH;
            return SUCCESS;
        },
};

} // namespace

int dmk_image_vote(FloppyImage& floppy, const FloppyFormat&) { return read_header(floppy) ? 100 : 0; }

FloppyError dmk_image_open(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions* options) {
    floppy_callbacks(floppy) = dmk_operations;
    if (options) return create(floppy, *options);
    const auto disk = read_header(floppy);
    if (!disk) return INVALID_IMAGE;
    floppy_tag<Dmk>(floppy) = *disk;
    return SUCCESS;
}

} // namespace coco
