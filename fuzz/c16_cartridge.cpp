// The C16 family's cartridges, which each reset copies into the ROM slots, with stand-in firmware.
#include "fuzz.h"

#include "kept_run.h"
#include "support/firmware.h"

namespace {

/// What an input's first byte says it is.
constexpr const char* names[] = {"./game.bin", "./game.rom"};

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> sixteen(1 + 0x4000, 0xEA);
    sixteen[0] = 1;
    std::vector<u8> marked = {0, 0, 0, 0, 0, 0, 0, 0, 'C', 'B', 'M', 0xEA};
    return {{0, 0xEA}, sixteen, marked};
}

void fuzz_one(std::span<const u8> input) {
    if (input.empty()) return;
    const char* name = names[input[0] % std::size(names)];
    const ScratchFolder folder;
    install_firmware("c16", {}); // the loader and the copy at reset are what is under test
    write_file(name, input.subspan(1));
    kept_run({.arguments = {"c16", "-cart", name, "-cart", name}, .frames = 1});
}
