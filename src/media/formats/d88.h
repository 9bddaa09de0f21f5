// Disk files of the d88 format.
#pragma once

#include "media/formats/sector_table.h"

SectorTable d88_parse(std::span<const u8> file);

/// A d88 disk is read at track 0 from its load until the head moves, where a dsk disk is read where the head stands.
inline bool device_load_d88image_floppy(ImageSlot& drive, FileHandle& file) {
    floppy_drive_set_disk_track(drive, 0);
    return sector_table_load(drive, file, d88_parse);
}

inline DeviceDescriptor d88image_floppy_specify(int count) {
    return sector_table_specify(count, "d88", device_load_d88image_floppy);
}
