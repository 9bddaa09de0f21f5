// The CBM-II's cartridges, whose pieces each reset copies into bank 15, and its program files, which land in bank 1
// or, on the P500, bank 0; with stand-in firmware.
#include "fuzz.h"

#include "kept_run.h"
#include "support/firmware.h"

namespace {

struct Kind {
    const char* system;
    const char* file;
    const char* option;
};

constexpr Kind kinds[] = {
    {"cbm610", "./game.crt", "-cart"},      {"cbm610", "./game.60", "-cart"},
    {"cbm500", "./game.crt", "-cart"},      {"cbm610", "./game.prg", "-quickload"},
    {"cbm500", "./game.p00", "-quickload"}, {"cbm710", "./game.prg", "-quickload"},
};

[[maybe_unused]] const bool named = fuzz::name_variants_after(kinds);

} // namespace

static std::vector<std::vector<u8>> marked_seeds() {
    std::vector<u8> crt(1 + 64, 0);
    crt.insert(crt.end(), {'C', 'H', 'I', 'P', 0, 0, 0, 0x12, 0, 0, 0, 0, 0xFF, 0x60, 0x00, 0x20});
    crt.resize(crt.size() + 0x20, 0xEA);
    std::vector<u8> crt500 = crt;
    crt500[0] = 2;
    return {
        crt, {1, 0xEA, 0xEA}, crt500, {3, 0x03, 0x00, 0x60}, {4, 'C', '6', '4', 'F', 'i', 'l', 'e'}, {5, 0x00, 0xFF}};
}

/// Each seed begins with the number of the variant that it was made for, which is left out: every variant tries all.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<std::vector<u8>> seeds = marked_seeds();
    for (std::vector<u8>& seed : seeds) seed.erase(seed.begin());
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    const Kind& kind = kinds[fuzz::variant];
    const ScratchFolder folder;
    install_firmware(kind.system, {}); // the loaders and the copies are what is under test
    write_file(kind.file, input);
    kept_run({.arguments = {kind.system, kind.option, kind.file}, .frames = 1});
}
