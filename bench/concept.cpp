// The Concept drawing its whole turned frame buffer every frame while its boot ROM waits for keys.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("concept", 532'000, [] {
        const std::vector<u8> rom = read_guest("concept_firmware");
        std::vector<u8> high, low;
        for (std::size_t i = 0; i + 1 < rom.size(); i += 2) {
            high.push_back(rom[i]);
            low.push_back(rom[i + 1]);
        }
        write_file("bios/concept/bootl08h", high);
        write_file("bios/concept/bootl08l", low);
        write_file("bios/concept/macsbugh", std::vector<u8>(0x1000));
        write_file("bios/concept/macsbugl", std::vector<u8>(0x1000));
        write_file("a.dsk", std::vector<u8>(77 * 26 * 128, 0xE5));
        return std::vector<std::string>{"concept", "-flop", "./a.dsk"};
    })};
}
