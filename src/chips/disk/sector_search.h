// What every floppy controller does with the sector ids that pass under a drive's head.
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

/// Formats the sector at place `index` of the track and gives it its data. Most images keep the sectors that they came
/// with, so this is false where the track has none with that id, as it is where the data did not reach the file.
inline bool lay_down_sector(ImageSlot& drive, int side, int index, const SectorId& id, std::span<const u8> data,
                            bool deleted = false) {
    floppy_drive_format_sector(drive, side, index, id, data.empty() ? 0 : data[0]);
    const auto place = find_sector_id(
        drive, side, 2, [&](const SectorId& found) { return found.C == id.C && found.R == id.R && found.N == id.N; });
    return place && floppy_drive_write_sector_data(drive, side, place->data_id, data, deleted);
}
