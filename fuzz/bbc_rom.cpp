// What the BBC Micro takes from paged-ROM images, whose code its operating system then calls. Disc images are
// searched by bbc_disc.
#include "fuzz.h"

#include "kept_run.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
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
    write_file("a.rom", input);
    kept_run({.arguments = {"bbcb", "-cart", "./a.rom"}, .frames = 1});
}
