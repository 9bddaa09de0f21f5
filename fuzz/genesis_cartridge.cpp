// Mega Drive cartridges in their three layouts: the checksum, the loader, and the code that they hold.
#include "fuzz.h"

#include "base/text.h"
#include "kept_run.h"
#include "support/scratch.h"
#include "systems/genesis/cartridge.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    const auto marked = [](u32 size, u32 offset, std::string_view mark) {
        std::vector<u8> file = random_bytes(size, offset);
        copy_bytes(slice(file, offset), as_bytes(mark));
        return file;
    };
    return {marked(2_KiB, 0x100, "SEGA"), marked(17_KiB, 0x290, "OEARC   "), marked(16_KiB, 0x80, "EAM")};
}

void fuzz_one(std::span<const u8> input) {
    genesis::genesis_partialcrc(input);
    const ScratchFolder folder;
    write_file("game.bin", input);
    kept_run({.arguments = {"genesis", "-cart", "./game.bin"}, .frames = 1});
}
