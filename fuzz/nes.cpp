// NES cartridges, as they come and with a header made to fit; the bytes after the header also serve as writes to the
// mapper that it names. Famicom disks are searched by famicom_disk, so that each target keeps its machine from input
// to input.
#include "fuzz.h"

#include "kept_run.h"
#include "nes_writes.h"
#include "support/scratch.h"

namespace {

void play(std::span<const u8> image, std::span<const u8> writes) {
    write_file("game.img", image);
    kept_run({.arguments = {"famicom", "-cart", "./game.img"}, .frames = 2, .on_frame = fuzz::nes_writes(writes)});
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(25_KiB, 1);
    write_nes_header(cartridge, {.mapper = 1, .flags = 0x06, .chr_chunks = 1});
    return {cartridge};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    play(input, input);

    std::vector<u8> fitted(input.begin(), input.end());
    fitted.resize(80_KiB);
    write_nes_header(fitted, {fitted[7], u8(fitted[6] & 0x0F), u8(1 + fitted[4] % 3), u8(fitted[5] % 4)});
    play(fitted, input);
}
