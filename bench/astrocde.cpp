// The Astrocade with firmware of our own: a tone, a colour changed at two line interrupts a frame, and a loop that
// never rests.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("astrocde", 542'000, [] {
        install_rom_image("astrocde", read_guest("astrocde_bios"));
        return std::vector<std::string>{"astrocde"};
    })};
}
