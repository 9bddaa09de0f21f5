// The Amiga drawing two bitplanes and a sprite through its copper list every frame, with the CIA's timer
// interrupting a hundred times a second, while the processor counts in a loop.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("amiga/amiga", 2'653'000, [] {
        write_file("bios/amiga/kick13.rom", read_guest("amiga_firmware"));
        return std::vector<std::string>{"amiga"};
    })};
}
