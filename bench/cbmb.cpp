// The CBM-II: a 610 whose firmware takes its interrupts and spins at its 7.8 MHz over a full 80-column screen, and a
// P500 running a busy C program over its VIC-II screen.
//
// The 610 is over its budget, at some 5.0 million instructions a frame: its 6509 runs 130,560 cycles a frame, which
// cost about 3.7 million. Some 1.5 million of them go to the firmware's loads through the indirect bank as it waits
// for a program: their pointers sit in a zero page that the bank registers at its first two addresses keep out of
// the page cache, and their data is read past it. The 80-column screen costs 0.7 million more, the host's copy 0.5.
#include "whole_program.h"

#include "support/cbmb_firmware.h"
#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("cbmb/cbm610", 1'500'000,
                          [] {
                              install_cbmb_firmware("cbm610");
                              return std::vector<std::string>{"cbm610"};
                          }),
            whole_program("cbmb/cbm500", 1'500'000, [] {
                install_cbmb_firmware("cbm500");
                write_file("busy.prg", read_guest("cbmb_busy"));
                return std::vector<std::string>{"cbm500", "-quickload", "./busy.prg"};
            })};
}
