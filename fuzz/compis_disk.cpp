// What the Compis loads: its disks, known by their size.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() { return {std::vector<u8>(368640, 0xE5)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("bios/compis/compis.rom", std::vector<u8>(0x10000, 0xF4));
    write_file("a.dsk", input);
    kept_run({.arguments = {"compis", "-floppydisk", "./a.dsk"}, .frames = 1});
}
