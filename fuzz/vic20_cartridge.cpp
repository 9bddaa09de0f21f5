// The VIC-20's cartridges, under each name that chooses their address, loaded into a machine with stand-in firmware.
#include "fuzz.h"

#include "kept_run.h"
#include "support/firmware.h"

namespace {

/// What an input's first byte says it is.
constexpr const char* names[] = {"./game.a0", "./game.20", "./game.40", "./game.60", "./game.rom", "./game.bin"};

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> marked = {4, 0x09, 0xA0, 0x09, 0xA0, 0x41, 0x30, 0x20, 0xC3, 0xC2, 0xCD, 0x4C, 0x09, 0xA0};
    std::vector<u8> sixteen(1 + 0x4000, 0xEA);
    sixteen[0] = 5;
    return {{0, 0xEA, 0xEA}, {1, 0x60}, marked, sixteen};
}

void fuzz_one(std::span<const u8> input) {
    if (input.empty()) return;
    const char* name = names[input[0] % std::size(names)];
    const ScratchFolder folder;
    install_firmware("vic20", {}); // the loader is what is under test
    write_file(name, input.subspan(1));
    kept_run({.arguments = {"vic20", "-cart", name}, .frames = 1});
}
