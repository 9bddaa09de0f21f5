// The PDP-1 sweeping its beam across the CRT without pause, and the APEXC copying a long tape to its punch and
// teletyper.
//
#include "whole_program.h"

#include "support/early_computer_programs.h"

using namespace early_computer_programs;

std::vector<Benchmark> benchmarks() {
    const std::vector<KeyPress> read_in = {{2, KEYCODE_LCONTROL, 3}, {2, KEYCODE_ENTER, 3}};
    return {
        whole_program(
            "early_computers/pdp1", 734'000,
            [] {
                write_file("sweep.tap", pdp1_read_in_tape(pdp1_sweep, 0100));
                return std::vector<std::string>{"pdp1", "-punchtape", "./sweep.tap"};
            },
            30, read_in),
        whole_program("early_computers/apexc", 101'000,
                      [] {
                          write_file("copy.apc", apexc_drum(apexc_copy_tape(1000)));
                          write_file("long.tap", std::vector<u8>(1000, 0x05));
                          return std::vector<std::string>{"apexc",      "-cylinder",  "./copy.apc", "-punchtape",
                                                          "./long.tap", "-punchtape", "./copy.tap"};
                      },
                      30, {{2, KEYCODE_ENTER, 2}}),
    };
}
