// The C65 showing two bitplanes, both SIDs playing, with the processor at its fast clock in a loop.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("c65", 1'307'000, [] {
        write_file("bios/c65/911001.bin", read_guest("c65_firmware"));
        return std::vector<std::string>{"c65"};
    })};
}
