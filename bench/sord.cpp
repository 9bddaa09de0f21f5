// The Sord M5 counting its frames through the CTC, with a tone playing and a loop that never rests.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("sord", 533'000, [] {
        install_rom_image("sordm5", read_guest("sord_firmware"));
        write_file("game.rom", std::vector<u8>{0xA7});
        return std::vector<std::string>{"sordm5", "-cart", "./game.rom"};
    })};
}
