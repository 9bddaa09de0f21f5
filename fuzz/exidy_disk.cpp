// What the Sorcerer loads: its disks, mounted while the machine runs.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

// Runs the machine for one frame with the input as its floppy image, over ROM files of zeros; the
// seed is 80 * 2 * 9 * 512 = 737,280 bytes of 0xE5.
std::vector<std::vector<u8>> fuzz_seeds() { return {std::vector<u8>(80 * 2 * 9 * 512, 0xE5)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    for (const char* rom : {"exmo1-1.dat", "exmo1-2.dat"})
        write_file(std::string("bios/exidy/") + rom, std::vector<u8>(0x800));
    write_file("bios/exidy/exchr-1.dat", std::vector<u8>(0x400));
    write_file("bios/exidy/exprom.dat", std::vector<u8>(0x20));
    write_file("a.dsk", input);
    kept_run({.arguments = {"exidy", "-flop", "./a.dsk"}, .frames = 1});
}
