// The Colour Genie drawing its whole window every frame, as a television shows it, while its firmware scans a
// keyboard row and the sound chip plays a tone.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("cgenie", 673'000, [] {
        write_file("bios/cgenie/cgenie.rom", read_guest("cgenie_firmware"));
        write_file("bios/cgenie/cgdos.rom", std::vector<u8>(0x2000));
        write_file("bios/cgenie/cgenie1.fnt", std::vector<u8>(0x800, 0x5A));
        return std::vector<std::string>{"cgenie"};
    })};
}
