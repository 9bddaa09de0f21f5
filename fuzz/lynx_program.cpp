// Lynx programs for RAM, as they come and with a header made to fit, so that their code runs too. Cartridges are
// searched by lynx_cartridge, so that each target keeps its machine from input to input.
#include "fuzz.h"

#include "base/bits.h"
#include "kept_run.h"
#include "support/scratch.h"

namespace {

void play(const char* name, std::span<const u8> file) {
    write_file(name, file);
    // A whole frame: the timer of the vertical blank, which a program sets going, runs out only near its end.
    kept_run({.arguments = {"lynx2", "-quickload", std::string("./") + name}, .frames = 1});
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> program = {0x80, 0x08, 0x02, 0x00, 0x00, 0x1A, 'B', 'S', '9', '3'};
    const std::vector<u8> code = random_bytes(16, 2);
    program.insert(program.end(), code.begin(), code.end());
    return {program};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    play("program.o", input);

    // The same bytes behind a header that the loaders take, at a place that the input chooses.
    std::vector<u8> program = {0x80, 0x08, u8(input.empty() ? 2 : input[0] & 0x7F), 0x00, 0, 0, 'B', 'S', '9', '3'};
    program.insert(program.end(), input.begin(), input.begin() + std::min<std::size_t>(input.size(), 16_KiB));
    play("fitted.o", program);
}
