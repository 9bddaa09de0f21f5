// The guest programs that `hoxel_guest` builds.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

/// Where the image lies, for a test that loads it as a file.
std::string guest_path(const std::string& name);

/// Empty if the tools that build it are not installed; the test then skips.
std::vector<u8> read_guest(const std::string& name);
