// The Compis with its timer interrupting 2000 times a second, each time writing to the uPD7220, whose picture is
// therefore drawn every frame.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("compis", 1'025'000, [] {
        write_file("bios/compis/compis.rom", read_guest("compis_firmware"));
        return std::vector<std::string>{"compis"};
    })};
}
