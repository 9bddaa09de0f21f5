// Disk files of the d88 format.
#pragma once

#include "media/formats/sector_table.h"

SectorTable d88_parse(std::span<const u8> file);

inline bool device_load_d88image_floppy(ImageSlot& drive, FileHandle& file) {
    return sector_table_load(drive, file, d88_parse);
}

inline DeviceDescriptor d88image_floppy_specify(int count) {
    return sector_table_specify(count, "d88", device_load_d88image_floppy);
}
