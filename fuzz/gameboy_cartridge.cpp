// Game Boy cartridges, as they come and with a header made to fit, so that their code runs too.
#include "fuzz.h"

#include "brief_run.h"
#include "support/gameboy_cartridge.h"
#include "support/scratch.h"

namespace {

void play(const char* system, std::span<const u8> cartridge) {
    write_file("game.gb", cartridge);
    brief_run({.arguments = {system, "-cart", "./game.gb"}, .frames = 2});
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(32_KiB, 1);
    seal_gameboy_cartridge(cartridge, 0x03, 3);
    return {cartridge};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    play("gameboy", input);

    std::vector<u8> fitted(input.begin(), input.end());
    fitted.resize(64_KiB);
    seal_gameboy_cartridge(fitted, fitted[0x147], fitted[0x149]);
    play(input.size() % 2 ? "supergb" : "gbcolor", fitted);
}
