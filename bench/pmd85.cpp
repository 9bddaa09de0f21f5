// The PMD-85 redrawing its whole screen every frame while its firmware scans a keyboard row.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("pmd85", 542'000, [] {
        write_file("bios/pmd85/pmd85-1.bin", read_guest("pmd85_firmware"));
        return std::vector<std::string>{"pmd85"};
    })};
}
