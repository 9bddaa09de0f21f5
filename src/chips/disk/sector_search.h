// Watching sector ids pass under a drive's head, as every floppy controller does.
#pragma once

#include "media/floppy_drive.h"

/// The next id that `wanted` accepts, before the index hole has passed `turns` times.
std::optional<SectorId> find_sector_id(ImageSlot& drive, int side, int turns, auto wanted) {
    while (turns > 0) {
        const std::optional<SectorId> id = floppy_drive_get_next_id(drive, side);
        if (id && wanted(*id)) return id;
        if (floppy_drive_get_flag_state(drive, FLOPPY_INDEX)) --turns;
    }
    return std::nullopt;
}

/// Check the size code first: images hold any value there.
constexpr std::size_t sector_length(int size_code) { return std::size_t{128} << size_code; }
