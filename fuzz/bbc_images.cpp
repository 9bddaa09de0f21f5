// What the BBC Micro takes from image files: disc images and paged-ROM images.
#include "fuzz.h"

#include "brief_run.h"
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
    write_file("a.ssd", input);
    write_file("a.rom", input);
    brief_run({.arguments = {"bbcb", "-flop", "./a.ssd"}, .frames = 20});
    brief_run({.arguments = {"bbcb", "-cart", "./a.rom"}, .frames = 2});
}
