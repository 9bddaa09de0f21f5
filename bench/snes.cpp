// The Super NES with both processors busy, 128 sprites, DMA, HDMA and colour math on every pixel.
#include "whole_program.h"

#include "support/guests.h"
#include "support/snes_boot_program.h"

namespace {

Benchmark busy(const std::string& mode) {
    return whole_program("snes/mode" + mode, 5'237'000, [=] {
        write_snes_boot_program();
        return std::vector<std::string>{"snes", "-cart", guest_path("snes_busy" + mode)};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy("1"), busy("7")}; }
