// What the BBC Micro takes from its disc images. Paged-ROM images are searched by bbc_rom, so that each target keeps
// its machine from input to input.
#include "fuzz.h"

#include "kept_run.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    // The first two sectors of a disc: the catalogue's names, then its count of files and sectors.
    std::vector<u8> disc(512, 0x20);
    disc[0x105] = 0;
    disc[0x106] = 0x03;
    disc[0x107] = 0x20;
    return {disc, std::vector<u8>(8192, 0x60)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("bios/bbcb/os12.rom", read_guest("bbc_os"));
    // The machine does not start without BASIC and the disc filing system, which only have to be there.
    for (const char* rom : {"basic2.rom", "dfs144.rom"})
        write_file(std::string("bios/bbcb/") + rom, std::vector<u8>(16_KiB, 0xD1));
    write_file("a.ssd", input);
    kept_run({.arguments = {"bbcb", "-flop", "./a.ssd"}, .frames = 20});
}
