// The run of one system, from its record to the last file saved.
#pragma once

#include "core/driver.h"

/// Runs with the global `options` until the user ends it. False when the machine could not be started.
bool run_game(const SystemDriver& driver);
