// The Macintosh Plus with the processor polling the VIA after filling the screen and the sound buffer.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("mac/macplus", 1'563'000, [] {
        write_file("bios/macplus/macplus.rom", read_guest("mac_firmware"));
        return std::vector<std::string>{"macplus"};
    })};
}
