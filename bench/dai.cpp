// The DAI drawing its whole display list every frame, with a tone, while its firmware scans the keyboard.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("dai", 881'000, [] {
        write_file("bios/dai/dai.bin", read_guest("dai_firmware"));
        for (int page = 0; page < 4; ++page)
            write_file("bios/dai/dai0" + std::to_string(page) + ".bin", std::vector<u8>(0x1000));
        write_file("bios/dai/nch.bin", std::vector<u8>(0x1000));
        return std::vector<std::string>{"dai"};
    })};
}
