// The Super NES with both processors busy, 128 sprites, DMA, HDMA and colour math on every pixel.
#include "whole_program.h"

#include "support/guests.h"
#include "support/snes_boot_program.h"

namespace {

Benchmark busy(const std::string& mode, double budget, const std::string& guest) {
    return whole_program("snes/" + mode, budget, [=] {
        write_snes_boot_program();
        return std::vector<std::string>{"snes", "-cart", guest_path(guest)};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {busy("mode1", 4'450'000, "snes_busy1"), busy("mode7", 5'237'000, "snes_busy7")};
}
