// Floppy drives for plain sector dumps. The file is read once, and then held: reads come from memory, and writes go
// straight to the file.
#include "media/basicdsk_device.h"

#include "base/log.h"
#include "base/spans.h"
#include "files/file.h"

#include <bit>

namespace {

/// More than any disk holds.
constexpr u64 MOST_HELD = 16_MiB;

struct RawDisk {
    RawDiskGeometry geometry;
    RawSectorOffset offset_of = nullptr;
    std::vector<bool> deleted; // for each sector
    u64 file_size = 0;         // as the disk went in, and as far as writes have taken it since
};

struct Extent {
    u64 offset;
    u64 room; // up to the end of the disk
};

RawDisk& disk_of(ImageSlot& drive) { return image_state<RawDisk>(drive); }

int logical_track(const RawDiskGeometry& disk, FloppyTrack place) { return place.track / (disk.double_step ? 2 : 1); }

/// Counts through the whole disk; nothing for a sector that it does not have. A track at or beyond the disk's last is
/// refused here, where the end of the image would refuse it a step later, and so is a sector id below the first, which
/// would reach into the sectors before it. The device would cut track, side and sector to 8 bits first; they are taken
/// whole, so that a side or track beyond 255 from the guest is refused rather than folded onto a low one.
std::optional<u32> sector_number(const RawDiskGeometry& disk, int track, int head, int sector) {
    const int end_id = disk.first_sector_id + disk.sectors;
    if (track < 0 || track >= disk.tracks)
        logerror("basicdsk track %d >= %d\n", track, disk.tracks);
    else if (head < 0 || head >= disk.heads)
        logerror("basicdsk head %d >= %d\n", head, disk.heads);
    else if (sector < disk.first_sector_id || sector >= end_id)
        logerror("basicdsk sector %d\n", end_id);
    else
        return (track * disk.heads + head) * disk.sectors + sector - disk.first_sector_id;
    return std::nullopt;
}

/// The device would refuse a sector that starts at or past the disk's size, counted from the start of the file, so
/// that a disk with a header in front of its sectors lost as many of its last sectors as the header is long. Here the
/// bound is the end of the disk in the file, the header's length and the disk's size together, and every sector that
/// the disk has can be read; a read stops there too, where the device would read on into what follows the disk.
std::optional<Extent> find_sector(const RawDisk& raw, FloppyTrack place, int sector) {
    const RawDiskGeometry& disk = raw.geometry;
    const int track = logical_track(disk, place);
    const auto number = sector_number(disk, track, place.side, sector);
    if (!number) return std::nullopt;

    const u64 offset = raw.offset_of ? raw.offset_of(disk, track, place.side, sector)
                                     : u64{*number} * disk.sector_length + disk.offset;
    const u64 end = disk.offset + disk.size();
    logerror("basicdsk seek track:%d head:%d sector:%d-> offset #0x%08lX\n", track, place.side, sector, offset);
    if (offset < end) return Extent{offset, end - offset};
    logerror("basicdsk seek offset %ld >= %ld\n", offset, end);
    return std::nullopt;
}

int get_sectors_per_track(ImageSlot& drive, FloppyTrack place) {
    const RawDiskGeometry& disk = disk_of(drive).geometry;
    return place.side >= 0 && place.side < disk.heads && logical_track(disk, place) < disk.tracks ? disk.sectors : 0;
}

SectorId get_id(ImageSlot& drive, FloppyTrack place, int index) {
    const RawDisk& raw = disk_of(drive);
    const int track = logical_track(raw.geometry, place);
    const int sector = raw.geometry.first_sector_id + index;
    const auto number = sector_number(raw.geometry, track, place.side, sector);
    const bool deleted = number && *number < raw.deleted.size() && raw.deleted[*number];
    return {.C = static_cast<u8>(track),
            .H = static_cast<u8>(place.side),
            .R = static_cast<u8>(sector),
            .N = static_cast<u8>(std::bit_width(raw.geometry.sector_length / 256u)),
            .data_id = sector,
            .flags = deleted ? SECTOR_DELETED_DATA : 0u};
}

/// A dump may leave out the disk's last sectors, as a new disk has none yet: what lies beyond the file's end, as it was
/// when the disk went in or a write has moved it since, reads as zeros, the blank sectors of the disk. A read of the
/// bytes before it that does not give them all, as where an archive's member is cut short or the file has changed
/// since, fails, and so does one that runs on past the end of the disk: the device would read what the file gave and
/// leave the rest of the buffer as it was, which the controller handed to the guest as the sector's data.
bool read_sector_data(ImageSlot& drive, FloppyTrack place, int sector, std::span<u8> buffer) {
    const RawDisk& raw = disk_of(drive);
    const auto extent = find_sector(raw, place, sector);
    if (!extent || buffer.size() > extent->room) return false;
    const std::span<u8> in_file = slice(buffer, 0, raw.file_size - std::min(raw.file_size, extent->offset));
    std::ranges::fill(buffer.subspan(in_file.size()), 0);
    return in_file.empty() || kalp_fread_at(*image_fp(drive), extent->offset, in_file);
}

bool write_sector_data(ImageSlot& drive, FloppyTrack place, int sector, std::span<const u8> data, bool deleted) {
    RawDisk& raw = disk_of(drive);
    const auto extent = find_sector(raw, place, sector);
    if (!extent) return true;
    const std::span<const u8> part = slice(data, 0, extent->room);
    const bool stored = !image_is_writable(drive) || kalp_fwrite_at(*image_fp(drive), extent->offset, part);
    if (!stored) image_write_failed(drive);
    if (stored && image_is_writable(drive)) raw.file_size = std::max(raw.file_size, extent->offset + part.size());
    basicdsk_set_ddam(drive, logical_track(raw.geometry, place), place.side, sector, deleted);
    return stored;
}

} // namespace

