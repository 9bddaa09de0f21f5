// The Z88 with firmware of our own: the LCD drawn whole each frame, the timer's interrupt every 50 ms and the
// keyboard and counters read without pause.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("z88", 778'000, [] {
        std::vector<u8> firmware = read_guest("z88_firmware");
        firmware.resize(0x20000, 0xFF);
        write_file("bios/z88/z88v400.rom", firmware);
        return std::vector<std::string>{"z88"};
    })};
}
