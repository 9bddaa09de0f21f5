// The Lviv redrawing its whole screen every frame while its firmware scans a key group and sounds the speaker.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("lviv", 461'000, [] {
        write_file("bios/lviv/lviv.bin", read_guest("lviv_firmware"));
        return std::vector<std::string>{"lviv"};
    })};
}
