// The Comquest with its processor counting in RAM.
#include "whole_program.h"

#include "support/comquest_programs.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("comquest/comquest", 677'000, [] {
        write_file("bios/comquest/comquest.bin", comquest_programs::rom());
        return std::vector<std::string>{"comquest"};
    })};
}