const FloppyDriveInterface basicdsk_floppy_interface = {
    .get_sectors_per_track = get_sectors_per_track,
    .get_id = get_id,
    .read_sector_data = read_sector_data,
    .write_sector_data = write_sector_data,
};

void device_init_basicdsk_floppy(ImageSlot& drive) { floppy_drive_init(drive, basicdsk_floppy_interface); }

bool device_load_basicdsk_floppy(ImageSlot& drive, FileHandle& file) {
    disk_of(drive).deleted.clear();
    floppy_drive_set_disk_track(drive, 0);
    kalp_fhold(file, MOST_HELD);
    disk_of(drive).file_size = kalp_fsize(file);
    floppy_drive_set_disk_image_interface(drive, basicdsk_floppy_interface);
    return true;
}

void basicdsk_set_geometry(ImageSlot& drive, const RawDiskGeometry& geometry) {
    RawDisk& raw = disk_of(drive);
    raw.geometry = geometry;
    raw.deleted.assign(geometry.tracks * geometry.heads * geometry.sectors, false);
    floppy_drive_set_geometry_absolute(drive, geometry.tracks * (geometry.double_step ? 2 : 1), geometry.heads);
}

bool basicdsk_load_sectors(ImageSlot& drive, FileHandle& file, const RawDiskGeometry& geometry) {
    const u64 size = kalp_fsize(file);
    if (!image_has_been_created(drive)) {
        if (size == 0) return image_refuse(drive, "the disk image is empty");
        if (size % geometry.sector_length != 0)
            return image_refuse(drive, "a disk image holds whole sectors of %u bytes",
                                unsigned(geometry.sector_length));
        if (size > geometry.size())
            return image_refuse(drive, "a disk image has at most %llu bytes",
                                static_cast<unsigned long long>(geometry.size()));
    }
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    basicdsk_set_geometry(drive, geometry);
    return true;
}

void basicdsk_set_calcoffset(ImageSlot& drive, RawSectorOffset offset_of) { disk_of(drive).offset_of = offset_of; }

void basicdsk_set_ddam(ImageSlot& drive, int track, int head, int sector, bool deleted) {
    RawDisk& raw = disk_of(drive);
    if (raw.deleted.empty()) return;
    logerror("basicdsk_set_ddam: T:$%02x H:%d S:$%02x = %d\n", track, head, sector, deleted);
    if (const auto number = sector_number(raw.geometry, track, head, sector)) raw.deleted[*number] = deleted;
}

DeviceDescriptor basicdsk_floppy_specify(int count, std::string_view extensions, bool (*load)(ImageSlot&, FileHandle&),
                                         ImageOpenMode open_mode) {
    return {.type = DEVICE_FLOPPY,
            .count = count,
            .extensions = std::string(extensions),
            .open_mode = open_mode,
            .init = device_init_basicdsk_floppy,
            .load_file = load,
            .status = floppy_status};
}
