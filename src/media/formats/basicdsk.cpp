// The floppy format that is nothing but equal sectors.
#include "media/formats/basicdsk.h"

namespace {

using enum FloppyError;

constexpr u32 MAX_SECTOR_LENGTH = 64_KiB;
constexpr int MAX_SECTORS = 0x10000;

// The geometry lives in the image's own tag, where basicdsk_construct puts it before it sets any
// callback that reads it.
const BasicDiskGeometry& geometry_of(FloppyImage& floppy) { return floppy_tag<BasicDiskGeometry>(floppy); }

// Turns a place on the disk into a byte position in the image, or nothing where the geometry has
// no such place; the reading, writing and length callbacks all rely on it for their range checks.
std::optional<u64> sector_position(FloppyImage& floppy, int head, int track, int sector) {
    const BasicDiskGeometry& disk = geometry_of(floppy);
    // The id is widened to 64 bits so that subtracting the first id cannot overflow, whatever id a
    // caller passes.
    const auto on_track = [&](s64 id) {
        return id >= disk.first_sector_id && id - disk.first_sector_id < disk.sectors;
    };
    // A translated id is stored back into the parameter, so the range check below tests the
    // table's result as well.
    if (disk.translate_sector && on_track(sector)) sector = disk.translate_sector(floppy, sector);
    if (head < 0 || head >= disk.heads || track < 0 || track >= disk.tracks || !on_track(sector)) return std::nullopt;
    // With 2 heads, 9 sectors of 512 bytes, first id 1 and no offset, head 1, track 3, sector 4
    // gives track index 7 and position (7 * 9 + 3) * 512 = 33,792.
    const u64 track_index = static_cast<u64>(track) * disk.heads + head;
    return disk.offset + (track_index * disk.sectors + (sector - disk.first_sector_id)) * disk.sector_length;
}

FloppyError read_sector(FloppyImage& floppy, int head, int track, int sector, std::span<u8> buffer) {
    const auto position = sector_position(floppy, head, track, sector);
    if (!position) return SEEK;
    floppy_image_read(floppy, buffer, *position);
    return SUCCESS;
}

FloppyError write_sector(FloppyImage& floppy, int head, int track, int sector, std::span<const u8> data) {
    const auto position = sector_position(floppy, head, track, sector);
    return position ? floppy_image_write(floppy, data, *position) : SEEK;
}

// Fills the track through write_sector, so translation and range checks apply here too. The first
// failure stops it, and sectors already filled stay so.
FloppyError format_track(FloppyImage& floppy, int head, int track, const ResolvedOptions&) {
    const BasicDiskGeometry& disk = geometry_of(floppy);
    const std::vector<u8> blank(disk.sector_length, floppy_get_filler(floppy));
    for (int index = 0; index < disk.sectors; ++index)
        if (const auto error = write_sector(floppy, head, track, disk.first_sector_id + index, blank); failed(error))
            return error;
    return SUCCESS;
}

// The length is set even when the result is SEEK.
FloppyError get_sector_length(FloppyImage& floppy, int head, int track, int sector, u32& length) {
    length = geometry_of(floppy).sector_length;
    return sector_position(floppy, head, track, sector) ? SUCCESS : SEEK;
}

// The index counts from 0 in id order, before any translation; one past the track's sectors ends
// in SEEK.
FloppyError get_indexed_sector_info(FloppyImage& floppy, int head, int track, int index, FloppySectorInfo& info) {
    info.id = geometry_of(floppy).first_sector_id + index;
    return get_sector_length(floppy, head, track, info.id, info.length);
}

// An option without a default counts as 0; a missing L thus gives a length that basicdsk_construct
// refuses.
BasicDiskGeometry default_geometry(const FloppyFormat& format) {
    const auto option = [&](char letter) {
        return option_resolution_getdefault(format.option_spec, letter).value_or(0);
    };
    return {.heads = option('H'),
            .tracks = option('T'),
            .sectors = option('S'),
            .first_sector_id = option('F'),
            .sector_length = static_cast<u32>(option('L'))};
}

} // namespace

/// The format would take any geometry it is given. Here one with sectors of no length, of more than 64 KiB or more than
/// 65,536 to a track is an invalid image: no disk has such, a transfer over sectors of no length would never end, and
/// formatting larger ones would ask for gigabytes.
FloppyError basicdsk_construct(FloppyImage& floppy, const BasicDiskGeometry& geometry) {
    // Tested before the tag and callbacks are touched, so a refused geometry leaves the image as
    // it was.
    if (geometry.sector_length == 0 || geometry.sector_length > MAX_SECTOR_LENGTH || geometry.sectors > MAX_SECTORS)
        return INVALID_IMAGE;
    floppy_tag<BasicDiskGeometry>(floppy) = geometry;
    FloppyCallbacks& callbacks = floppy_callbacks(floppy);
    callbacks.read_sector = read_sector;
    callbacks.write_sector = write_sector;
    callbacks.format_track = format_track;
    callbacks.get_heads_per_disk = [](FloppyImage& image) { return geometry_of(image).heads; };
    callbacks.get_tracks_per_disk = [](FloppyImage& image) { return geometry_of(image).tracks; };
    callbacks.get_sector_length = get_sector_length;
    callbacks.get_indexed_sector_info = get_indexed_sector_info;
    return SUCCESS;
}

int basicdsk_identify_default(FloppyImage& floppy, const FloppyFormat& format) {
    // Only an exact size matches: 2 heads, 40 tracks and 9 sectors of 512 bytes need 368,640
    // bytes.
    return floppy_image_size(floppy) == default_geometry(format).size() ? 100 : 0;
}

FloppyError basicdsk_construct_default(FloppyImage& floppy, const FloppyFormat& format, const ResolvedOptions*) {
    return basicdsk_construct(floppy, default_geometry(format));
}
