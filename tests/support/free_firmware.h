// The free firmware that lies beside the project, for tests that run a real guest program.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

/// A file by its path there; empty when it is missing, and the test then skips.
std::vector<u8> read_free_firmware(const std::string& path);
