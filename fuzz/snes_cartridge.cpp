// Super NES cartridges, whose code runs too.
#include "fuzz.h"

#include "kept_run.h"
#include "support/snes_boot_program.h"

std::vector<std::vector<u8>> fuzz_seeds() { return {random_bytes(64_KiB + 512, 1)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_snes_boot_program();
    write_file("game.sfc", input);
    kept_run({.arguments = {"snes", "-cart", "./game.sfc"}, .frames = 1});
}
