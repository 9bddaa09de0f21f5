// The CPS Changer with programs of our own: three layers and four sprites drawn each frame, a YM2151 note, and a
// 68000 loop that never rests.
#include "whole_program.h"

#include "support/cpschngr_firmware.h"
#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("cpschngr", 1'296'000, [] {
        cpschngr_firmware::install(read_guest("cpschngr_main"), read_guest("cpschngr_sound"),
                                   cpschngr_firmware::graphics());
        return std::vector<std::string>{"sfzch"};
    })};
}
