// The Lynx II with a busy processor, 33 sprites drawn over and over, the maths unit and four sound channels.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget) {
    return whole_program("lynx/" + system, budget, [=] {
        write_file("busy.o", read_guest("lynx_busy"));
        return std::vector<std::string>{system, "-quickload", "./busy.o"};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy("lynx2", 1'235'000)}; }
