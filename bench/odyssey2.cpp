// The Odyssey 2 with its processor polling for the frame, the grid, glyphs and sprites with their collisions, and a
// looped sound pattern.
#include "whole_program.h"

#include "support/odyssey2_programs.h"
#include "support/scratch.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("odyssey2/odyssey2", 450'000, [] {
        install_rom_image("odyssey2", odyssey2_programs::bios());
        write_file("cart.bin", odyssey2_programs::cartridge());
        return std::vector<std::string>{"odyssey2", "-cart", "./cart.bin"};
    })};
}
