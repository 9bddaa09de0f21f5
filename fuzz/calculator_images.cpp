// What the calculators load: TI-85 and TI-86 snapshots.
#include "fuzz.h"

#include "base/text.h"
#include "brief_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> ti85(32'976), ti86(131'284);
    ti85[88 + 1] = 0x90; // PC 0x9000
    ti86[131'220 + 4] = 1;
    return {ti85, ti86};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("a.sav", input);
    for (const auto& [system, rom, size] :
         {std::tuple{"ti85", "ti85v30a.bin", 0x20000}, {"ti86", "ti86v12.bin", 0x40000}}) {
        write_file(strprintf("bios/%s/%s", system, rom), std::vector<u8>(size, 0x76)); // halt
        brief_run({.arguments = {system, "-snapshot", "./a.sav"}, .frames = 2});
    }
}
