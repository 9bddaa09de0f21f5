// 2600 cartridges, whose code runs too.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

// Writes each input to a scratch folder and runs it as a cartridge for one frame, starting from
// random images.
std::vector<std::vector<u8>> fuzz_seeds() { return {random_bytes(4_KiB, 1), random_bytes(2_KiB, 2)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.bin", input);
    kept_run({.arguments = {"a2600", "-cart", "./game.bin"}, .frames = 1});
}
