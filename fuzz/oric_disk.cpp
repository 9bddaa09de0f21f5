// What the Oric loads from its disks, MFM images or plain sector dumps. Its tapes are searched by oric_tape.
#include "fuzz.h"

#include "kept_run.h"
#include "media/floppy_drive.h"
#include "media/image.h"
#include "support/scratch.h"

#include <array>

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> mfm(256 + 6400, 0x4E);
    const u8 header[] = {'M', 'F', 'M', '_', 'D', 'I', 'S', 'K', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::ranges::copy(header, mfm.begin());
    const u8 sector[] = {0xFE, 0, 0, 1, 1, 0x12, 0x34, 0x4E, 0xFB, 0xE5};
    std::ranges::copy(sector, mfm.begin() + 300);
    return {{0x16, 0x16, 0x16, 0x24, 0x00, 0xFF, 0x80, 0xC7, 0x05, 0x01, 0x05, 0x00, 0x00, 'A', 0x00, 0x12, 0x34}, mfm};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("bios/orica/basic11b.rom", std::vector<u8>(16 * 1024));
    write_file("a.dsk", input);
    // No disc interface is fitted by default, so the drive itself visits every sector of every track and side.
    const auto visit_every_sector = [](int frame) {
        ImageSlot& drive = floppy_slot(0);
        if (frame != 1 || !image_exists(drive)) return;
        std::array<u8, 16 * 1024> buffer{};
        floppy_drive_seek(drive, -200);
        for (int track = 0; track < 101; ++track, floppy_drive_seek(drive, 1))
            for (int side = 0; side < 3; ++side)
                for (int turn = 0; turn < 40; ++turn) {
                    const std::optional<SectorId> id = floppy_drive_get_next_id(drive, side);
                    if (!id) break;
                    const std::span<u8> data = std::span(buffer).first(std::size_t{128} << (id->N & 7));
                    floppy_drive_read_sector_data(drive, side, id->data_id, data);
                    floppy_drive_write_sector_data(drive, side, id->data_id, data, id->N & 1);
                }
    };
    kept_run({.arguments = {"orica", "-flop", "./a.dsk"}, .frames = 1, .on_frame = visit_every_sector});
}
