// The Imagination Machine's "apt" tapes, turned into sound, and its disks, each mounted on a running machine.
#include "fuzz.h"

#include "kept_run.h"
#include "media/cassette_image.h"
#include "support/scratch.h"
#include "systems/apf/apf.h"

namespace {

/// Each with seeds of its own, so that the tapes are not made of inputs as long as a disk.
[[maybe_unused]] const bool named = fuzz::name_variants({"tape", "disk"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    if (fuzz::variant == 0) return {{0x80, 0x55, 0xFF, 0x00}};
    return {std::vector<u8>(80 * 1024, 0xE5)};
}

void fuzz_one(std::span<const u8> input) {
    if (fuzz::variant == 0) (void)cassette_open(input, apf::apf_apt_format);
    const ScratchFolder folder;
    write_file("bios/apfimag/apf_4000.rom", std::vector<u8>(2 * 1024));
    write_file("bios/apfimag/basic_68.rom", std::vector<u8>(4 * 1024));
    write_file("bios/apfimag/basic_80.rom", std::vector<u8>(8 * 1024));
    const char* file = fuzz::variant == 0 ? "./image.apt" : "./image.apd";
    write_file(file, input);
    kept_run({.arguments = {"apfimag", fuzz::variant == 0 ? "-cass" : "-flop", file}, .frames = 1});
}
