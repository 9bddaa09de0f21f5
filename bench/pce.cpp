// The PC Engine with a busy processor, a full background and 64 sprites whose table is copied at each frame.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("pce/pce", 2'008'000, [] {
        return std::vector<std::string>{"pce", "-cart", guest_path("pce_busy")};
    })};
}
