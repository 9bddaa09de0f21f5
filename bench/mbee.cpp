// The Microbee drawing 64 x 16 cells of 16 lines every frame and scanning its keyboard through the 6545, while the
// firmware polls the light pen and sounds the speaker.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

#include <algorithm>

std::vector<Benchmark> benchmarks() {
    return {whole_program("mbee", 420'000, [] {
        std::vector<u8> memory(64 * 1024);
        std::ranges::copy(read_guest("mbee_firmware"), memory.begin() + 0x8000);
        install_rom_image("mbee", memory);
        return std::vector<std::string>{"mbee"};
    })};
}
