// The NES with a busy processor, a full background, 64 sprites and four sound channels.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget) {
    return whole_program("nes/" + system, budget, [=] {
        return std::vector<std::string>{system, "-cart", guest_path("nes_busy")};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy("nes", 526'000), busy("nespal", 604'000)}; }
