// The CBM-II: a 610 whose firmware takes its interrupts and spins at its 7.8 MHz over a full 80-column screen, and a
// P500 running a busy C program over its VIC-II screen.
//
// The 610 is over its budget, at some 3.1 million instructions a frame, nearly all of them its 6509's 130,560 cycles a
// frame and the 80-column screen.
#include "whole_program.h"

#include "support/cbmb_firmware.h"
#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("cbmb/cbm610", 1'500'000,
                          [] {
                              install_cbmb_firmware("cbm610");
                              return std::vector<std::string>{"cbm610"};
                          }),
            whole_program("cbmb/cbm500", 775'000, [] {
                install_cbmb_firmware("cbm500");
                write_file("busy.prg", read_guest("cbmb_busy"));
                return std::vector<std::string>{"cbm500", "-quickload", "./busy.prg"};
            })};
}
