// Master System cartridges, whose code runs too, on a machine without a BIOS; and the same on the Game Gear, after a
// BIOS that runs into them.
#include "fuzz.h"

#include "base/spans.h"
#include "base/text.h"
#include "kept_run.h"
#include "support/scratch.h"

namespace {

/// The systems, in the order of the variants' names.
constexpr const char* SYSTEMS[] = {"sms", "gamg"};

[[maybe_unused]] const bool named = fuzz::name_variants({SYSTEMS[0], SYSTEMS[1]});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(32_KiB, 1);
    copy_bytes(slice(cartridge, 0x7FF0), as_bytes("TMR SEGA"));
    return {cartridge, random_bytes(1600, 2)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.sms", input);
    if (fuzz::variant == 1)
        write_file("bios/gamg/majbios.rom", std::vector<u8>(1_KiB)); // it does nothing, and so runs into the cartridge
    kept_run({.arguments = {SYSTEMS[fuzz::variant], "-cart", "./game.sms"}, .frames = 1});
}
