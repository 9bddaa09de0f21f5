// The C64 with a busy processor, a full text screen, eight sprites and three voices through the filter.
#include "whole_program.h"

#include "support/c64_firmware.h"
#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("c64/c64", 1'500'000, [] {
        install_free_c64_firmware("c64");
        write_file("busy.80", read_guest("c64_busy"));
        return std::vector<std::string>{"c64", "-cart", "./busy.80"};
    })};
}
