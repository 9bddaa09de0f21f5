// The MZ-700 and MZ-800 redrawing their character screens every frame, with the beeper on and the counter
// interrupting, while the firmware scans a keyboard row.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget) {
    return whole_program("mz700/" + system, budget, [=] {
        std::vector<u8> firmware = read_guest("mz700_firmware");
        if (system == "mz800") firmware.resize(8'192);
        write_file("bios/" + system + "/" + (system == "mz800" ? "mz800h.rom" : "1z-013a.rom"), firmware);
        write_file("bios/" + system + "/mz700fon.int", std::vector<u8>(0x1000, 0x5A));
        return std::vector<std::string>{system};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy("mz700", 813'000), busy("mz800", 819'000)}; }
