// The Spectrum with a busy processor, a full screen, a striped border and the beeper.
#include "whole_program.h"

#include "support/firmware.h"
#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system) {
    return whole_program("spectrum/" + system, 603'000, [=] {
        install_firmware(system, read_guest("spectrum_busy"));
        return std::vector<std::string>{system};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy("spectrum"), busy("spec128")}; }
