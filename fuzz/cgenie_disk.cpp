// What the Colour Genie loads from its disks, whose format is looked for in their directory. Its cassettes are
// searched by cgenie_tape.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    return {{0x66, 0x55, 'N', 'A', 'M', 'E', ' ', ' ', 0x3C, 2, 0x00, 0x75, 0x01, 0x02, 0x03, 0x78, 0x00, 0x75}};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    std::vector<u8> firmware = {0x18, 0xFE}; // jr $
    firmware.resize(0x4000);
    write_file("bios/cgenie/cgenie.rom", firmware);
    write_file("bios/cgenie/cgdos.rom", std::vector<u8>(0x2000));
    write_file("bios/cgenie/cgenie1.fnt", std::vector<u8>(0x800));
    write_file("a.dsk", input);
    kept_run({.arguments = {"cgenie", "-flop", "./a.dsk"}, .frames = 1});
}
