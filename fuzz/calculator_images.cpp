// What the calculators load: TI-85 and TI-86 snapshots and link files, each a variant that keeps its machine.
#include "fuzz.h"

#include "base/text.h"
#include "kept_run.h"
#include "support/scratch.h"

namespace {

struct Calculator {
    const char *system, *rom;
    int size;
    const char *option, *file;
};

constexpr Calculator calculators[] = {
    {"ti85", "ti85v30a.bin", 0x20000, "-snapshot", "./a.sav"},
    {"ti85", "ti85v30a.bin", 0x20000, "-serial", "./a.85p"},
    {"ti86", "ti86v12.bin", 0x40000, "-snapshot", "./a.sav"},
    {"ti86", "ti86v12.bin", 0x40000, "-serial", "./a.86p"},
};

[[maybe_unused]] const bool named = fuzz::name_variants({"ti85_snapshot", "ti85_link", "ti86_snapshot", "ti86_link"});

} // namespace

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
    const auto& [system, rom, size, option, file] = calculators[fuzz::variant];
    write_file(file, input);
    write_file(strprintf("bios/%s/%s", system, rom), std::vector<u8>(std::size_t(size), 0x76)); // halt
    kept_run({.arguments = {system, option, file}, .frames = 2});
}
