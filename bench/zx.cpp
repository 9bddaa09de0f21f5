// The ZX81 drawing its display file through the CPU every frame, a hook call for each pixel row of each line,
// while its firmware scans a half-row between frames.
#include "whole_program.h"

#include "support/guests.h"
#include "systems/families.h"

#include <algorithm>
#include <string_view>

std::vector<Benchmark> benchmarks() {
    const SystemDriver* zx81 = *std::ranges::find(test_drivers, std::string_view("zx81"), &SystemDriver::name);
    return {whole_program(
        "zx/zx81", 478'500,
        [] {
            write_file("bios/zx81/zx81.rom", read_guest("zx_firmware"));
            return std::vector<std::string>{};
        },
        30, {}, zx81)};
}
