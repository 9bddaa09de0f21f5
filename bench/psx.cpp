// The PlayStation with its processor never waiting and the GPU drawing every frame.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy() {
    return whole_program("psx/psx", 15'000'000, [] {
        write_file("bios/psx/scph1000.bin", read_guest("psx_firmware"));
        return std::vector<std::string>{"psx"};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy()}; }
