// The Game Boys with a busy processor, a full background, a window, 40 sprites and four sound channels.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget) {
    return whole_program("gameboy/" + system, budget, [=] {
        return std::vector<std::string>{system, "-cart", guest_path("gameboy_busy")};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {busy("gameboy", 505'000), busy("supergb", 569'500), busy("gbcolor", 512'500)};
}
