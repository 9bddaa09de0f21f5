// What the Atom loads: its quickload files and its disc images.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

namespace {

[[maybe_unused]] const bool named = fuzz::name_variants({"quickload", "disc"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // A name, 0x2900 as load and start address, four bytes of data.
    return {{'N', 'A', 'M', 'E',  0,    0,    0,    0,    0,    0,    0,    0,    0,
             0,   0,   0,   0x29, 0x00, 0x29, 0x00, 0x00, 0x04, 0xA9, 0x5A, 0x4C, 0x00}};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    for (const char* rom : {"akernel.rom", "dosrom.rom", "afloat.rom", "abasic.rom"})
        write_file(std::string("bios/atom/") + rom, std::vector<u8>(4096));
    const char* file = fuzz::variant == 0 ? "./a.atm" : "./a.ssd";
    write_file(file, input);
    kept_run({.arguments = {"atom", fuzz::variant == 0 ? "-quickload" : "-flop", file}, .frames = 1});
}
