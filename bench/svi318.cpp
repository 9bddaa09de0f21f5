// The SVI-328 with its firmware scanning the keyboard, the video chip interrupting and a tone playing.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("svi318", 740'000, [] {
        write_file("bios/svi328/svi110.rom", read_guest("svi318_firmware"));
        write_file("game.rom", std::vector<u8>{0xF3, 0xC3, 0x04, 0x00, 0x3E, 0x42, 0x32, 0x03, 0xF0, 0xC9});
        return std::vector<std::string>{"svi328", "-cart", "./game.rom"};
    })};
}
