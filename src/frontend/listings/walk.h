// The listings that go through the systems one by one.
#pragma once

#include "frontend/listings/system_facts.h"

namespace listings {

/// The system that the walk has reached.
struct Visit {
    const SystemDriver& system;
    MachineDescription machine;
    DriverList all;
    DriverList later;
    int number; ///< among those that match the pattern, from 1
};

enum class Outcome { SHOWN, NOTHING_TO_SHOW, CORRECT, INCORRECT, NOT_FOUND, COUNT };

// The table of what works

void print_game_table_head();
Outcome print_game_table_row(const Visit& visit);
void print_game_table_foot();

// Checks of the records, for developers

Outcome check_duplicate_checksums(const Visit& visit);
Outcome check_orientation(const Visit& visit);
Outcome check_clone_roms(const Visit& visit);
Outcome check_frame_rate(const Visit& visit);

} // namespace listings
