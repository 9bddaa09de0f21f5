// The Adventure Vision with its processor polling the mirror's sensor, and a diagonal strobed and fading.
#include "whole_program.h"

#include "support/advision_programs.h"
#include "support/scratch.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("advision/advision", 464'000, [] {
        install_rom_image("advision", advision_programs::bios_region());
        write_file("cart.bin", advision_programs::cartridge());
        return std::vector<std::string>{"advision", "-cart", "./cart.bin"};
    })};
}
