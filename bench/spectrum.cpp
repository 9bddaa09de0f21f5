// The Spectrum with a busy processor, a full screen, a striped border and the beeper.
#include "whole_program.h"

#include "support/firmware.h"
#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget) {
    return whole_program("spectrum/" + system, budget, [=] {
        install_firmware(system, read_guest("spectrum_busy"));
        return std::vector<std::string>{system};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy("spectrum", 603'000), busy("spec128", 603'000)}; }
