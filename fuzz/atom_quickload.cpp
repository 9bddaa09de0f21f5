// What the Atom loads: its quickload files and its disc images.
#include "fuzz.h"

#include "brief_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    // A name, 0x2900 as load and start address, four bytes of data.
    return {{'N', 'A', 'M', 'E',  0,    0,    0,    0,    0,    0,    0,    0,    0,
             0,   0,   0,   0x29, 0x00, 0x29, 0x00, 0x00, 0x04, 0xA9, 0x5A, 0x4C, 0x00}};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("a.atm", input);
    for (const char* rom : {"akernel.rom", "dosrom.rom", "afloat.rom", "abasic.rom"})
        write_file(std::string("bios/atom/") + rom, std::vector<u8>(4096));
    brief_run({.arguments = {"atom", "-quickload", "./a.atm"}, .frames = 2});
    write_file("a.ssd", input);
    brief_run({.arguments = {"atom", "-flop", "./a.ssd"}, .frames = 2});
}
