// The C128's cartridges, whose lines its reset reads for the C64 mode, and program files on the C128 and the C65;
// with stand-in firmware.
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
    {"c128", "./game.crt", "-cart"},         {"c128", "./game.80", "-cart"},      {"c128", "./game.prg", "-quickload"},
    {"c128ger", "./game.p00", "-quickload"}, {"c65", "./game.prg", "-quickload"}, {"c65", "./game.p00", "-quickload"},
};

[[maybe_unused]] const bool named = fuzz::name_variants_after(kinds);

} // namespace

static std::vector<std::vector<u8>> marked_seeds() {
    std::vector<u8> crt(1 + 64, 0);
    crt[1 + 24] = 0; // EXROM low, GAME high
    crt[1 + 25] = 1;
    crt.insert(crt.end(), {'C', 'H', 'I', 'P', 0, 0, 0, 0x20, 0, 0, 0, 0, 0x80, 0x00, 0x20, 0x00});
    crt.resize(crt.size() + 0x2000, 0xEA);
    return {crt,
            {1, 0xEA, 0xEA},
            {2, 0x01, 0x1C, 0x60},
            {3, 'C', '6', '4', 'F', 'i', 'l', 'e'},
            {4, 0x01, 0x20},
            {5, 0x00, 0xFF}};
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
    install_firmware(kind.system, {}); // the loaders and the resets that read them are what is under test
    write_file(kind.file, input);
    kept_run({.arguments = {kind.system, kind.option, kind.file}, .frames = 1});
}
