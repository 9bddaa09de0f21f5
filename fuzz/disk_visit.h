// For the disk targets that search what a drive takes from an image rather than what a controller or a program
// makes of it: the drive's own ways to the image's sectors, which every controller goes through, walked without the
// machine's processor.
#pragma once

#include "media/floppy_drive.h"
#include "media/image.h"
#include "support/scratch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

namespace fuzz {

/// Which sectors a visit writes back, each with what was read from it. The last of a track is the last of the disk on
/// its last track, whose room in a dump ends with it.
enum class WriteBack { EVERY_SECTOR, FIRST_OF_EACH_TRACK, FIRST_AND_LAST_OF_EACH_TRACK };

/// Visits every sector of every track the drive has, on `sides` sides (one more than a disk has shows how a missing
/// side is answered), as a controller finds them, turn by turn until the track has gone round: each is read, and
/// those that `write` chooses go back into the image; then every sector's id is found again as the writes left it.
inline void visit_every_sector(ImageSlot& drive, int sides, WriteBack write) {
    if (!image_exists(drive)) return;
    std::array<u8, 16 * 1024> buffer{};
    for (const bool writing : {true, false}) {
        floppy_drive_seek(drive, -200);
        for (int track = 0; track < 256; ++track) {
            for (int side = 0; side < sides; ++side)
                for (int turn = 0; turn < 64; ++turn) {
                    const std::optional<SectorId> id = floppy_drive_get_next_id(drive, side);
                    if (!id) break;
                    const bool last = floppy_drive_get_flag_state(drive, FLOPPY_INDEX); // the last of the track
                    if (writing) {
                        const std::span<u8> data = std::span(buffer).first(std::size_t{128} << (id->N & 7));
                        floppy_drive_read_sector_data(drive, side, id->data_id, data);
                        if (turn == 0 || write == WriteBack::EVERY_SECTOR ||
                            (last && write == WriteBack::FIRST_AND_LAST_OF_EACH_TRACK))
                            floppy_drive_write_sector_data(drive, side, id->data_id, data, id->N & 1);
                    }
                    if (last) break;
                }
            floppy_drive_seek(drive, 1);
            if (floppy_drive_get_current_track(drive) == track) break; // the drive has no more
        }
    }
}

/// An image that was refused is left on disk as it was given.
inline void expect_unchanged(const std::string& file, std::span<const u8> given) {
    if (std::ranges::equal(read_file(file), given)) return;
    std::fprintf(stderr, "a refused image, %s, was changed on disk\n", file.c_str());
    std::abort();
}

} // namespace fuzz
