// What the Concept loads: its disks, mounted while the machine runs.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() { return {std::vector<u8>(77 * 26 * 128, 0xE5)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    for (const char* rom : {"bootl08h", "bootl08l", "macsbugh", "macsbugl"})
        write_file(std::string("bios/concept/") + rom, std::vector<u8>(0x1000));
    write_file("a.dsk", input);
    kept_run({.arguments = {"concept", "-flop", "./a.dsk"}, .frames = 1});
}
