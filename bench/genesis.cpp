// The Mega Drive with both processors busy, two planes scrolled line by line, 80 sprites and ten voices.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    constexpr int PAINTING_FRAMES = 240;
    const auto command_line = [] { return std::vector<std::string>{"genesis", "-cart", guest_path("genesis_busy")}; };
    return {whole_program("genesis/genesis", 2'669'000, command_line, PAINTING_FRAMES)};
}
