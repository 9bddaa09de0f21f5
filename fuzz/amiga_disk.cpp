// What the Amiga loads: an "adf" disk, whose track the firmware reads by disk DMA and writes a sector of, which goes
// back into the file at the end.
#include "fuzz.h"

#include "kept_run.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> disk(901'120);
    for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = u8(i * 3 / 512);
    return {disk};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    std::vector<u8> rom = read_guest("amiga_firmware");
    rom.resize(0x80000);
    // The firmware's job: from frame 1, read cylinder 0's lower head and write its sector 0.
    const std::vector<u8> job = {4 | 8, 0, 1, 0, 11968 / 2 >> 8, 11968 / 2 & 0xFF, 1};
    std::ranges::copy(job, rom.begin() + 0x7F000);
    write_file("bios/amiga/kick13.rom", rom);
    write_file("a.adf", input);
    kept_run({.arguments = {"amiga", "-flop", "./a.adf"}, .frames = 36});
}
