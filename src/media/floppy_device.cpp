// Puts a FloppyImage into a floppy drive.
#include "media/floppy_device.h"

#include "core/autosave.h"
#include "media/utilities.h"

namespace {

using FormatList = std::span<const FloppyFormat>;

FloppyImage& disk_of(ImageSlot& drive) { return image_state<FloppyImage>(drive); }
FormatList formats_of(const ImageSlot& drive) { return std::any_cast<FormatList>(image_device(drive)->settings); }

/// A write to a protected disk, or to a sector that is not there, is the guest's affair; one that the file did not
/// take is told to the user, and is false. The device was to pass no result of the format's on to the drive, so that a
/// write lost on a full file system would have looked done to the guest; here the controller can report it.
bool report_write(ImageSlot& drive, FloppyError error) {
    if (error != FloppyError::NO_SPACE) return true;
    image_write_failed(drive);
    return false;
}

int get_sectors_per_track(ImageSlot& drive, FloppyTrack place) {
    return floppy_get_sector_count(disk_of(drive), place.side, place.track);
}

SectorId get_id(ImageSlot& drive, FloppyTrack place, int index) {
    FloppySectorInfo sector;
    floppy_get_indexed_sector_info(disk_of(drive), place.side, place.track, index, sector);
    const bool has_size_code = sector.length >= 128 && sector.length <= 1024;
    return {.C = static_cast<u8>(place.track),
            .H = static_cast<u8>(place.side),
            .R = static_cast<u8>(sector.id),
            .N = static_cast<u8>(has_size_code ? compute_log2(sector.length).value_or(7) - 7 : 0),
            .data_id = sector.id};
}

/// The device was to pass no result of the format's on to the drive, and a read that failed left the buffer as the
/// format left it; here the controller is told, and reports it as a failed read.
bool read_sector_data(ImageSlot& drive, FloppyTrack place, int sector, std::span<u8> buffer) {
    return !failed(floppy_read_sector(disk_of(drive), place.side, place.track, sector, 0, buffer));
}

bool write_sector_data(ImageSlot& drive, FloppyTrack place, int sector, std::span<const u8> data, bool) {
    return report_write(drive, floppy_write_sector(disk_of(drive), place.side, place.track, sector, 0, data));
}

void read_track_data(ImageSlot& drive, FloppyTrack place, std::span<u8> buffer) {
    floppy_read_track_data(disk_of(drive), place.side, place.track, buffer);
}

bool write_track_data(ImageSlot& drive, FloppyTrack place, std::span<const u8> data) {
    return report_write(drive, floppy_write_track_data(disk_of(drive), place.side, place.track, data));
}

constexpr FloppyDriveInterface INTERFACE = {
    .get_sectors_per_track = get_sectors_per_track,
    .get_id = get_id,
    .read_sector_data = read_sector_data,
    .write_sector_data = write_sector_data,
    .read_track_data = read_track_data,
    .write_track_data = write_track_data,
};

// ---- A track that a format keeps in its cache while it is written reaches the file a little after the writing
// stops, as it does when the head leaves it.

std::span<const u8> cached_track(int number) { return disk_of(floppy_slot(number)).cache.data; }

void flush(int number) {
    ImageSlot& drive = floppy_slot(number);
    if (failed(floppy_flush(disk_of(drive)))) image_write_failed(drive);
}

bool opened(ImageSlot& drive, FloppyError error) {
    if (failed(error)) return false;
    autosave_watch({.contents = cached_track, .save = flush, .unit = image_index_in_device(drive)});
    return true;
}

bool load(ImageSlot& drive, FileHandle& file) {
    const FloppyError error =
        floppy_open_choices(disk_of(drive), file, image_filetype(drive), formats_of(drive), !image_is_writable(drive));
    if (const std::string& why = disk_of(drive).refusal; error == FloppyError::INVALID_IMAGE && !why.empty())
        return image_refuse(drive, "%s", why.c_str());
    if (error == FloppyError::INVALID_IMAGE)
        return image_refuse(drive, "not a disk in a format that this system reads (%s)",
                            image_device(drive)->extensions.c_str());
    return opened(drive, error) || image_refuse(drive, "%s", floppy_error(error));
}

bool create(ImageSlot& drive, FileHandle& file, int format, ResolvedOptions* options) {
    const FormatList formats = formats_of(drive);
    // The device would take the list's format at whatever index it is given, and one past the list is no format; here
    // it is refused, as a creation that cannot be done.
    if (format < 0 || format >= std::ssize(formats)) return image_refuse(drive, "there is no such format");
    const FloppyError error = floppy_create(disk_of(drive), file, formats[format], options);
    if (const std::string reason = kalp_fwrite_failure(file); error == FloppyError::NO_SPACE && !reason.empty())
        return image_refuse(drive, "the new disk could not be written: %s", reason.c_str());
    return opened(drive, error) || image_refuse(drive, "%s", floppy_error(error));
}

void unload(ImageSlot& drive) {
    autosave_forget(flush, image_index_in_device(drive));
    if (failed(floppy_close(disk_of(drive)))) image_write_failed(drive);
}

} // namespace

/// The descriptor would have room for 16 formats, and the extension list for as many names as the buffer that the
/// system lends it holds, the names beyond it left out; here both hold the whole list, as leaving out a format or its
/// names would only make files of that format unknown. Each call makes a new descriptor, where the device would fill
/// a system's own once and hand it back unchanged at later calls, even with another list.
DeviceDescriptor floppy_device_specify(int count, std::span<const FloppyFormat> formats) {
    DeviceDescriptor device = {
        .type = DEVICE_FLOPPY,
        .count = count,
        .open_mode = formats.front().option_spec.empty() ? IMAGE_RW_OR_READ : IMAGE_RW_OR_READ_OR_CREATE,
        .init = [](ImageSlot& drive) { floppy_drive_init(drive, INTERFACE); },
        .load_file = load,
        .create = create,
        .unload = unload,
        .settings = formats,
        .create_option_guide = floppy_option_guide,
    };
    for (const FloppyFormat& format : formats) {
        specify_extension(device.extensions, format.extensions);
        device.create_formats.push_back({format.extensions, format.description, format.option_spec});
    }
    return device;
}

FloppyImage* floppy_device_get_image(ImageSlot& drive) { return disk_of(drive).format ? &disk_of(drive) : nullptr; }
