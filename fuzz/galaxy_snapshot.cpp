// What the Galaksija loads: its snapshots.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

// Starts the machine for one frame with the input as its snapshot, over ROM files of zeros.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> snapshot(8'268);
    // Low byte first: byte 24 stays 0 and byte 25 is 0x20, so 0x20 * 256 + 0.
    snapshot[24 + 1] = 0x20; // PC 0x2000
    return {snapshot};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("a.gal", input);
    for (const char* rom : {"galrom1.bin", "galrom2.bin"})
        write_file(std::string("bios/galaxy/") + rom, std::vector<u8>(4096));
    write_file("bios/galaxy/galchr.bin", std::vector<u8>(2048));
    kept_run({.arguments = {"galaxy", "-snapshot", "./a.gal"}, .frames = 1});
}
