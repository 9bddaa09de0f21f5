// What the Microbee loads: its cartridges, copied into memory, and its disks, mounted, and run.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"
#include "support/tandy_firmware.h"

std::vector<std::vector<u8>> fuzz_seeds() { return {std::vector<u8>(16 * 1024, 0xC9), std::vector<u8>(204'800)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    install_rom_image("mbee", std::vector<u8>(64 * 1024));
    write_file("a.rom", input);
    write_file("a.dsk", input);
    kept_run({.arguments = {"mbee", "-cart", "./a.rom", "-flop", "./a.dsk"}, .frames = 1});
}
