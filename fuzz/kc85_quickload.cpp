// What the KC 85 loads: its "kcc" quickloads, copied into its memory while a ROM of HALTs rests.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> program(128 + 16, 0xC9);
    program[17] = 0x00; // at 0x0400, 16 bytes
    program[18] = 0x04;
    program[19] = 128 + 16;
    program[20] = 0x00;
    std::vector<u8> wrapping = program;
    wrapping[17] = 0xF8; // at 0xFFF8, running on at 0x0000
    wrapping[18] = 0xFF;
    return {program, wrapping};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("a.kcc", input);
    write_file("bios/kc85_3/caos__e0.853", std::vector<u8>(8'192, 0x76));
    write_file("bios/kc85_3/basic_c0.854", std::vector<u8>(8'192));
    kept_run({.arguments = {"kc85_3", "-quik", "./a.kcc"}, .frames = 1});
}
