// Game Boy cartridges, whose code runs too: as they come on the Game Boy, and with a header made to fit the bytes that
// come on the Game Boy Color and the Super Game Boy.
#include "fuzz.h"

#include "kept_run.h"
#include "support/gameboy_cartridge.h"
#include "support/scratch.h"

namespace {

/// The systems, in the order of the variants' names; the first takes the bytes as they come.
constexpr const char* SYSTEMS[] = {"gameboy", "gbcolor", "supergb"};

[[maybe_unused]] const bool named = fuzz::name_variants({SYSTEMS[0], SYSTEMS[1], SYSTEMS[2]});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(32_KiB, 1);
    seal_gameboy_cartridge(cartridge, 0x03, 3);
    return {cartridge};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    if (fuzz::variant == 0) {
        write_file("game.gb", input);
    } else {
        std::vector<u8> fitted(input.begin(), input.end());
        fitted.resize(64_KiB);
        seal_gameboy_cartridge(fitted, fitted[0x147], fitted[0x149]);
        write_file("game.gb", fitted);
    }
    kept_run({.arguments = {SYSTEMS[fuzz::variant], "-cart", "./game.gb"}, .frames = 1});
}
