// What the PC-8801 loads: its D88 disks, mounted while the machine runs.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> disk(0x2B0);
    // Each sector is a 16-byte header and 256 bytes of data; the header's last two bytes give that
    // size, low byte first (0, 1 is 0x100).
    for (const u8 sector : {1, 2}) {
        const std::vector<u8> header = {0, 0, sector, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        disk.insert(disk.end(), header.begin(), header.end());
        disk.insert(disk.end(), 256, 0xE5);
    }
    // The whole size can go in only once the sectors are appended: 0x2B0 + 2 * (16 + 256) is
    // 0x4D0, stored as D0 04.
    disk[0x1C] = u8(disk.size());
    disk[0x1D] = u8(disk.size() >> 8);
    // The first track's offset, 0x2B0, is where the sectors were appended.
    disk[0x20] = 0xB0;
    disk[0x21] = 0x02;
    return {disk};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    for (const char* rom : {"n80.rom", "n88.rom"})
        write_file(std::string("bios/pc88srl/") + rom, std::vector<u8>(0x8000));
    for (const char* rom : {"n88_0.rom", "n88_1.rom", "n88_2.rom", "n88_3.rom"})
        write_file(std::string("bios/pc88srl/") + rom, std::vector<u8>(0x2000));
    write_file("bios/pc88srl/disk.rom", std::vector<u8>(0x800));
    for (const char* rom : {"kanji1.rom", "kanji2.rom"})
        write_file(std::string("bios/pc88srl/") + rom, std::vector<u8>(0x20000));
    write_file("a.d88", input);
    kept_run({.arguments = {"pc88srl", "-flop", "./a.d88"}, .frames = 1});
}
