// The CBM-II: a 610 whose firmware takes its interrupts and spins at its 7.8 MHz over a full 80-column screen, and a
// P500 running a busy C program over its VIC-II screen. Nearly all of the 610's frame is its 6509's 130,560 cycles, in
// a loop that reads another bank through the indirect one.
#include "whole_program.h"

#include "support/cbmb_firmware.h"
#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("cbmb/cbm610", 1'351'000,
                          [] {
                              install_cbmb_firmware("cbm610");
                              return std::vector<std::string>{"cbm610"};
                          }),
            whole_program("cbmb/cbm500", 721'000, [] {
                install_cbmb_firmware("cbm500");
                write_file("busy.prg", read_guest("cbmb_busy"));
                return std::vector<std::string>{"cbm500", "-quickload", "./busy.prg"};
            })};
}
