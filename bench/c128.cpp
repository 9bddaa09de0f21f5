// The C128 with a busy 8502 under a full 80-column screen of text with attributes, and a voice playing.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("c128", 2'500'000, [] {
        for (const char* name : {"318018.04", "318019.04", "251913.01"})
            write_file(std::string("bios/c128/") + name, std::vector<u8>(0x4000, 0));
        write_file("bios/c128/318020.05", read_guest("c128_firmware"));
        write_file("bios/c128/390059.01", std::vector<u8>(0x2000, 0));
        write_file("busy.prg", read_guest("c128_busy"));
        return std::vector<std::string>{"c128", "-quickload", "./busy.prg"};
    })};
}
