// The small British computers, each running our own firmware: the Ace plays a tone while its interrupt scans the keys,
// the Nascom scans its keyboard without pause.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

namespace {

Benchmark running(const std::string& system, const std::string& guest, double budget) {
    return whole_program("british/" + system, budget, [=] {
        install_rom_image(system, read_guest(guest));
        return std::vector<std::string>{system};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {running("jupiter", "jupiter_firmware", 1'500'000), running("nascom2", "nascom_firmware", 1'500'000)};
}
