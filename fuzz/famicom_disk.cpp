// Famicom disks; the bytes from the sixteenth on also serve as writes to the machine's registers. Cartridges are
// searched by nes.
#include "fuzz.h"

#include "base/text.h"
#include "kept_run.h"
#include "nes_writes.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> disk = random_bytes(64_KiB, 2);
    copy_bytes(disk, as_bytes("FDS"));
    return {disk};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.img", input);
    kept_run({.arguments = {"famicom", "-flop", "./game.img"}, .frames = 2, .on_frame = fuzz::nes_writes(input)});
}
