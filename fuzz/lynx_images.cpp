// Lynx cartridges and programs for RAM, as they come and with a header made to fit, so that their code runs too.
#include "fuzz.h"

#include "base/bits.h"
#include "brief_run.h"
#include "support/scratch.h"

namespace {

void play(const char* device, const char* name, std::span<const u8> file) {
    write_file(name, file);
    brief_run({.arguments = {"lynx2", device, std::string("./") + name}, .frames = 2});
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(64 + 2_KiB, 1);
    std::copy_n("LYNX", 4, cartridge.begin());
    store_le<u16>(&cartridge[4], 0x400);
    std::vector<u8> program = {0x80, 0x08, 0x02, 0x00, 0x00, 0x1A, 'B', 'S', '9', '3'};
    const std::vector<u8> code = random_bytes(16, 2);
    program.insert(program.end(), code.begin(), code.end());
    return {cartridge, program};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    play("-cart", "game.lnx", input);
    play("-quickload", "program.o", input);

    // The same bytes behind a header that the loaders take, at a place that the input chooses.
    std::vector<u8> program = {0x80, 0x08, u8(input.empty() ? 2 : input[0] & 0x7F), 0x00, 0, 0, 'B', 'S', '9', '3'};
    program.insert(program.end(), input.begin(), input.begin() + std::min<std::size_t>(input.size(), 16_KiB));
    play("-quickload", "fitted.o", program);
}
