// The Supervision with a busy processor, a scrolling picture, the timer's interrupts and two voices.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("svision/svision", 487'000, [] {
        return std::vector<std::string>{"svision", "-cart", guest_path("svision_busy")};
    })};
}
