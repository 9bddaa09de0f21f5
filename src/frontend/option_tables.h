// Every option of the command line and the configuration files.
#pragma once

#include "frontend/registry.h"

namespace frontend {

/// Returns `config` and `options` to their defaults, and makes the registry that sets them.
OptionRegistry create_options();

} // namespace frontend
