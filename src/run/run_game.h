// The run of one system, from its record to the last file saved.
#pragma once

#include "core/driver.h"
#include "host/options.h"

/// Runs with the global `options` and the given images, each for its type of device, until the user ends it. False
/// when the machine could not be started.
bool run_game(const SystemDriver& driver, std::span<const ImageFileOption> images);
