// Game Boy cartridges on the Super Game Boy, with a header made to fit the bytes that come, so that their code runs
// too. Cartridges as they come are searched by gameboy_cartridge.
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
    std::vector<u8> fitted(input.begin(), input.end());
    fitted.resize(64_KiB);
    seal_gameboy_cartridge(fitted, fitted[0x147], fitted[0x149]);
    write_file("game.gb", fitted);
    kept_run({.arguments = {"supergb", "-cart", "./game.gb"}, .frames = 1});
}
