// Commodore programs and cartridges, loaded into a C64 whose firmware is a stand-in.
#include "fuzz.h"

#include "media/formats/d64.h"

#include "kept_run.h"
#include "support/firmware.h"

namespace {

struct Kind {
    const char* file;
    const char* option;
};

constexpr Kind kinds[] = {
    {"./game.prg", "-quickload"}, {"./game.p00", "-quickload"}, {"./game.crt", "-cart"},
    {"./game.80", "-cart"},       {"./game.lo", "-cart"},       {"./game.d64", nullptr},
    {"./tape.prg", "-cassette"},  {"./tape.wav", "-cassette"},
};

[[maybe_unused]] const bool named = fuzz::name_variants([] {
    std::vector<std::string> names;
    for (const Kind& kind : kinds) names.emplace_back(kind.file + 2);
    for (std::string& name : names) std::ranges::replace(name, '.', '_');
    return names;
}());

} // namespace

static std::vector<std::vector<u8>> marked_seeds() {
    std::vector<u8> crt(64 + 16 + 16, 0);
    crt[24] = 0;
    crt[25] = 1;
    crt[64 + 12] = 0x80;
    crt[64 + 15] = 16;
    crt.insert(crt.begin(), 2);
    // A disk of 19 tracks: the map at track 18 and a directory sector with one file, whose one sector follows.
    std::vector<u8> disk(1 + 19 * 21 * 256, 0);
    const std::size_t map = 1 + 17 * 21 * 256;
    disk[0] = 5;
    disk[map] = 18, disk[map + 1] = 1;
    disk[map + 256 + 1] = 0xFF;
    disk[map + 256 + 2] = 0x82, disk[map + 256 + 3] = 18, disk[map + 256 + 4] = 2, disk[map + 256 + 5] = 'A';
    disk[map + 512 + 1] = 10;
    // A WAV tape of four 8-bit samples at 44100 Hz.
    std::vector<u8> wav = {7,  'R', 'I', 'F', 'F', 40,  0,   0, 0,    'W',  'A', 'V',  'E',  'f',  'm', 't', ' ',
                           16, 0,   0,   0,   1,   0,   1,   0, 0x44, 0xAC, 0,   0,    0x44, 0xAC, 0,   0,   1,
                           0,  8,   0,   'd', 'a', 't', 'a', 4, 0,    0,    0,   0x10, 0xF0, 0x10, 0xF0};
    return {
        {0, 0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1', 0, 0, 0},
        {1, 'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'X', 0, 0, 0,    0,    0, 0,
         0, 0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0x01, 0x08, 0},
        crt,
        {3, 0x09, 0x80, 0x09, 0x80, 0xC3, 0xC2, 0xCD, 0x38, 0x30, 0x4C, 0x09, 0x80},
        {4, 0xEA, 0xEA},
        disk,
        {6, 0x01, 0x08, 0x00},
        wav,
    };
}

/// Each seed begins with the number of the variant that it was made for, which is left out: every variant tries all.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<std::vector<u8>> seeds = marked_seeds();
    for (std::vector<u8>& seed : seeds) seed.erase(seed.begin());
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    const Kind& kind = kinds[fuzz::variant];
    if (!kind.option) { // a disk, as the drives' disk operating system reads it
        d64_directory(input);
        d64_load_file(input, "*");
        d64_load_file(input, "A*");
        return;
    }
    const ScratchFolder folder;
    install_firmware("c64", {}); // the loaders are what is under test
    write_file(kind.file, input);
    kept_run({.arguments = {"c64", kind.option, kind.file}, .frames = 2});
}
