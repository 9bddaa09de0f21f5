// The Plus 4 with a busy processor, a full screen of text in both modes and both channels playing.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("c16", 748'000, [] {
        write_file("bios/plus4/318006.01", std::vector<u8>(0x4000, 0));
        write_file("bios/plus4/318005.05", read_guest("c16_firmware"));
        write_file("bios/plus4/317053.01", std::vector<u8>(0x4000, 0));
        write_file("bios/plus4/317054.01", std::vector<u8>(0x4000, 0));
        write_file("busy.prg", read_guest("plus4_busy"));
        return std::vector<std::string>{"plus4", "-quickload", "./busy.prg"};
    })};
}
