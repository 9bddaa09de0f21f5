// The P2000T redrawing its teletext screen every frame, and the P2000M its screen of attributes, while the firmware
// scans the keyboard and sounds the speaker.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget) {
    return whole_program("p2000t/" + system, budget, [=] {
        const std::string folder = "bios/" + system + "/";
        write_file(folder + "p2000.rom", read_guest("p2000t_firmware"));
        write_file(folder + "basic.rom", std::vector<u8>(0x4000));
        write_file(folder + "p2000.chr", std::vector<u8>(0x8C0, 0x55));
        return std::vector<std::string>{system};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy("p2000t", 635'000), busy("p2000m", 541'000)}; }
