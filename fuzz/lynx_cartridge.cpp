// Lynx cartridges, whose code runs too. Programs for RAM are searched by lynx_program.
#include "fuzz.h"

#include "base/bits.h"
#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(64 + 2_KiB, 1);
    std::copy_n("LYNX", 4, cartridge.begin());
    store_le<u16>(&cartridge[4], 0x400);
    return {cartridge};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.lnx", input);
    kept_run({.arguments = {"lynx2", "-cart", "./game.lnx"}, .frames = 1}, {.seconds = 0.002});
}
