// CPC-style disk files, standard ("MV - CPC") and extended.
#pragma once

#include "media/formats/sector_table.h"

SectorTable dsk_parse(std::span<const u8> file);

inline bool device_load_dsk_floppy(ImageSlot& drive, FileHandle& file) {
    return sector_table_load(drive, file, dsk_parse);
}

inline DeviceDescriptor dsk_floppy_specify(int count) {
    return sector_table_specify(count, "dsk", device_load_dsk_floppy);
}
