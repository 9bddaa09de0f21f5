// The Atari consoles and computers with busy programs: the 2600 rewriting the TIA's picture registers all through every
// line.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("atari/a2600", 1'500'000, [] {
        return std::vector<std::string>{"a2600", "-cart", guest_path("a2600_busy")};
    })};
}
