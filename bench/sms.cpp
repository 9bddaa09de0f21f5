// The Master System and the Game Gear with a busy processor, a split screen, 64 sprites and four voices.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget) {
    return whole_program("sms/" + system, budget, [=] {
        return std::vector<std::string>{system, "-cart", guest_path("sms_busy")};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {busy("sms", 1'050'000), busy("smspal", 1'132'000), busy("gamegear", 750'000)};
}
