// Floppy files that record every sector with its own id. A format of this kind only has to say where they are.
#pragma once

#include "media/floppy_drive.h"

struct SectorRecord {
    SectorId id;
    u32 offset = 0; ///< of its data in the file
    u32 length = 0;
    /// Where the file keeps the deleted-data mark, if a write is to change it there.
    u32 mark_offset = 0;
    u8 mark_mask = 0;
};

struct SectorTable {
    const char* log_name = "";
    std::vector<std::vector<SectorRecord>> tracks; ///< at track * 2 + side
    u64 end = 0;                                   ///< no transfer goes beyond this place in the file
    bool cut_short = false;

    /// Appends a sector to a track, as far as its data lie before `end`. False when none of them do.
    bool add(int track_index, SectorRecord sector);
};

/// Gives a drive the disk that `parse` finds in its file. A file without tracks is an unformatted disk.
bool sector_table_load(ImageSlot& drive, FileHandle& file, SectorTable (*parse)(std::span<const u8> file));

DeviceDescriptor sector_table_specify(int count, std::string_view extensions, bool (*load)(ImageSlot&, FileHandle&));
