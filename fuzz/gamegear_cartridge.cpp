// Game Gear cartridges, whose code runs too, after a BIOS that runs into them. The Master System is searched by
// sms_cartridge.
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
    write_file("bios/gamg/majbios.rom", std::vector<u8>(1_KiB)); // it does nothing, and so runs into the cartridge
    kept_run({.arguments = {"gamg", "-cart", "./game.sms"}, .frames = 1});
}
