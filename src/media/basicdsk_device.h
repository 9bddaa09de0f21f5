// Floppy drives for plain sector dumps whose geometry the system itself knows or works out.
#pragma once

#include "media/floppy_drive.h"

struct RawDiskGeometry {
    u8 tracks = 0;
    u8 heads = 0;
    u8 sectors = 0;
    u16 sector_length = 0;
    u8 first_sector_id = 0;
    u16 offset = 0;           ///< of the first sector in the file
    bool double_step = false; ///< the drive steps twice from one of the disk's tracks to the next

    constexpr u64 size() const { return u64{tracks} * heads * sectors * sector_length; }
};

/// The place in the file of a sector that the disk has.
using RawSectorOffset = u32 (*)(const RawDiskGeometry& disk, int track, int head, int sector);

extern const FloppyDriveInterface basicdsk_floppy_interface;

void device_init_basicdsk_floppy(ImageSlot& drive);
/// A system's own loader calls this, and then sets the geometry.
bool device_load_basicdsk_floppy(ImageSlot& drive, FileHandle& file);

void basicdsk_set_geometry(ImageSlot& drive, const RawDiskGeometry& geometry);
/// For files whose sectors are not in the order track, head, sector; null goes back to that.
void basicdsk_set_calcoffset(ImageSlot& drive, RawSectorOffset offset_of);
/// Sets a sector's deleted-data mark, which lasts as long as the disk is in.
void basicdsk_set_ddam(ImageSlot& drive, int track, int head, int sector, bool deleted);

/// For dumps that may stop short of the whole disk: refuses an empty file, one that ends within a sector and one
/// longer than the disk, unless it has just been created; then sets the geometry. The machines that load their disks
/// this way would take any file: an empty one as a disk that reads nothing, and one that ends within a sector or runs
/// past the last sector, which cannot be a dump of such a disk, as one that reads part of itself and drops the rest.
/// The user is told at once instead.
bool basicdsk_load_sectors(ImageSlot& drive, FileHandle& file, const RawDiskGeometry& geometry);

/// The loader of a system whose disks are all alike: `basicdsk_loader<RawDiskGeometry{80, 1, 10, 256}>`.
template <RawDiskGeometry geometry> bool basicdsk_loader(ImageSlot& drive, FileHandle& file) {
    device_load_basicdsk_floppy(drive, file);
    basicdsk_set_geometry(drive, geometry);
    return true;
}

DeviceDescriptor basicdsk_floppy_specify(int count, std::string_view extensions, bool (*load)(ImageSlot&, FileHandle&),
                                         ImageOpenMode open_mode = IMAGE_RW_OR_READ_OR_CREATE);
