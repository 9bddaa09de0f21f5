// The Sorcerer redrawing its whole screen every frame while its monitor scans a keyboard row.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("exidy", 524'000, [] {
        const std::vector<u8> monitor = read_guest("exidy_monitor");
        write_file("bios/exidy/exmo1-1.dat", std::vector<u8>(monitor.begin(), monitor.begin() + 0x800));
        write_file("bios/exidy/exmo1-2.dat", std::vector<u8>(monitor.begin() + 0x800, monitor.end()));
        write_file("bios/exidy/exchr-1.dat", std::vector<u8>(0x400, 0x5A));
        write_file("bios/exidy/exprom.dat", std::vector<u8>(0x20));
        return std::vector<std::string>{"exidy"};
    })};
}
