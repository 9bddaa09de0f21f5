// Game Boy cartridges as they come, whose code runs too. With a header made to fit, they are searched on the Game Boy
// Color by gbcolor_cartridge and on the Super Game Boy by supergb_cartridge, so that each target keeps its machine
// from input to input.
#include "fuzz.h"

#include "kept_run.h"
#include "support/gameboy_cartridge.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(32_KiB, 1);
    seal_gameboy_cartridge(cartridge, 0x03, 3);
    return {cartridge};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.gb", input);
    kept_run({.arguments = {"gameboy", "-cart", "./game.gb"}, .frames = 1});
}
