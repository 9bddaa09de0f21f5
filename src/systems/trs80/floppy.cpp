// The TRS-80's disks: plain sectors, whose geometry the system disk in drive 0 records for all four drives.
#include "files/file.h"
#include "media/basicdsk_device.h"
#include "systems/trs80/machine.h"

namespace trs80 {
namespace {

constexpr int DRIVES = 4;
constexpr u64 DRIVE_TABLE_OFFSET = 512;
constexpr int SECTORS_PER_GRANULE = 5;

enum DriveTableByte {
    DIRECTORY_LUMP = 0,
    LAST_TRACK = 3,
    SECTORS_PER_CYLINDER = 4,
    GRANULES_PER_LUMP = 5,
    DRIVE_FLAGS = 7,
    DIRECTORY_GRANULES = 9,
    ENTRY_LENGTH = 16,
};

constexpr u8 TWO_SIDES = 0x40;

struct DriveTable {
    std::array<u8, DRIVES * ENTRY_LENGTH> bytes{};
};

/// The operating system knows its directory by the deleted-data mark, which the file does not hold.
void mark_directory(ImageSlot& drive, std::span<const u8> entry, const RawDiskGeometry& disk) {
    if (disk.sectors == 0) return;
    const int first = entry[DIRECTORY_LUMP] * entry[GRANULES_PER_LUMP] * SECTORS_PER_GRANULE;
    for (int sector = first; sector < first + entry[DIRECTORY_GRANULES] * SECTORS_PER_GRANULE; ++sector) {
        const int track_side = sector / disk.sectors;
        basicdsk_set_ddam(drive, track_side / disk.heads, track_side % disk.heads, sector % disk.sectors, true);
    }
}

bool device_load_trs80_floppy(ImageSlot& drive, FileHandle& file) {
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    const int number = image_index_in_device(drive);
    DriveTable& table = image_state<DriveTable>(floppy_slot(0));
    if (number == 0) kalp_fread_at(file, DRIVE_TABLE_OFFSET, table.bytes);

    const auto entry = std::span(table.bytes).subspan(number * ENTRY_LENGTH, ENTRY_LENGTH);
    const u8 heads = entry[DRIVE_FLAGS] & TWO_SIDES ? 2 : 1;
    // A table that names track 255 as the last would make a drive of 256 tracks, which a byte wraps to none: such a
    // drive keeps 255.
    const RawDiskGeometry disk = {.tracks = u8(std::min(entry[LAST_TRACK] + 1, 255)),
                                  .heads = heads,
                                  .sectors = u8(entry[SECTORS_PER_CYLINDER] / heads),
                                  .sector_length = 256};
    basicdsk_set_geometry(drive, disk);
    mark_directory(drive, entry, disk);
    return true;
}

} // namespace

DeviceDescriptor trs80_floppy_device() { return basicdsk_floppy_specify(DRIVES, "dsk", device_load_trs80_floppy); }

} // namespace trs80
