// The Apple II's disk images, each read and written through the Disk II as a track of disk bytes, and whatever the
// input holds taken as such a track.
#include "fuzz.h"

#include "chips/disk/disk2.h"
#include "media/formats/apple2_dsk.h"
#include "support/media_bench.h"

namespace {

/// Reads a track, writes over part of it, and steps outwards and back, which writes it back.
void exercise_disk2() {
    apple2_slot6_init();
    apple2_c0xx_slot6_r(9); // the motor
    for (int i = 0; i < 7000; ++i) apple2_c0xx_slot6_r(12);
    apple2_c0xx_slot6_r(15); // writing
    for (int i = 0; i < 900; ++i) {
        apple2_c0xx_slot6_w(13, u8(i));
        apple2_c0xx_slot6_r(12);
    }
    apple2_c0xx_slot6_r(14);
    for (const int phase : {1, 3, 5, 7, 1}) apple2_c0xx_slot6_r(phase);
    disk2_flush();
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> sectors(APPLE2_SECTOR_IMAGE_BYTES);
    for (std::size_t i = 0; i < sectors.size(); ++i) sectors[i] = u8(i * 7 / 256);
    std::vector<u8> track;
    for (int sector = 0; sector < APPLE2_SECTORS; ++sector) {
        const Apple2Record record = apple2_nibblize(Apple2Sector{u8(sector)}, 0, u8(sector));
        track.insert(track.end(), record.begin(), record.end());
    }
    std::vector<u8> nibbles = track;
    nibbles.resize(APPLE2_NIBBLE_IMAGE_BYTES, 0xFF);
    return {sectors, nibbles, track};
}

void fuzz_one(std::span<const u8> input) {
    apple2_find_sectors(input);
    MediaBench bench([](auto& config) { config.add(disk2_floppy_specify()); });
    for (const char* name : {"a.dsk", "a.po", "a.nib"})
        if (bench.mount(floppy_slot(), name, input)) {
            exercise_floppy_drive(floppy_slot());
            exercise_disk2();
        }
}
