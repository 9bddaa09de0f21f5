// What the Oric loads: its tapes, turned into sound, and its disks, MFM images or plain sector dumps.
#include "fuzz.h"

#include "brief_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> mfm(256 + 6400, 0x4E);
    const u8 header[] = {'M', 'F', 'M', '_', 'D', 'I', 'S', 'K', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::ranges::copy(header, mfm.begin());
    const u8 sector[] = {0xFE, 0, 0, 1, 1, 0x12, 0x34, 0x4E, 0xFB, 0xE5};
    std::ranges::copy(sector, mfm.begin() + 300);
    return {{0x16, 0x16, 0x16, 0x24, 0x00, 0xFF, 0x80, 0xC7, 0x05, 0x01, 0x05, 0x00, 0x00, 'A', 0x00, 0x12, 0x34}, mfm};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("bios/orica/basic11b.rom", std::vector<u8>(16 * 1024));
    write_file("a.tap", input);
    write_file("a.dsk", input);
    brief_run({.arguments = {"orica", "-cassette", "./a.tap"}, .frames = 2});
    brief_run({.arguments = {"orica", "-flop", "./a.dsk"}, .frames = 2});
}
