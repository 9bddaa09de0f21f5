// The APF M-1000 with a BIOS of our own: text on the MC6847, the keypad read through its PIA and the speaker toggled
// in a loop that never rests.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("apf", 1'000'000, [] {
        write_file("bios/apfm1000/apf_4000.rom", read_guest("apf_bios"));
        return std::vector<std::string>{"apfm1000"};
    })};
}
