// The floppy formats that several systems share: each gets the input as its file, and is read and written.
#include "fuzz.h"

#include "media/basicdsk_device.h"
#include "media/floppy_device.h"
#include "media/formats/d88.h"
#include "media/formats/dsk.h"
#include "media/formats/pc_dsk.h"
#include "support/media_bench.h"

#include <cstdlib>

namespace {

/// Systems often take the geometry of a raw disk from the file.
bool load_raw_disk(ImageSlot& drive, FileHandle& file) {
    std::array<u8, 4> start{};
    kalp_fread(file, start);
    basicdsk_set_geometry(drive, {start[0], start[1], start[2], 256, start[3]});
    return true;
}

void try_device(MediaBench::Constructor device, std::span<const u8> input, bool may_grow) {
    MediaBench bench(device);
    if (bench.mount(floppy_slot(), "disk.dsk", input)) exercise_floppy_drive(floppy_slot());
    if (!may_grow && read_file("disk.dsk").size() != input.size()) std::abort();
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> pc_disk(2 * 2 * 512);
    pc_disk[12] = pc_disk[24] = 2;
    pc_disk[26] = 1;
    return {sample_dsk_disk(false), sample_dsk_disk(true), sample_d88_disk(), sample_raw_disk(), pc_disk};
}

void fuzz_one(std::span<const u8> input) {
    try_device([](auto& config) { config.add(dsk_floppy_specify(1)); }, input, false);
    try_device([](auto& config) { config.add(d88image_floppy_specify(1)); }, input, false);
    try_device([](auto& config) { config.add(floppy_device_specify(1, floppyoptions_pc)); }, input, false);
    try_device([](auto& config) { config.add(basicdsk_floppy_specify(1, "dsk", load_raw_disk)); }, input, true);
}
