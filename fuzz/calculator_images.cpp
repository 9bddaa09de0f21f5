// What the calculators load: TI-85 and TI-86 snapshots and link files.
#include "fuzz.h"

#include "base/text.h"
#include "brief_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> ti85(32'976), ti86(131'284);
    ti85[88 + 1] = 0x90; // PC 0x9000
    ti86[131'220 + 4] = 1;
    // A link file of one variable "A" of two bytes, and a backup of three empty parts.
    std::vector<u8> variable = {'*', '*', 'T', 'I', '8', '5', '*', '*', 0x1A, 0x0C, 0x00};
    variable.resize(53);
    std::vector<u8> backup = variable;
    variable.insert(variable.end(), {11, 0, 5, 0, 2, 0, 0, 1, 'A', 2, 0, 7, 8, 0x57, 0});
    backup.insert(backup.end(), {17, 0, 9, 0, 0, 0, 0x1D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x26, 0});
    return {ti85, ti86, variable, backup};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("a.sav", input);
    write_file("a.85p", input);
    write_file("a.86p", input);
    for (const auto& [system, rom, size, link] :
         {std::tuple{"ti85", "ti85v30a.bin", 0x20000, "./a.85p"}, {"ti86", "ti86v12.bin", 0x40000, "./a.86p"}}) {
        write_file(strprintf("bios/%s/%s", system, rom), std::vector<u8>(size, 0x76)); // halt
        brief_run({.arguments = {system, "-snapshot", "./a.sav"}, .frames = 2});
        brief_run({.arguments = {system, "-serial", link}, .frames = 2});
    }
}
