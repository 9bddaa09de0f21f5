// The Atmos with our ROM in high resolution, playing a tone on the AY, taking the timer's interrupts and scanning a
// keyboard row without pause.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program(
        "oric/orica", 229'000,
        [] {
            write_file("bios/orica/basic11b.rom", read_guest("oric_rom"));
            return std::vector<std::string>{"orica"};
        },
        130)};
}
