// The program, from its arguments to its exit code.
#pragma once

#include "core/driver.h"

#include <span>
#include <string>

namespace frontend {

/// Reads the options, then answers a command or runs one of `systems`. `arguments` do not include the program's name.
int hoxel_main(std::span<const std::string> arguments, DriverList systems = drivers);

/// The version line, which is also the title of the window.
std::string title();

} // namespace frontend
