// The BBC Micro Model B with our OS drawing mode 2, mode 4 and teletext, playing a tone and reading and writing a
// sector through the 8271.
//
// Most of its frame, some 0.61 million instructions of 0.9, is the 6502's 40,000 cycles at 2 MHz; the host's copy of
// the 800 x 300 screen is made only on the frames whose picture changed.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program(
        "bbc/bbcb", 1'500'000,
        [] {
            const std::vector<u8> os = read_guest("bbc_os");
            write_file("bios/bbcb/os12.rom", os);
            for (const char* rom : {"dfs144.rom", "basic2.rom"})
                write_file(std::string("bios/bbcb/") + rom, std::vector<u8>{});
            write_file("disc.ssd", std::vector<u8>(80 * 10 * 256, 0xE5));
            return std::vector<std::string>{"bbcb", "-flop", "./disc.ssd"};
        },
        20)};
}
