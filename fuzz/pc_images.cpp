// The PC's floppy and hard-disk images, mounted and read.
#include "fuzz.h"

#include "media/floppy_device.h"
#include "media/formats/pc_dsk.h"
#include "support/media_bench.h"
#include "systems/pc/machine.h"

// The second seed is 184,320 bytes, a 180 KB floppy of 40 tracks with 9 sectors on one side.
std::vector<std::vector<u8>> fuzz_seeds() { return {std::vector<u8>(512, 0xF6), std::vector<u8>(40 * 9 * 512, 0)}; }

void fuzz_one(std::span<const u8> input) {
    MediaBench bench([](auto& config) {
        config.add(floppy_device_specify(1, floppyoptions_pc));
        config.add(pc::pc_hdc_device());
    });
    // Only a floppy that mounts is exercised; the hard disk is tried with the same bytes either
    // way.
    if (bench.mount(floppy_slot(), "a.dsk", input)) exercise_floppy_drive(floppy_slot());
    bench.mount(harddisk_slot(), "a.img", input);
}
