// The Imagination Machine's "apt" tapes, turned into sound, and its disks, each mounted on a running machine.
#include "fuzz.h"

#include "kept_run.h"
#include "media/cassette_image.h"
#include "support/scratch.h"
#include "systems/apf/apf.h"

std::vector<std::vector<u8>> fuzz_seeds() { return {{0x80, 0x55, 0xFF, 0x00}, std::vector<u8>(80 * 1024, 0xE5)}; }

void fuzz_one(std::span<const u8> input) {
    (void)cassette_open(input, apf::apf_apt_format);
    const ScratchFolder folder;
    write_file("bios/apfimag/apf_4000.rom", std::vector<u8>(2 * 1024));
    write_file("bios/apfimag/basic_68.rom", std::vector<u8>(4 * 1024));
    write_file("bios/apfimag/basic_80.rom", std::vector<u8>(8 * 1024));
    write_file("image.apd", input);
    write_file("image.apt", input);
    kept_run({.arguments = {"apfimag", "-flop", "./image.apd", "-cass", "./image.apt"}, .frames = 1});
}
