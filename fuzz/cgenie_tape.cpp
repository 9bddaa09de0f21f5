// What the Colour Genie loads from its cassettes, read into memory once the firmware is ready. Its disks have a
// target of their own, cgenie_disk, so that each keeps its machine from input to input.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    return {{0x66, 0x55, 'N', 'A', 'M', 'E', ' ', ' ', 0x3C, 2, 0x00, 0x75, 0x01, 0x02, 0x03, 0x78, 0x00, 0x75}};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    // Straight into the ready flag, so that the tape is loaded at once.
    std::vector<u8> firmware = {0x3E, 0x3E, 0x32, 0x78, 0x44, 0x18, 0xFE}; // ld a,0x3E; ld (0x4478),a; jr $
    firmware.resize(0x4000);
    write_file("bios/cgenie/cgenie.rom", firmware);
    write_file("bios/cgenie/cgdos.rom", std::vector<u8>(0x2000));
    write_file("bios/cgenie/cgenie1.fnt", std::vector<u8>(0x800));
    write_file("a.cas", input);
    kept_run({.arguments = {"cgenie", "-cassette", "./a.cas"}, .frames = 2});
}
