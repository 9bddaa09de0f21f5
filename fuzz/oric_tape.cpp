// What the Oric loads from its tapes, which it turns into sound. Its disks are searched by oric_disk, so that each
// target keeps its machine from input to input.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    return {{0x16, 0x16, 0x16, 0x24, 0x00, 0xFF, 0x80, 0xC7, 0x05, 0x01, 0x05, 0x00, 0x00, 'A', 0x00, 0x12, 0x34}};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("bios/orica/basic11b.rom", std::vector<u8>(16 * 1024));
    write_file("a.tap", input);
    kept_run({.arguments = {"orica", "-cassette", "./a.tap"}, .frames = 1});
}
