// The drive's view of a table of sectors. Transfers go straight to the file: the dsk device would work on a copy of
// the whole file in memory and write all of it back when the disk is taken out, where here what the guest writes
// reaches the file as the d88 device's writes do, and a run that ends badly keeps it.
#include "media/formats/sector_table.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "files/file.h"

namespace {

/// More than any of these formats can make use of.
constexpr std::size_t MAX_FILE_SIZE = 40_MiB;

std::span<SectorRecord> sectors_of(ImageSlot& drive, FloppyTrack place) {
    auto& tracks = image_state<SectorTable>(drive).tracks;
    const int index = place.track * 2 + (place.side & 1);
    if (place.side < 0 || place.side > 1 || index >= std::ssize(tracks)) return {};
    return tracks[index];
}

SectorRecord* find_sector(ImageSlot& drive, FloppyTrack place, int data_id) {
    const SectorTable& table = image_state<SectorTable>(drive);
    const int track_count = static_cast<int>(table.tracks.size() + 1) / 2;
    const std::span<SectorRecord> sectors = sectors_of(drive, place);
    if (place.track >= track_count) {
        logerror("%s track %d >= %d\n", table.log_name, place.track, track_count);
    } else if (place.side >= 2) {
        logerror("%s head %d >= %d\n", table.log_name, place.side, 2);
    } else if (data_id < 0 || data_id >= std::ssize(sectors)) {
        logerror("%s sector %zu\n", table.log_name, sectors.size());
    } else {
        logerror("%s seek track:%d head:%d sector:%d-> offset #0x%08X\n", table.log_name, place.track, place.side,
                 data_id, sectors[data_id].offset);
        return &sectors[data_id];
    }
    return nullptr;
}

/// Like a real controller, a read may run on beyond its sector; some protected disks count on that. One that the file
/// does not fill, as where it runs past the file's end or the file has changed since it went in, fails: the devices
/// would leave the rest of the buffer as it was, for the controller to hand over as the sector's data.
bool read_sector_data(ImageSlot& drive, FloppyTrack place, int data_id, std::span<u8> buffer) {
    const SectorRecord* sector = find_sector(drive, place, data_id);
    return sector && buffer.size() <= image_state<SectorTable>(drive).end - sector->offset &&
           kalp_fread_at(*image_fp(drive), sector->offset, buffer);
}

bool store_mark(FileHandle& file, const SectorRecord& sector, bool deleted) {
    if (!sector.mark_mask) return true;
    u8 status = 0;
    if (!kalp_fread_at(file, sector.mark_offset, {&status, 1})) return false;
    set_bits(status, sector.mark_mask, deleted);
    return kalp_fwrite_at(file, sector.mark_offset, {&status, 1});
}

/// A write longer than its sector stops at the sector's end, where writing on would overwrite the header or the data
/// of the next sector in the file, or run past the end of the disk.
/// On a disk that cannot be written nothing changes: the devices would change the sector's mark there all the same, and
/// the dsk device its copy of the data, which the guest would read back until the disk went out. A controller asks
/// whether the disk is protected before it writes, as a guest finds on a real drive.
bool write_sector_data(ImageSlot& drive, FloppyTrack place, int data_id, std::span<const u8> data, bool deleted) {
    SectorRecord* sector = find_sector(drive, place, data_id);
    if (!sector || !image_is_writable(drive)) return true;
    // A sector that the file gives no bytes has nowhere to keep what is written to it: the write fails, as one that
    // the file does not take, where it would be reported as done with nothing stored.
    if (sector->length == 0 && !data.empty()) {
        image_write_failed(drive, "a sector that the guest writes has no room in the file");
        return false;
    }
    sector->id.flags = deleted ? SECTOR_DELETED_DATA : 0u;
    FileHandle& file = *image_fp(drive);
    if (kalp_fwrite_at(file, sector->offset, slice(data, 0, sector->length)) && store_mark(file, *sector, deleted))
        return true;
    image_write_failed(drive);
    return false;
}

constexpr FloppyDriveInterface INTERFACE = {
    .get_sectors_per_track = [](ImageSlot& drive, FloppyTrack place) -> int { return sectors_of(drive, place).size(); },
    .get_id = [](ImageSlot& drive, FloppyTrack place, int index) { return sectors_of(drive, place)[index].id; },
    .read_sector_data = read_sector_data,
    .write_sector_data = write_sector_data,
};

} // namespace

// A sector whose data begin beyond the end of the file, or of the size that a d88 header gives its disk, is left out
// of its track's ids, and so are those after it, as is the rest of the data of one that the end cuts: the guest finds
// no such sector, where with its id listed a read of it would be turned down with no word to the controller and leave
// the buffer as it was, so that the guest took what the buffer held for the sector.
bool SectorTable::add(int track_index, SectorRecord sector) {
    cut_short |= u64{sector.offset} + sector.length > end;
    if (sector.offset > end || (sector.offset == end && sector.length)) return false;
    if (track_index >= std::ssize(tracks)) tracks.resize(track_index + 1);
    sector.length = std::min<u64>(sector.length, end - sector.offset);
    sector.id.data_id = static_cast<int>(tracks[track_index].size());
    tracks[track_index].push_back(sector);
    return true;
}

bool sector_table_load(ImageSlot& drive, FileHandle& file, SectorTable (*parse)(std::span<const u8> file)) {
    const SectorTable& table = image_state<SectorTable>(drive) = parse(kalp_fread_all(file, MAX_FILE_SIZE));
    if (std::ranges::all_of(table.tracks, [](const auto& track) { return track.empty(); }))
        image_complain(drive, "no tracks found; the disk is unformatted");
    else if (table.cut_short)
        image_complain(drive, "the file is cut short; some sectors are missing");
    floppy_drive_set_disk_image_interface(drive, INTERFACE);
    return true;
}

DeviceDescriptor sector_table_specify(int count, std::string_view extensions, bool (*load)(ImageSlot&, FileHandle&)) {
    return {.type = DEVICE_FLOPPY,
            .count = count,
            .extensions = std::string(extensions),
            .open_mode = IMAGE_RW_OR_READ,
            .init = [](ImageSlot& drive) { floppy_drive_init(drive); },
            .load_file = load,
            .status = floppy_status};
}
