// The Vectrex drawing a square a frame by timed ramps, and counting out the rest of the frame, with the fading beam.
#include "whole_program.h"

#include "support/vectrex_programs.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("vectrex/vectrex", 590'000, [] {
        write_file("bios/vectrex/system.img", vectrex_programs::square_system_rom(3000));
        return std::vector<std::string>{"vectrex"};
    })};
}
