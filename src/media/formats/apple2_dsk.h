// The Apple II's 5.25-inch disk images: sectors in DOS 3.3 order, sectors in ProDOS order, and raw nibble tracks.
// The Disk II sees every track as 6,656 disk bytes; sector images are turned into such tracks in the 16-sector
// format with its 6-and-2 encoding, and back.
#pragma once

#include "media/floppy_image.h"

#include <array>
#include <optional>

constexpr u32 APPLE2_TRACK_BYTES = 6656;
constexpr int APPLE2_TRACKS = 35, APPLE2_SECTORS = 16;
constexpr u32 APPLE2_SECTOR_BYTES = 256;
constexpr u32 APPLE2_SECTOR_IMAGE_BYTES = APPLE2_TRACKS * APPLE2_SECTORS * APPLE2_SECTOR_BYTES;
constexpr u32 APPLE2_NIBBLE_IMAGE_BYTES = APPLE2_TRACKS * APPLE2_TRACK_BYTES;
/// A sector's record on a track: sync, address field, gap, data field and gap.
constexpr u32 APPLE2_RECORD_BYTES = 416;
constexpr u8 APPLE2_VOLUME = 254;

/// "apple2_do", "apple2_po" and "apple2_nib".
extern const FloppyFormat floppyoptions_apple2[3];

using Apple2Sector = std::array<u8, APPLE2_SECTOR_BYTES>;
using Apple2Record = std::array<u8, APPLE2_RECORD_BYTES>;

struct Apple2SectorAddress {
    u8 volume = 0, track = 0, sector = 0;
};

/// The record of a sector, as DOS 3.3 formats it.
Apple2Record apple2_nibblize(const Apple2Sector& data, u8 track, u8 sector, u8 volume = APPLE2_VOLUME);

/// A sector found on a track by its address and data prologues, with both checksums right.
struct Apple2FoundSector {
    Apple2SectorAddress address;
    Apple2Sector data;
    u32 data_field = 0; ///< where its 342 data nibbles begin
};

/// Every sector on a track whose fields decode; the track is a loop, so a field may run over its end.
std::vector<Apple2FoundSector> apple2_find_sectors(std::span<const u8> track);
