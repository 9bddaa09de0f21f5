// The Atom with its kernel of our own counting the tone's edges, playing a tone under the 6522's timer and showing
// the finest graphics mode.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program(
        "atom/atom", 688'000,
        [] {
            std::vector<u8> memory(64_KiB);
            const std::vector<u8> kernel = read_guest("atom_kernel");
            std::ranges::copy(kernel, memory.begin() + 0xF000);
            install_rom_image("atom", memory);
            return std::vector<std::string>{"atom"};
        },
        50)};
}
