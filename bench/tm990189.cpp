// The TM 990/189, and its video board's model, with the processor never idle: the monitor multiplexes digits and scans
// a key without pause, and the speaker toggles 625 times a second.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("tm990189/990189", 536'000,
                          [] {
                              write_file("bios/990189/990-469.u32", std::vector<u8>(2_KiB));
                              write_file("bios/990189/990-469.u33", read_guest("tm990189_monitor"));
                              return std::vector<std::string>{"990189"};
                          }),
            whole_program("tm990189/990189v", 542'000, [] {
                write_file("bios/990189/990-469.u32", std::vector<u8>(2_KiB));
                write_file("bios/990189/990-469.u33", read_guest("tm990189_monitor"));
                write_file("bios/990189v/demo1000.u13", std::vector<u8>(2_KiB));
                write_file("bios/990189v/demo1800.u11", std::vector<u8>(2_KiB));
                return std::vector<std::string>{"990189v"};
            })};
}
