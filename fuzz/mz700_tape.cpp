// The MZ-700's "m12" tapes, turned into sound.
#include "fuzz.h"

#include "media/cassette_image.h"
#include "systems/mz700/mz700.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> tape(130, 0x20);
    tape[0] = 0x01; // a program
    return {tape};
}

void fuzz_one(std::span<const u8> input) { (void)cassette_open(input, mz700::mz700_cas_format); }
