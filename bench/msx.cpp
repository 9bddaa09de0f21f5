// The MSX 1 with a busy processor, a full screen, 32 sprites and three voices.
#include "whole_program.h"

#include "support/firmware.h"
#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("msx/msx", 704'000, [] {
        install_firmware("msx", read_guest("msx_busy"));
        return std::vector<std::string>{"msx"};
    })};
}
