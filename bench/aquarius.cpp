// The Aquarius scanning its keyboard and sounding its speaker in a loop that never rests.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("aquarius", 142'000, [] {
        install_rom_image("aquarius", read_guest("aquarius_firmware"));
        return std::vector<std::string>{"aquarius"};
    })};
}
