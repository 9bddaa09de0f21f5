// Master System cartridges, whose code runs too, on a machine without a BIOS. The Game Gear, with one, is searched by
// gamegear_cartridge, so that each target keeps its machine from input to input.
#include "fuzz.h"

#include "base/spans.h"
#include "base/text.h"
#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(32_KiB, 1);
    copy_bytes(slice(cartridge, 0x7FF0), as_bytes("TMR SEGA"));
    return {cartridge, random_bytes(1600, 2)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.sms", input);
    kept_run({.arguments = {"sms", "-cart", "./game.sms"}, .frames = 1});
}
