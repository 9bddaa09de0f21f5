// A compressed hard disk seen as numbered sectors.
#pragma once

#include "files/chd.h"

struct HardDiskInfo {
    u32 cylinders = 0;
    u32 heads = 0;
    u32 sectors = 0; ///< per track
    u32 sector_bytes = 0;
};

/// Closes itself. The compressed disk is not its own, and must stay open longer.
struct HardDiskFile {
    ChdFile* chd = nullptr;
    HardDiskInfo info;
    std::vector<u8> hunk;
    std::optional<u32> hunk_number;
    bool read_failed = false; ///< the last transfer stopped at a sector whose hunk could not be read
};
using HardDiskPtr = std::unique_ptr<HardDiskFile>;

/// Null without a disk, or when its geometry is missing or has sectors that do not divide its hunks. The other three
/// figures are as the file gives them, and may be 0.
HardDiskPtr hard_disk_open(ChdFile* chd);

inline ChdFile* hard_disk_get_chd(const HardDiskFile& disk) { return disk.chd; }
inline const HardDiskInfo& hard_disk_get_info(const HardDiskFile& disk) { return disk.info; }

// A count of 0 means 1. Both calls stop at the first sector that fails or that the buffer cannot hold whole, and return
// the sectors moved.

u32 hard_disk_read(HardDiskFile& disk, u32 first_sector, u32 count, std::span<u8> buffer);
u32 hard_disk_write(HardDiskFile& disk, u32 first_sector, u32 count, std::span<const u8> buffer);
